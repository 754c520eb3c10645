/*
 * Gathers priced calls per monthly table and writes them with prepared multi-row INSERTs.
 * Statements are built from the call-record layout and cached per table, keyed by the mask of
 * columns they write as NULL. add appends to the table's waiting group; when the group reaches
 * groupRows_, it is bound and run in one statement. flush writes whatever is left with a one-row
 * statement that binds every column, table by table in number order.
 */
#include "calc/filedcallinserter.h"

#include "dbstru/layouts.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::calc {

namespace {

// INSERT of `rows` rows; the columns in nullColumns are NULL in every row, the others are
// parameters named after their columns (EXT_0, DDATE_0 ...), so that the store cuts each text to
// its column's width.
std::string insertSql(const std::string& schema, const std::string& table, int rows, uint32_t nullColumns)
{
    // Each row gets its own parameter names, suffixed with the row number. bindFiledCall binds by
    // position, so parameters must appear in column order, row after row.
    std::string sql = "INSERT INTO " + schema + "." + quoteIdent(table) + " ("
        + layouts::columnList(layouts::kCallRecord) + ") VALUES ";
    for (int r = 0; r < rows; ++r) {
        sql += r ? ", (" : "(";
        int k = 0;
        for (const auto& c : layouts::kCallRecord) {
            sql += k ? ", " : "";
            // With bit 0 set and two rows, each row starts with NULL, and the second row's next
            // parameter is :DDATE_1.
            sql += nullColumns >> k & 1u ? std::string("NULL") : ":" + std::string(c.name) + "_" + std::to_string(r);
            ++k;
        }
        sql += ")";
    }
    return sql;
}

}  // namespace

FiledCallInserter::FiledCallInserter(Database& db, std::string schema, std::vector<std::string> tables,
                                     int rowsPerStatement)
    : db_(db),
      schema_(std::move(schema)),
      tables_(std::move(tables)),
      groupRows_(std::max(rowsPerStatement, 1)),
      grouped_(tables_.size()),
      single_(tables_.size()),
      waiting_(tables_.size())
{
}

Statement& FiledCallInserter::groupStatement(uint32_t target, uint32_t& nullColumns)
{
    auto& statements = grouped_.at(target);
    // Once a table holds four statements, a new mask falls back to 0. nullColumns is passed by
    // reference so that the caller binds all columns to match the statement actually returned.
    if (statements.size() >= kStatementsPerTable && !statements.contains(nullColumns))
        nullColumns = 0;  // no statement of its own: every column bound
    auto it = statements.find(nullColumns);
    if (it == statements.end())
        it = statements
                 .emplace(nullColumns, db_.prepare(insertSql(schema_, tables_.at(target), groupRows_, nullColumns)))
                 .first;
    return it->second;
}

Statement& FiledCallInserter::singleStatement(uint32_t target)
{
    auto& statements = single_.at(target);
    // Single-row statements always bind all columns, so only key 0 is ever used.
    auto it = statements.find(0);
    if (it == statements.end())
        it = statements.emplace(0, db_.prepare(insertSql(schema_, tables_.at(target), 1, 0))).first;
    return it->second;
}

void FiledCallInserter::add(uint32_t target, const FiledCallView& call)
{
    std::vector<FiledCallView>& waiting = waiting_.at(target);
    waiting.push_back(call);
    if (static_cast<int>(waiting.size()) < groupRows_)
        return;
    // Starting from all bits set and ANDing each row's mask keeps only columns blank in every row:
    // for example, 0x300 and 0x100 give 0x100.
    uint32_t nullColumns = ~0u;
    for (const FiledCallView& c : waiting)
        nullColumns &= blankTextColumns(c);
    Statement& st = groupStatement(target, nullColumns);
    // Positions run on across rows: with no NULL columns, the second row starts at 25.
    int position = 1;
    for (const FiledCallView& c : waiting)
        position = bindFiledCall(st, c, position, nullColumns);
    waiting.clear();
    st.run();
}

void FiledCallInserter::flush()
{
    for (uint32_t target = 0; target < waiting_.size(); ++target) {
        std::vector<FiledCallView>& waiting = waiting_[target];
        if (waiting.empty())
            continue;
        // The leftover rows, fewer than groupRows_, go one per run with every column bound, so
        // blank texts are bound as text rather than written as NULL.
        Statement& st = singleStatement(target);
        for (const FiledCallView& call : waiting) {
            bindFiledCall(st, call);
            st.run();
        }
        waiting.clear();
    }
}

}  // namespace klv::calc
