#include "platform/tableio/tableimport.h"

#include "common/utf8text.h"

#include "platform/grid/columntext.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "platform/text/codepage.h"
#include "platform/text/delimited.h"
#include "platform/text/utf16le.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace klv {

namespace {

// Header names are field names; files of older programs cut them to 10 characters.
constexpr int kMaxFieldName = 10;

std::string cutName(const std::string& name)
{
    const QString q = QString::fromStdString(name);
    return q.left(kMaxFieldName).toStdString();
}

// A row the table refused by one of its rules, in the window's words where it gave them.
std::string droppedBecause(const DbError& e, const ImportCallbacks& callbacks)
{
    const std::optional<TableRuleBreak> rule = tableRuleBreak(e);
    if (!rule || !callbacks.ruleWords)
        return e.what();
    return callbacks.ruleWords(rule->key) + " (" + rule->column + ")";
}

// The file's text as the bills are read: a spreadsheet's UTF-16LE "Unicode text" turned into
// UTF-8, and a UTF-8 byte-order mark in front of the header dropped, so that the first field
// name reads as it stands.
std::string fileTextOf(std::string_view bytes)
{
    std::string text;
    if (startsAsUtf16Le(bytes.substr(0, 4096))) {
        std::stringbuf source{std::string(bytes)};
        Utf16LeDecodingBuffer decoder(source);
        text.assign(std::istreambuf_iterator<char>(&decoder), std::istreambuf_iterator<char>());
    } else {
        text.assign(bytes);
    }
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    return toUtf8Text(text);
}

// The table the rows of a table stood in before an import, for the import's own counts.
constexpr const char* kBefore = "klv import before";

// Rows filed by one INSERT, and the most parameters such an INSERT is given (the least limit a
// store of SQLite takes).
constexpr size_t kBatchRows = 48;
constexpr size_t kMaxBatchParameters = 999;

// Whether a rule of the store may undo the whole write (ON CONFLICT ROLLBACK, RAISE(ROLLBACK), as
// an outside tool may give a table): it takes the import's transaction with it, so rows then go
// one to an INSERT, and the row it undid is known.
bool rulesMayRollBack(Database& db)
{
    for (const char* schema : {"main", "temp"}) {
        Statement st =
            db.prepare(std::string("SELECT 1 FROM ") + schema + ".sqlite_schema WHERE sql LIKE '%ROLLBACK%'");
        if (st.next())
            return true;
    }
    return false;
}

// Rows of `from` that `in` does not hold (the same value in every column). Tables whose columns
// differ are not compared: their rows count as missing.
bool rowsMissing(Database& db, const std::string& from, const std::string& in)
{
    const std::vector<ColumnInfo> a = db.columns(from);
    const std::vector<ColumnInfo> b = db.columns(in);
    if (a.size() != b.size())
        return true;
    std::string same;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!equalsNoCase(a[i].name, b[i].name))
            return true;
        same += (i ? " AND " : "") + std::string("n.") + quoteIdent(a[i].name) + " IS f." + quoteIdent(a[i].name);
    }
    Statement st = db.prepare("SELECT 1 FROM " + quoteIdent(from) + " f WHERE NOT EXISTS (SELECT 1 FROM "
                              + quoteIdent(in) + " n WHERE " + same + ") LIMIT 1");
    return st.next();
}

// How many rows of the table `from` the table `in` (both SQL names, of these columns) holds, or
// does not hold.
int64_t rowsHeld(Database& db, const std::string& from, const std::string& in, const std::vector<ColumnInfo>& columns,
                 bool held)
{
    std::string same;
    for (const ColumnInfo& c : columns)
        same += (same.empty() ? "" : " AND ") + std::string("n.") + quoteIdent(c.name) + " IS f." + quoteIdent(c.name);
    Statement st = db.prepare("SELECT count(*) FROM " + from + " f WHERE " + (held ? "" : "NOT ")
                              + "EXISTS (SELECT 1 FROM " + in + " n WHERE " + same + ")");
    return st.next() ? st.field(0).integer() : 0;
}

