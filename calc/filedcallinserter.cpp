#include "calc/filedcallinserter.h"

#include "dbstru/layouts.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::calc {

namespace {

constexpr int kColumns = static_cast<int>(std::size(layouts::kCallRecord));

// INSERT of `rows` rows; the parameters are named after their columns (EXT_0, DDATE_0 ...), so
// that the store cuts each text to its column's width.
std::string insertSql(const std::string& schema, const std::string& table, int rows)
{
    std::string sql = "INSERT INTO " + schema + "." + quoteIdent(table) + " ("
        + layouts::columnList(layouts::kCallRecord) + ") VALUES ";
    for (int r = 0; r < rows; ++r) {
        sql += r ? ", (" : "(";
        bool first = true;
        for (const auto& c : layouts::kCallRecord) {
            sql += (first ? ":" : ", :") + std::string(c.name) + "_" + std::to_string(r);
            first = false;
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
      single_(tables_.size())
{
    waiting_.reserve(static_cast<size_t>(groupRows_));
}

Statement& FiledCallInserter::statement(uint32_t target, int rows)
{
    Statement& st = (rows == 1 ? single_ : grouped_).at(target);
    if (st.sql().empty())
        st = db_.prepare(insertSql(schema_, tables_.at(target), rows));
    return st;
}

void FiledCallInserter::add(uint32_t target, const FiledCallView& call)
{
    if (!waiting_.empty() && target != waitingTarget_)
        flush();
    waitingTarget_ = target;
    waiting_.push_back(call);
    if (static_cast<int>(waiting_.size()) < groupRows_)
        return;
    Statement& st = statement(target, groupRows_);
    for (int r = 0; r < groupRows_; ++r)
        bindFiledCall(st, waiting_[static_cast<size_t>(r)], r * kColumns + 1);
    waiting_.clear();
    st.run();
}

void FiledCallInserter::flush()
{
    if (waiting_.empty())
        return;
    Statement& st = statement(waitingTarget_, 1);
    for (const FiledCallView& call : waiting_) {
        bindFiledCall(st, call, 1);
        st.run();
    }
    waiting_.clear();
}

}  // namespace klv::calc
