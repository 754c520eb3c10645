#pragma once
// The calls an import has read, waiting for their pricing. They are kept in memory in compact
// form, each text cleaned as the work table would keep it, and the pricing takes them from there
// in the order the work table would give. Past a limit of memory they all go on into the
// import's work table, and the pricing reads that table as it reads any other.

#include "calc/import/importcall.h"
#include "calc/import/worktable.h"
#include "calc/recordchunks.h"
#include "calc/workrow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace klv::calc {

// The width of a text column of the call record (EXT 12, EXTCLASS 6 ...): what a call's text
// keeps of itself once filed.
int callColumnWidth(std::string_view column);

class ImportedCalls : public CallSink {
public:
    static constexpr size_t kDefaultMemoryLimit = size_t{96} << 20;

    explicit ImportedCalls(WorkTableWriter& table, size_t memoryLimit = kDefaultMemoryLimit);

    void append(const ImportCall& call, RowKind kind) override;
    // Makes the rows written into the work table visible; the calls in memory need nothing.
    void commit() override;
    // Forgets every call, in memory and in the work table.
    void empty();
    // Forgets the calls in memory (the pricing filed them).
    void forgetMemory();

    // The calls in memory in pricing order, for one pricing run; null when there are none in
    // memory: then the pricing reads the work table, which holds the calls past the limit (or
    // those a feed wrote).
    std::unique_ptr<WorkRowSource> memoryRows();
    bool inTable() const { return inTable_; }
    size_t inMemory() const { return entries_.size(); }

private:
    class Rows;
    void moveToTable();

    WorkTableWriter& table_;
    size_t limit_;
    RecordChunks chunks_;
    // Per call its place in the pricing order and where its form lies, in one number that sorts
    // in that order (importedcalls.cpp).
    std::vector<uint64_t> entries_;
    std::string scratch_;
    bool inTable_ = false;
    int64_t appended_ = 0;
};

}  // namespace klv::calc
