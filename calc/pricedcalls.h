#pragma once
// The calls a pricing run has priced, waiting for the filing transaction, in the order priced.
// They are kept in memory up to a limit; beyond it they move on to a scratch table of the
// connection's private temporary database, so that a run of any size needs bounded memory and
// holds no lock on the shared tables while its loop runs.

#include "calc/filedcall.h"
#include "platform/store/statement.h"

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
    explicit PricedCalls(Database& db, size_t memoryLimit = size_t{32} << 20);

    void add(const std::string& target, const FiledCall& call);
    // Every call in the order added, with the name of its monthly table.
    void forEach(const std::function<void(const std::string& target, const FiledCall& call)>& fn);

    size_t count() const { return count_; }
    size_t spilled() const { return spilled_; }

private:
    void spill();
    uint32_t targetIndex(const std::string& target);

    struct Entry {
        uint32_t target;
        uint32_t size;
    };

    Database& db_;
    size_t limit_;
    std::vector<std::string> targets_;
    std::string memory_;
    std::vector<Entry> entries_;
    bool tableMade_ = false;
    size_t count_ = 0;
    size_t spilled_ = 0;
};

}  // namespace klv::calc
