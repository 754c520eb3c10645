#pragma once
// The calls a pricing run has priced, waiting for the filing transaction, in the order priced.
// They are kept in compact form in chunks of memory up to a limit; beyond it the full chunks
// move on to a scratch table of the connection's private temporary database and their memory
// is used again, so that a run of any size needs bounded memory and holds no lock on the shared
// tables while its loop runs.

#include "calc/filedcall.h"
#include "calc/recordchunks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

class PricedCalls {
public:
    explicit PricedCalls(Database& db, size_t memoryLimit = size_t{16} << 20);

    // The number of a monthly table, for add().
    uint32_t target(const std::string& table);
    const std::vector<std::string>& targets() const { return targets_; }

    void add(uint32_t target, const FiledCallView& call);
    // Every call in the order added, with the number of its monthly table. A call's texts lie in
    // memory that stays until the end, except those of a call from the scratch table: theirs go
    // once letGo has been called, after the last call of their chunk.
    void forEach(const std::function<void(uint32_t target, const FiledCallView& call)>& fn,
                 const std::function<void()>& letGo = {});

    size_t count() const { return count_; }
    size_t spilled() const { return spilled_; }

private:
    void spill();

    Database& db_;
    size_t limit_;
    std::vector<std::string> targets_;
    RecordChunks chunks_;
    std::string scratch_;
    bool tableMade_ = false;
    size_t count_ = 0;
    size_t spilled_ = 0;
};

}  // namespace klv::calc
