#include "platform/tableio/tableimport.h"

#include "common/utf8text.h"

#include "platform/grid/columntext.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"
#include "platform/tableio/importconnection.h"
#include "platform/tableio/tablecopies.h"
#include "platform/text/ascii.h"
#include "platform/text/codepage.h"
#include "platform/text/delimited.h"
#include "platform/text/utf16le.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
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

// One row the file gives, as it is to be stored.
struct PlannedRow {
    int line = 0;
    std::vector<Value> values;
};

// A question the import asks, in the file's order: a value its field does not take, or a row the
// table or its store refused.
struct Question {
    enum class Source { Value, RowRule, Table, Store };
    Source source = Source::Value;
    int line = 0;
    std::optional<ValueRefusal> value;
    std::string rowReason;
};

// What one write of the rows found.
struct Attempt {
    enum class End { Written, Unchanged, Asked, Refused, Changed };
    End end = End::Refused;
    std::vector<Question> refused;  // rows the table or its store refused, in the file's order
    std::string before;             // the table as the write found it
};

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
    std::vector<std::string> fields;
    for (const Target& t : targets)
        fields.push_back(t.name);
    for (const auto& [field, value] : defaults)
        fields.push_back(field);
    const auto importRow = [&fields](const std::vector<Value>& values) {
        ImportRow row;
        row.reserve(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            row.emplace_back(fields[i], values[i]);
        return row;
    };

    // Read and check the whole file first, with nothing held: what must be asked is asked only
    // once the table's own answers are known, and no question waits inside a write.
    std::vector<PlannedRow> planned;
    std::vector<Question> questions;
    for (size_t r = 1; r < records.size(); ++r) {
        if (callbacks.stopRequested && callbacks.stopRequested()) {
            result.outcome = ImportOutcome::Stopped;
            return result;
        }
        const std::vector<std::string>& record = records[r].values;
        if (record.empty() || targets.empty())
            continue;  // an empty line is no row
        const int line = records[r].line;
        PlannedRow row{line, {}};
        row.values.reserve(fields.size());
        std::optional<ValueRefusal> refusal;
        for (size_t i = 0; i < targets.size() && !refusal; ++i) {
            const std::string value = i < record.size() ? record[i] : std::string();
            if (auto given = callbacks.valueFor ? callbacks.valueFor(targets[i].name, value) : std::nullopt) {
                row.values.push_back(std::move(*given));
            } else if (targets[i].width > 0 && longerThan(value, static_cast<size_t>(targets[i].width))) {
                // The store would keep its start only: a name or a code that is not the file's.
                refusal = ValueRefusal{line, targets[i].name, value, targets[i].width};
            } else {
                try {
                    row.values.push_back(textValue(value, targets[i].kind));
                } catch (const std::invalid_argument&) {
                    refusal = ValueRefusal{line, targets[i].name, value, 0};
                }
            }
        }
        if (refusal) {
            questions.push_back({Question::Source::Value, line, refusal, {}});
            continue;
        }
        for (const auto& [field, value] : defaults)
            row.values.push_back(value);
        if (callbacks.refuseRow || callbacks.refuseImport) {
            const ImportRow asRow = importRow(row.values);
            if (callbacks.refuseRow)
                if (std::string why = callbacks.refuseRow(asRow); !why.empty()) {
                    questions.push_back({Question::Source::RowRule, line, std::nullopt, std::move(why)});
                    continue;
                }
            if (callbacks.refuseImport)
                if (std::string why = callbacks.refuseImport(asRow); !why.empty()) {
                    result.outcome = ImportOutcome::Refused;
                    result.refusal = std::move(why);
                    result.refusedLine = line;
                    return result;
                }
        }
        planned.push_back(std::move(row));
    }

    std::string cols;
    for (size_t i = 0; i < fields.size(); ++i)
        cols += (i ? ", " : "") + quoteIdent(fields[i]);
    const size_t width = fields.size();
    const size_t batchRows =
        width == 0 || rulesMayRollBack(db) ? 1 : std::clamp<size_t>(kMaxBatchParameters / width, 1, kBatchRows);
    const std::string backup = backupTableName(table);

    // One write of the planned rows but those of the lines left out, in one short transaction that
    // asks nothing. `trial`: the rows the table refuses are found and told, not asked; the write is
    // kept only when there is nothing to ask. Otherwise the table must be as the trial found it
    // (`before`), and every row it takes as the trial saw it taken.
    const auto write = [&](bool trial, const std::set<int>& leftOut, const std::string& before) -> Attempt {
        Attempt attempt;
        Transaction tx(db);
        const TableRows was = readRows(db, table, true);
        if (!trial && was.whole != before) {
            attempt.end = Attempt::End::Changed;
            return attempt;  // rolled back
        }
        attempt.before = was.whole;
        // The copy is made first and undone with the write where the import changes nothing.
        std::string copyError, keptCopy;
        try {
            Savepoint copying(db, "klv_import_copy");
            keptCopy = copyBeforeImport(db, table, backup, was);
            copying.release();
        } catch (const std::exception& e) {
            copyError = e.what();
        }
        db.emptyTable(table);

        int filed = 0, already = 0;
        bool undone = false;
        const auto refusedBy = [&](Question::Source source, int line, std::string why) {
            attempt.refused.push_back({source, line, std::nullopt, std::move(why)});
        };
        const auto undoneBy = [&](const DbError& e, int line) {
            undone = true;
            result.refusal = droppedBecause(e, callbacks);
            result.refusedLine = line;
        };
        Statement insert, batchInsert, tailInsert;
        bool insertMade = false, batchMade = false;
        size_t tailRows = 0;
        const auto insertFor = [&](size_t rows) -> Statement& {
            Statement& st = rows == 1 ? insert : rows == batchRows ? batchInsert : tailInsert;
            const bool made = rows == 1 ? insertMade : rows == batchRows ? batchMade : tailRows == rows;
            if (!made) {
                // Named parameters, as the store cuts a text to the width of the column it is bound for.
                std::string sql = "INSERT INTO " + quoteIdent(table) + " (" + cols + ") VALUES ";
                for (size_t n = 0, k = 0; n < rows; ++n) {
                    sql += n ? ", (" : "(";
                    for (size_t i = 0; i < width; ++i, ++k)
                        sql += (i ? ", :p" : ":p") + std::to_string(k);
                    sql += ")";
                }
                st = db.prepare(sql);
                if (rows == 1)
                    insertMade = true;
                else if (rows == batchRows)
                    batchMade = true;
                else
                    tailRows = rows;
            }
            return st;
        };
        // Rows go to the table several to one INSERT, which sets the table's rules up once for all
        // of them. A batch the table refuses is filed again row by row, each in a savepoint of its
        // own, so that the refused row is known by its line and the others are filed as they would
        // be alone.
        std::vector<const PlannedRow*> waiting;
        const auto fileWaiting = [&] {
            if (waiting.empty() || undone)
                return;
            if (waiting.size() > 1) {
                Statement* st = nullptr;
                try {
                    st = &insertFor(waiting.size());
                    int k = 0;
                    for (const PlannedRow* w : waiting)
                        for (const Value& v : w->values)
                            st->bind(++k, v);
                    Savepoint savepoint(db, "klv_import_rows");
                    st->run();
                    savepoint.release();
                    filed += static_cast<int>(waiting.size());
                    waiting.clear();
                    return;
                } catch (const DbError& e) {
                    // Rolled back: its rows are filed one by one below, where the refused one is known.
                    if (st)
                        st->reset();
                    if (!db.inTransaction()) {
                        undoneBy(e, waiting.front()->line);
                        return;
                    }
                }
            }
            Statement& one = insertFor(1);
            for (const PlannedRow* w : waiting) {
                for (size_t i = 0; i < w->values.size(); ++i)
                    one.bind(static_cast<int>(i) + 1, w->values[i]);
                try {
                    Savepoint savepoint(db, "klv_import_row");
                    one.run();
                    savepoint.release();
                    ++filed;
                } catch (const DbError& e) {
                    one.reset();
                    if (!db.inTransaction()) {
                        undoneBy(e, w->line);
                        return;
                    }
                    refusedBy(Question::Source::Table, w->line, droppedBecause(e, callbacks));
                }
            }
            waiting.clear();
        };
        for (const PlannedRow& row : planned) {
            if (undone)
                break;
            if (leftOut.count(row.line))
                continue;
            if (callbacks.fileRow) {
                const RowFiling filing = callbacks.fileRow(db, importRow(row.values));
                if (filing.kind == RowFiling::Kind::Filed)
                    ++filed;
                else if (filing.kind == RowFiling::Kind::AlreadyThere)
                    ++already;
                else
                    refusedBy(Question::Source::Store, row.line, filing.reason);
                continue;
            }
            waiting.push_back(&row);
            if (waiting.size() == batchRows)
                fileWaiting();
        }
        fileWaiting();
        if (undone) {
            // A rule undid the whole write: a row filed after it would stand alone beside the
            // table's old rows.
            attempt.end = Attempt::End::Refused;
            return attempt;
        }
        if (!trial && !attempt.refused.empty()) {
            // The trial saw these rows taken: the table is no longer as it was.
            attempt.end = Attempt::End::Changed;
            return attempt;  // rolled back
        }
        if (callbacks.validate) {
            result.refusal = callbacks.validate(db);
            result.refusedLine = 0;
            if (!result.refusal.empty()) {
                attempt.end = Attempt::End::Refused;
                return attempt;  // rolled back
            }
        }
        if (trial && (!attempt.refused.empty() || !questions.empty())) {
            attempt.end = Attempt::End::Asked;
            return attempt;  // rolled back: asked with nothing held, then written again
        }
        // The file's rows against the table as it was: a row the same in every field was there
        // already; a row of the table that none of the file's rows is was removed.
        // Into an empty table every row filed is new.
        const int64_t kept = was.rows.empty() ? 0 : rowsInBoth(readRows(db, table, false), was);
        result.rows = filed - static_cast<int>(kept);
        result.already = already + static_cast<int>(kept);
        result.removed = static_cast<int>(static_cast<int64_t>(was.rows.size()) - kept);
        if (result.rows == 0 && result.removed == 0) {
            attempt.end = Attempt::End::Unchanged;
            return attempt;  // rolled back: nothing to copy, nothing written
        }
        if (!copyError.empty()) {
            result.backupError = copyError;
            if (result.removed > 0) {
                // Those rows would be gone with no copy of them anywhere.
                std::string words = callbacks.removedWithoutCopy.empty()
                    ? "Az importálás %1 sort törölne a táblából, de a tábláról nem készült másolat: a tábla "
                      "változatlan maradt."
                    : callbacks.removedWithoutCopy;
                if (const size_t at = words.find("%1"); at != std::string::npos)
                    words.replace(at, 2, std::to_string(result.removed));
                result.refusal = std::move(words);
                result.refusedLine = 0;
                attempt.end = Attempt::End::Refused;
                return attempt;  // rolled back
            }
        } else {
            result.backup = backup;
            result.keptBackup = keptCopy;
        }
        tx.commit();
        attempt.end = Attempt::End::Written;
        return attempt;
    };

    // The table and its copy are read and written whole, each page several times: they are kept in
    // memory for the import, so that its time grows with the rows rather than with the reads and
    // writes of pages the store's small cache let go.
    ConnectionForImport forImport(db);
    Attempt attempt = write(true, {}, {});
    if (attempt.end == Attempt::End::Asked) {
        // Every question in the file's order, with nothing held; then the rows again, without
        // the lines the user left out.
        questions.insert(questions.end(), attempt.refused.begin(), attempt.refused.end());
        std::stable_sort(questions.begin(), questions.end(),
                         [](const Question& a, const Question& b) { return a.line < b.line; });
        std::set<int> leftOut;
        for (const Question& q : questions) {
            const bool goOn = q.value ? callbacks.valueRefused && callbacks.valueRefused(*q.value)
                                      : !callbacks.rowRefused || callbacks.rowRefused(RefusedRow{q.line, q.rowReason});
            if (!goOn) {
                result.outcome = ImportOutcome::Stopped;
                return result;
            }
            switch (q.source) {
            case Question::Source::Value:
                ++result.skipped;
                break;
            case Question::Source::Store:
                result.refusedRows.push_back({q.line, q.rowReason});
                break;
            case Question::Source::RowRule:
            case Question::Source::Table:
                if (result.dropped++ == 0)
                    result.dropError = q.rowReason;
                break;
            }
            leftOut.insert(q.line);
        }
        const std::string before = std::move(attempt.before);
        attempt = write(false, leftOut, before);
    }
    if (!result.backupError.empty() && callbacks.backupFailed)
        callbacks.backupFailed(result.backupError);
    switch (attempt.end) {
    case Attempt::End::Written:
    case Attempt::End::Unchanged:
        result.outcome = ImportOutcome::Done;
        return result;
    case Attempt::End::Changed:
        result.outcome = ImportOutcome::Changed;
        return result;
    case Attempt::End::Refused:
    case Attempt::End::Asked:
        break;
    }
    result.outcome = ImportOutcome::Refused;
    return result;
}

}  // namespace klv
