/*
 * Replaces a table's rows with the records of a delimited text file whose first record names the
 * fields to fill. The table is first copied to a .bak table, then emptied and refilled inside one
 * transaction. Each row is inserted under its own savepoint, so a row the database refuses is
 * counted and skipped while the rest go on. Callbacks let the caller report a failed backup,
 * decide on a value that will not convert, and stop the import before the commit.
 */
#include "main/core/tables/tableimport.h"

#include "platform/grid/columntext.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "platform/text/codepage.h"
#include "platform/text/delimited.h"

#include <QString>

#include <stdexcept>

namespace klv {

namespace {

// Header names are field names of at most 10 characters.
constexpr int kMaxFieldName = 10;

// Cuts by QString's UTF-16 units rather than by bytes, so an accented name keeps whole characters.
std::string cutName(const std::string& name)
{
    const QString q = QString::fromStdString(name);
    return q.left(kMaxFieldName).toStdString();
}

}  // namespace

// The answer "tab", in any case, means a tab character. Otherwise the first character is the
// separator, so ";x" gives ';', and an empty answer gives none.
std::optional<char> separatorOf(std::string_view answer)
{
    if (equalsNoCase(answer, "tab"))
        return '\t';
    if (answer.empty())
        return std::nullopt;
    return answer.front();
}

// Keeps the name up to its last dot and adds ".bak": "calls.dbf" gives "calls.bak", and "calls"
// gives "calls.bak" as well.
std::string backupTableName(std::string_view table)
{
    const size_t dot = table.rfind('.');
    return std::string(dot == std::string_view::npos ? table : table.substr(0, dot)) + ".bak";
}

ImportResult importDelimitedText(Database& db, const std::string& table, std::string_view fileText, char separator,
                                 const ImportCallbacks& callbacks)
{
    ImportResult result;
    const std::vector<ColumnInfo> columns = db.columns(table);
    if (columns.empty())
        throw DbError("Table not found: " + table);

    // A copy of the table as it was, for the user; the transaction below is what keeps the
    // table whole.
    try {
        const std::string backup = backupTableName(table);
        db.dropTable(backup);
        db.copyTable(table, backup);
    } catch (const std::exception& e) {
        if (callbacks.backupFailed)
            callbacks.backupFailed(e.what());
    }

    const std::string text = toUtf8Text(fileText);
    std::vector<std::vector<std::string>> records = readDelimitedRecords(text, separator);

    // The header: as many names as the table has fields, up to the first empty one.
    struct Target {
        std::string name;
        ColumnKind kind;
    };
    std::vector<Target> targets;
    if (!records.empty())
        for (const std::string& raw : records.front()) {
            if (targets.size() >= columns.size())
                break;
            const std::string name = cutName(raw);
            if (name.empty())
                break;
            const ColumnInfo* found = nullptr;
            // The loop does not break on a match, so when two fields match without regard to case,
            // the later one is chosen.
            for (const ColumnInfo& c : columns)
                if (equalsNoCase(c.name, name))
                    found = &c;
            if (!found) {
                result.outcome = ImportOutcome::NotCompatible;
                return result;
            }
            targets.push_back({found->name, columnKind(found->declaredType)});
        }

    Transaction tx(db);
    db.emptyTable(table);
    std::string cols, params;
    for (size_t i = 0; i < targets.size(); ++i) {
        cols += (i ? ", " : "") + quoteIdent(targets[i].name);
        params += (i ? ", :p" : ":p") + std::to_string(i);
    }
    Statement insert;
    if (!targets.empty())
        insert = db.prepare("INSERT INTO " + quoteIdent(table) + " (" + cols + ") VALUES (" + params + ")");
    // Record 0 is the header, so data starts at record 1. Fields missing from a short record are
    // bound as empty text.
    for (size_t r = 1; r < records.size(); ++r) {
        if (callbacks.stopRequested && callbacks.stopRequested()) {
            result.outcome = ImportOutcome::Stopped;
            return result;  // rolled back
        }
        const std::vector<std::string>& record = records[r];
        if (record.empty())
            continue;  // an empty line is no row
        if (targets.empty())
            continue;
        for (size_t i = 0; i < targets.size(); ++i) {
            const std::string value = i < record.size() ? record[i] : std::string();
            Value v;
            try {
                v = textValue(value, targets[i].kind);
            } catch (const std::invalid_argument&) {
                // Without a callback, or when the callback returns false, the import stops. When
                // it returns true, the field is bound with the default-constructed Value.
                if (!callbacks.valueRefused || !callbacks.valueRefused(targets[i].name, value)) {
                    result.outcome = ImportOutcome::Stopped;
                    return result;  // rolled back
                }
            }
            insert.bind(static_cast<int>(i) + 1, v);
        }
        try {
            Savepoint row(db, "klv_import_row");
            insert.run();
            row.release();
            ++result.rows;
        } catch (const DbError& e) {
            insert.reset();
            // Only the first failing row's message is kept, while dropped counts every failing
            // row.
            if (result.dropped++ == 0)
                result.dropError = e.what();
        }
    }
    tx.commit();
    return result;
}

}  // namespace klv
