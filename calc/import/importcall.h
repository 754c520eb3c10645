#pragma once
// The call a reader is filling, and where it goes when it is complete.

#include "common/datetime.h"

#include <cstdint>
#include <string>

namespace klv::calc {

struct ImportCall {
    std::string ext;
    Date date{1990, 1, 1};
    int64_t start = 0;     // seconds after midnight
    int64_t duration = 0;  // seconds
    std::string called;
    std::string co;      // trunk port
    int64_t pulses = 0;  // IMP
    std::string trf, pin, acc;
    std::string official;  // "H", "M", "I"
    double netValue = 0;   // N_VAL: the charge of exchanges that write one
    std::string extClass;  // cost centre
    std::string out;       // record kind
    std::string nod;
    bool data = false;
    bool incoming = false;
    int64_t ring = 0;
    int64_t chargeGroup = 0;
};

// The work-table row a call becomes. The readers that hand calls on one by one leave the place
// and tariff as "??" and the price columns empty; the separator reader writes its own constants.
enum class RowKind { Appended, Separated };

class CallSink {
public:
    virtual ~CallSink() = default;
    virtual void append(const ImportCall& call, RowKind kind) = 0;
    // Makes what was appended so far visible to other connections.
    virtual void commit() {}
};

}  // namespace klv::calc
