#pragma once
// One row of a TCallRecord work table as the pricing run reads it, and where the run takes its
// rows from: a work table, or the calls an import holds in memory in the same order.

#include "common/datetime.h"
#include "platform/store/statement.h"

#include <cstdint>
#include <optional>
#include <string>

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

// The rows of a work table of db.
class WorkTableRows : public WorkRowSource {
public:
    WorkTableRows(Database& db, const std::string& table);
    int64_t count() override;
    bool next(WorkRow& row) override;

private:
    Database& db_;
    std::string quoted_;
    Statement rows_;
    bool started_ = false, ended_ = false;
};

}  // namespace klv::calc
