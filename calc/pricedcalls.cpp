#include "calc/pricedcalls.h"

#include "calc/chunkmemory.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::calc {

namespace {

// The store cuts the trailing blanks of a text: a chunk is written with a last byte that is no
// blank, and read back without it.
constexpr char kChunkEnd = '\x01';

}  // namespace

PricedCalls::PricedCalls(Database& db, size_t memoryLimit)
    : db_(db), limit_(memoryLimit), chunks_(std::min(chunkmemory::kChunkBytes, std::max<size_t>(memoryLimit, 1)))
{
}

uint32_t PricedCalls::target(const std::string& table)
{
    for (size_t i = targets_.size(); i-- > 0;)
        if (targets_[i] == table)
            return static_cast<uint32_t>(i);
    targets_.push_back(table);
    return static_cast<uint32_t>(targets_.size() - 1);
}

void PricedCalls::add(uint32_t target, const FiledCallView& call)
{
    scratch_.clear();
    encodeFiledCall(target, call, scratch_);
    // A new chunk past the limit: the chunks so far go to the scratch table, and their memory
    // takes the calls that follow.
    if (!chunks_.fits(scratch_.size()) && chunks_.held() >= limit_)
        spill();
    chunks_.append(scratch_);
    ++count_;
}

void PricedCalls::spill()
{
    if (!tableMade_) {
        db_.exec("CREATE TEMP TABLE klv_priced (CHUNK TEXT)");
        tableMade_ = true;
    }
    // Only the private temporary database is written: no lock on the shared tables.
    Savepoint sp(db_, "klv_spill");
    Statement ins = db_.prepare("INSERT INTO temp.klv_priced (CHUNK) VALUES (:chunk)");
    std::string bytes;
    for (size_t i = 0; i < chunks_.chunks(); ++i) {
        const std::string_view chunk = chunks_.chunk(i);
        bytes.assign(chunk);
        bytes += kChunkEnd;
        ins.bindText(1, bytes);
        ins.run();
    }
    ins = Statement();
    sp.release();
    spilled_ += chunks_.records();
    chunks_.clear();
}

void PricedCalls::forEach(const std::function<void(uint32_t, const FiledCallView&)>& fn,
                          const std::function<void()>& letGo)
{
    FiledCallView call;
    auto each = [&](std::string_view record) { fn(decodeFiledCall(record, call), call); };
    if (tableMade_) {
        Statement rows = db_.prepare("SELECT CHUNK FROM temp.klv_priced ORDER BY rowid");
        while (rows.next()) {
            const std::string chunk = rows.field(0).text();
            if (chunk.empty() || chunk.back() != kChunkEnd)
                throw std::runtime_error("Damaged priced calls in the scratch table");
            walkRecords(std::string_view(chunk).substr(0, chunk.size() - 1), each);
            if (letGo)
                letGo();
        }
    }
    chunks_.forEach(each);
}

}  // namespace klv::calc
