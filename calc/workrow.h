#pragma once
// One row of a TCallRecord work table as the pricing run reads it.

#include "common/datetime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace klv {
class Statement;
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

// The query that reads a work table in pricing order; `table` is quoted by the caller.
std::string workRowQuery(const std::string& quotedTable);
// Reads the current row of that query.
WorkRow readWorkRow(const Statement& st);

}  // namespace klv::calc
