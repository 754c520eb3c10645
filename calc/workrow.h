#pragma once
// One row of a TCallRecord work table as the pricing run reads it, and where the run takes its
// rows from: a work table, or the calls an import holds in memory in the same order.

#include "calc/recordchunks.h"
#include "common/datetime.h"
#include "platform/store/statement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

struct WorkRow {
    std::string ext;
    std::optional<Date> date;
    std::string dateText;  // DDATE as the table holds it ("YYYY-MM-DD"), for filing
    int64_t start = 0;
    int64_t duration = 0;
    std::string called, co;
    int64_t pulses = 0;  // IMP
    std::string trf, pin, acc, official;
    double netValue = 0;  // N_VAL as imported
    std::string extClass, out, nod;
    bool data = false;      // DT
    bool incoming = false;  // IN_
    int64_t ring = 0;
};

// The rows to price, in order of date and start; rows of the same moment in the order they
// were written.
class WorkRowSource {
public:
    virtual ~WorkRowSource() = default;
    virtual int64_t count() = 0;
    // Reads the next row into `row`, whose texts are used again; false after the last.
    virtual bool next(WorkRow& row) = 0;
};

// The compact form of a work row, in which a work table's rows wait in memory for their turn.
void encodeWorkRow(const WorkRow& row, std::string& out);
// Reads a form that encodeWorkRow made into row, whose texts are used again. Throws
// std::runtime_error on a damaged form.
void decodeWorkRow(std::string_view in, WorkRow& row);

// The rows of a work table of db. A table whose rows fit in memoryLimit bytes is read once in the
// order written and sorted in memory; a larger one, or one that holds a date that is no text or a
// start that is no whole number, is sorted by SQLite. Either way the order is SQLite's
// ORDER BY DDATE, START, rowid.
class WorkTableRows : public WorkRowSource {
public:
    WorkTableRows(Database& db, const std::string& table, size_t memoryLimit = size_t{32} << 20);
    int64_t count() override;
    bool next(WorkRow& row) override;
    // True once the rows were sorted in memory.
    bool sortedInMemory() const { return inMemory_; }

private:
    enum class Mode { NotStarted, Memory, Sql, Ended };
    // A row's place: its date text as two numbers that compare as SQLite compares the texts, its
    // start, and where its form lies (in the order read, which is rowid order).
    struct Entry {
        uint64_t dateHigh, dateLow;
        int64_t start;
        uint64_t where;
    };
    // Reads the rows into memory, or else starts SQLite's sorting.
    void start();
    bool readIntoMemory();
    void forgetMemory();

    Database& db_;
    std::string quoted_;
    size_t limit_;
    Statement rows_;
    Mode mode_ = Mode::NotStarted;
    bool inMemory_ = false;
    RecordChunks chunks_;
    std::vector<Entry> entries_;
    size_t at_ = 0;
    std::string scratch_;
};

}  // namespace klv::calc
