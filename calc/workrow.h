#pragma once
// One row of a TCallRecord work table as the pricing run reads it, and where the run takes its
// rows from: a work table, or the calls an import holds in memory in the same order.

#include "calc/readahead.h"
#include "calc/recordchunks.h"
#include "common/datetime.h"
#include "platform/store/statement.h"

#include <atomic>
#include <cstdint>
#include <memory>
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
    // The next row, valid until the next call; null after the last.
    virtual const WorkRow* next() = 0;
};

// The compact form of a work row, in which a work table's rows wait in memory for their turn.
void encodeWorkRow(const WorkRow& row, std::string& out);
// Reads a form that encodeWorkRow made into row, whose texts are used again. Throws
// std::runtime_error on a damaged form.
void decodeWorkRow(std::string_view in, WorkRow& row);

// The rows of a work table of db. A table whose rows fit in memoryLimit bytes is read once in the
// order written and sorted in memory; a larger one, or one that holds a date that is no text or a
// start that is no whole number, is sorted by SQLite. Either way the order is SQLite's
// ORDER BY DDATE, START, rowid. A table of at least twice partRows rows, read while db has no
// transaction open, is read in parts side by side where the machine has the cores for it: by
// readers on connections of their own, and by db once the rows are asked for.
class WorkTableRows : public WorkRowSource {
public:
    WorkTableRows(Database& db, const std::string& table, size_t memoryLimit = size_t{32} << 20,
                  int64_t partRows = 25000);
    ~WorkTableRows() override;
    // Starts reading a table that is read in parts, on threads of their own, so that the caller
    // can do other work with db meanwhile; count() and next() read the parts left and wait for
    // the readers.
    void readAhead();
    int64_t count() override;
    const WorkRow* next() override;
    // True once the rows were sorted in memory.
    bool sortedInMemory() const { return inMemory_; }
    // How many parts the rows were read in (1 where they were read as a whole by one reader).
    int partsRead() const { return partsRead_; }

private:
    enum class Mode { NotStarted, Memory, Sql, Ended };
    // A row's place: its date text as two numbers that compare as SQLite compares the texts, its
    // start, and where its form lies (in the order read, which is rowid order).
    struct Entry {
        uint64_t dateHigh, dateLow;
        int64_t start;
        uint64_t where;
    };
    // The rows of one range of rowids, in their compact forms.
    struct Part;
    // Reads the rows into memory, or else starts SQLite's sorting.
    void start();
    bool readIntoMemory();
    struct Reading;
    // Reads parts until none is left or the reading stops.
    void readParts(Database& db, Reading& reading);
    // Reads the rows from rowid first to last into part, adding the memory it takes to held;
    // false where they are left to SQLite.
    bool readPart(Database& db, int64_t first, int64_t last, std::atomic<size_t>& held, uint64_t partNumber,
                  Part& part) const;
    static bool before(const Entry& a, const Entry& b);
    // The order of the rows from the parts, each in order.
    void mergeParts();
    // The row at place n of the order, read from its form.
    void decodeAt(size_t n, WorkRow& row) const;
    void forgetMemory();

    Database& db_;
    std::string quoted_;
    size_t limit_;
    int64_t partRows_;
    Statement rows_;
    Mode mode_ = Mode::NotStarted;
    bool inMemory_ = false;
    int partsRead_ = 0;
    std::vector<std::unique_ptr<Part>> parts_;
    std::unique_ptr<Reading> reading_;  // goes before the parts it fills
    std::vector<uint64_t> order_;       // where each row's form lies, in the order the rows are given
    size_t at_ = 0;
    WorkRow row_;  // the row given last, where no decoder holds it
    // The rows read from their forms ahead of the caller; goes before the forms it reads.
    std::unique_ptr<ReadAhead<WorkRow>> decoder_;
};

}  // namespace klv::calc