// The copy of the table as it was, for the user. An older copy that holds rows the table has
// lost since (an earlier import left them out) is the only one of them: it is kept under a name
// of its own, which is returned.
std::string keepOlderBackup(Database& db, const std::string& table, const std::string& backup)
{
    if (!db.tableExists(backup) || !rowsMissing(db, backup, table))
        return {};
    for (int n = 1;; ++n) {
        const std::string name = backup + std::to_string(n);
        if (!db.tableExists(name)) {
            db.renameTable(backup, name);
            return name;
        }
    }
}

}  // namespace

std::string rowsLeftOutText(const ImportResult& result, std::string_view skippedWords, std::string_view droppedWords)
{
    std::string text;
    if (result.skipped > 0)
        text = std::to_string(result.skipped) + std::string(skippedWords);
    if (result.dropped > 0)
        text += (text.empty() ? "" : "\n") + std::to_string(result.dropped) + std::string(droppedWords) + "\n"
            + result.dropError;
    return text;
}

std::optional<char> separatorOf(std::string_view answer)
{
    if (equalsNoCase(answer, "tab"))
        return '\t';
    if (answer.empty())
        return std::nullopt;
    return answer.front();
}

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
    // table whole. The look at the older copy and its replacement are one write, so that no
    // other writer's change comes between them and leaves its rows in no copy.
    try {
        const std::string backup = backupTableName(table);
        Transaction copying(db);
        const std::string kept = keepOlderBackup(db, table, backup);
        db.dropTable(backup);
        db.copyTable(table, backup);
        copying.commit();
        result.keptBackup = kept;
        result.backup = backup;
    } catch (const std::exception& e) {
        if (callbacks.backupFailed)
            callbacks.backupFailed(e.what());
    }

    const std::string text = fileTextOf(fileText);
    const std::vector<DelimitedRecord> records = readNumberedRecords(text, separator);

    // The header: as many names as the table has fields, up to the first empty one.
    struct Target {
        std::string name;
        ColumnKind kind;
        int width;  // of a text column, else 0
    };
    std::vector<Target> targets;
    if (!records.empty())
        for (const std::string& raw : records.front().values) {
            if (targets.size() >= columns.size())
                break;
            if (cutName(raw).empty())
                break;
            // The whole name, else its first 10 characters as an older file holds them.
            const ColumnInfo* found = nullptr;
            for (const ColumnInfo& c : columns)
                if (equalsNoCase(c.name, raw))
                    found = &c;
            const std::string cut = cutName(raw);
            const bool cutHeader = QString::fromStdString(raw).size() >= kMaxFieldName;
            for (const ColumnInfo& c : columns)
                if (!found && cutHeader && equalsNoCase(cutName(c.name), cut))
                    found = &c;
            if (!found) {
                result.outcome = ImportOutcome::NotCompatible;
                return result;
            }
            targets.push_back({found->name, columnKind(found->declaredType), found->width});
        }

    // Defaults for fields the file does not fill, where the table has them.
    std::vector<std::pair<std::string, Value>> defaults;
    for (const auto& [field, value] : callbacks.rowDefaults) {
        bool filled = false;
        for (const Target& t : targets)
            filled = filled || equalsNoCase(t.name, field);
        if (filled)
            continue;
        for (const ColumnInfo& c : columns)
            if (equalsNoCase(c.name, field))
                defaults.emplace_back(c.name, value);
    }

    Transaction tx(db);
    // The rows as they were, to count the file's rows against.
    db.exec(std::string("DROP TABLE IF EXISTS temp.") + quoteIdent(kBefore) + "; CREATE TEMP TABLE "
            + quoteIdent(kBefore) + " AS SELECT * FROM main." + quoteIdent(table));
    db.emptyTable(table);
    std::string cols, params;
    const size_t width = targets.size() + defaults.size();
    for (size_t i = 0; i < width; ++i) {
        const std::string& name = i < targets.size() ? targets[i].name : defaults[i - targets.size()].first;
        cols += (i ? ", " : "") + quoteIdent(name);
        params += (i ? ", :p" : ":p") + std::to_string(i);
    }
    // Rows go to the table several to one INSERT, which sets the table's rules up once for all of
    // them. A batch the table refuses is filed again row by row, each in a savepoint of its own,
    // so that the refused row is told with its line and the others are filed as they would be
    // alone. Rows wait for their batch only while nobody is asked anything: the questions come
    // in the file's order.
    struct Waiting {
        int line;
        std::vector<Value> values;
    };
    std::vector<Waiting> waiting;
    const size_t batchRows =
        width == 0 || rulesMayRollBack(db) ? 1 : std::clamp<size_t>(kMaxBatchParameters / width, 1, kBatchRows);
    Statement insert, batchInsert, tailInsert;
    bool batchMade = false;
    size_t tailRows = 0;
    const auto insertFor = [&](size_t rows) -> Statement& {
        if (rows == 1)
            return insert;
        const bool full = rows == batchRows;
        Statement& st = full ? batchInsert : tailInsert;
        if (full ? !batchMade : tailRows != rows) {
            // Named parameters, as the store cuts a text to the width of the column it is bound for.
            std::string sql = "INSERT INTO " + quoteIdent(table) + " (" + cols + ") VALUES ";
            for (size_t n = 0, k = 0; n < rows; ++n) {
                sql += n ? ", (" : "(";
                for (size_t i = 0; i < width; ++i, ++k)
                    sql += (i ? ", :p" : ":p") + std::to_string(k);
                sql += ")";
            }
            st = db.prepare(sql);
            if (full)
                batchMade = true;
            else
                tailRows = rows;
        }
        return st;
    };
    // A row the table must not hold is left out only where the user says so.
    const auto leaveOut = [&](int line, const std::string& why) {
        return !callbacks.rowRefused || callbacks.rowRefused(RefusedRow{line, why});
    };
    // A rule that undid the whole write ended the import's transaction: a row filed after it
    // would stand alone beside the table's old rows. The import is refused at that row.
    bool undone = false;
    const auto undoneBy = [&](const DbError& e, int line) {
        undone = true;
        result.outcome = ImportOutcome::Refused;
        result.refusal = droppedBecause(e, callbacks);
        result.refusedLine = line;
        waiting.clear();
        return false;
    };
    const auto stopped = [&] {
        if (!undone)
            result.outcome = ImportOutcome::Stopped;
        return result;  // rolled back
    };
    // Files the waiting rows; false where the user stopped the import at a refused one.
    const auto fileWaiting = [&]() -> bool {
        if (waiting.empty())
            return true;
        if (waiting.size() > 1) {
            Statement* st = nullptr;
            try {
                st = &insertFor(waiting.size());
                int k = 0;
                for (const Waiting& w : waiting)
                    for (const Value& v : w.values)
                        st->bind(++k, v);
                Savepoint savepoint(db, "klv_import_rows");
                st->run();
                savepoint.release();
                result.rows += static_cast<int>(waiting.size());
                waiting.clear();
                return true;
            } catch (const DbError& e) {
                // Rolled back: its rows are filed one by one below, where the refused one is told.
                if (st)
                    st->reset();
                if (!db.inTransaction())
                    return undoneBy(e, waiting.front().line);
            }
        }
        for (const Waiting& w : waiting) {
            for (size_t i = 0; i < w.values.size(); ++i)
                insert.bind(static_cast<int>(i) + 1, w.values[i]);
            try {
                Savepoint savepoint(db, "klv_import_row");
                insert.run();
                savepoint.release();
                ++result.rows;
            } catch (const DbError& e) {
                insert.reset();
                if (!db.inTransaction())
                    return undoneBy(e, w.line);
                const std::string why = droppedBecause(e, callbacks);
                if (!leaveOut(w.line, why)) {
                    waiting.clear();
                    return false;
                }
                if (result.dropped++ == 0)
                    result.dropError = why;
            }
        }
        waiting.clear();
        return true;
    };
    if (!targets.empty())
        insert = db.prepare("INSERT INTO " + quoteIdent(table) + " (" + cols + ") VALUES (" + params + ")");
    for (size_t r = 1; r < records.size(); ++r) {
        if (callbacks.stopRequested && callbacks.stopRequested()) {
            fileWaiting();  // the rows before are told as they would have been
            return stopped();
        }
        const std::vector<std::string>& record = records[r].values;
        if (record.empty())
            continue;  // an empty line is no row
        if (targets.empty())
            continue;
        ImportRow row;
        bool leftOut = false;
        for (size_t i = 0; i < targets.size() && !leftOut; ++i) {
            const std::string value = i < record.size() ? record[i] : std::string();
            Value v;
            const auto refused = [&](int tooLongFor) {
                return !fileWaiting() || !callbacks.valueRefused
                    || !callbacks.valueRefused(ValueRefusal{records[r].line, targets[i].name, value, tooLongFor});
            };
            if (auto given = callbacks.valueFor ? callbacks.valueFor(targets[i].name, value) : std::nullopt) {
                v = *given;
            } else if (targets[i].width > 0 && longerThan(value, static_cast<size_t>(targets[i].width))) {
                // The store would keep its start only: a name or a code that is not the file's.
                if (refused(targets[i].width)) {
                    return stopped();
                }
                leftOut = true;
            } else {
                try {
                    v = textValue(value, targets[i].kind);
                } catch (const std::invalid_argument&) {
                    if (refused(0)) {
                        return stopped();
                    }
                    leftOut = true;
                }
            }
            row.emplace_back(targets[i].name, v);
        }
        if (leftOut) {
            ++result.skipped;
            continue;
        }
        row.insert(row.end(), defaults.begin(), defaults.end());
        if (callbacks.refuseRow) {
            if (std::string why = callbacks.refuseRow(row); !why.empty()) {
                if (!fileWaiting() || !leaveOut(records[r].line, why)) {
                    return stopped();
                }
                if (result.dropped++ == 0)
                    result.dropError = why;
                continue;
            }
        }
        if (callbacks.refuseImport) {
            if (std::string why = callbacks.refuseImport(row); !why.empty()) {
                if (!fileWaiting()) {
                    return stopped();
                }
                result.outcome = ImportOutcome::Refused;
                result.refusal = std::move(why);
                result.refusedLine = records[r].line;
                return result;  // rolled back
            }
        }
        if (callbacks.fileRow) {
            const RowFiling filed = callbacks.fileRow(db, row);
            if (filed.kind == RowFiling::Kind::Filed) {
                ++result.rows;
            } else if (filed.kind == RowFiling::Kind::AlreadyThere) {
                ++result.already;
            } else {
                if (!leaveOut(records[r].line, filed.reason)) {
                    return stopped();
                }
                result.refusedRows.push_back({records[r].line, filed.reason});
            }
            continue;
        }
        Waiting w{records[r].line, {}};
        w.values.reserve(row.size());
        for (auto& [field, value] : row)
            w.values.push_back(std::move(value));
        waiting.push_back(std::move(w));
        if (waiting.size() == batchRows && !fileWaiting()) {
            return stopped();
        }
    }
    if (!fileWaiting()) {
        return stopped();
    }
    if (callbacks.validate) {
        result.refusal = callbacks.validate(db);
        if (!result.refusal.empty()) {
            result.outcome = ImportOutcome::Refused;
            return result;  // rolled back
        }
    }
    // The file's rows against the table as it was: a row the same in every field was there
    // already; a row of the table that none of the file's rows is was removed.
    const std::string before = "temp." + quoteIdent(kBefore);
    const int64_t kept = rowsHeld(db, quoteIdent(table), before, columns, true);
    result.rows -= static_cast<int>(kept);
    result.already += static_cast<int>(kept);
    result.removed = static_cast<int>(rowsHeld(db, before, quoteIdent(table), columns, false));
    if (result.removed > 0 && result.backup.empty()) {
        // Those rows would be gone with no copy of them anywhere.
        std::string words = callbacks.removedWithoutCopy.empty()
            ? "Az importálás %1 sort törölne a táblából, de a tábláról nem készült másolat: a tábla változatlan "
              "maradt."
            : callbacks.removedWithoutCopy;
        if (const size_t at = words.find("%1"); at != std::string::npos)
            words.replace(at, 2, std::to_string(result.removed));
        result.outcome = ImportOutcome::Refused;
        result.refusal = std::move(words);
        return result;  // rolled back
    }
    db.exec("DROP TABLE " + before);
    tx.commit();
    return result;
}

}  // namespace klv
