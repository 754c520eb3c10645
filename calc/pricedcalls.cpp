#include "calc/pricedcalls.h"

#include "platform/store/database.h"

namespace klv::calc {

namespace {
constexpr const char* kTable = "temp.klv_priced";
}

PricedCalls::PricedCalls(Database& db, size_t memoryLimit) : db_(db), limit_(memoryLimit) {}

uint32_t PricedCalls::targetIndex(const std::string& target)
{
    for (size_t i = targets_.size(); i-- > 0;)
        if (targets_[i] == target)
            return static_cast<uint32_t>(i);
    targets_.push_back(target);
    return static_cast<uint32_t>(targets_.size() - 1);
}

void PricedCalls::add(const std::string& target, const FiledCall& call)
{
    const size_t before = memory_.size();
    appendFiledCall(call, memory_);
    entries_.push_back(Entry{targetIndex(target), static_cast<uint32_t>(memory_.size() - before)});
    ++count_;
    if (memory_.size() >= limit_)
        spill();
}

void PricedCalls::spill()
{
    if (!tableMade_) {
        db_.exec(std::string("CREATE TEMP TABLE klv_priced (TARGET TEXT, ROW TEXT)"));
        tableMade_ = true;
    }
    // Only the private temporary database is written: no lock on the shared tables.
    Savepoint sp(db_, "klv_spill");
    Statement ins = db_.prepare(std::string("INSERT INTO ") + kTable + " (TARGET, ROW) VALUES (:target, :row)");
    size_t offset = 0;
    for (const Entry& e : entries_) {
        ins.bindText(1, targets_[e.target]);
        ins.bindText(2, std::string_view(memory_).substr(offset, e.size));
        ins.run();
        offset += e.size;
    }
    ins = Statement();
    sp.release();
    spilled_ += entries_.size();
    entries_.clear();
    memory_.clear();
}

void PricedCalls::forEach(const std::function<void(const std::string&, const FiledCall&)>& fn)
{
    FiledCall call;
    if (tableMade_) {
        Statement rows = db_.prepare(std::string("SELECT TARGET, ROW FROM ") + kTable + " ORDER BY rowid");
        while (rows.next()) {
            decodeFiledCall(rows.field(1).text(), call);
            fn(rows.field(0).text(), call);
        }
    }
    size_t offset = 0;
    for (const Entry& e : entries_) {
        decodeFiledCall(std::string_view(memory_).substr(offset, e.size), call);
        fn(targets_[e.target], call);
        offset += e.size;
    }
}

}  // namespace klv::calc
