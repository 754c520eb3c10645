#pragma once
// A master-table write that the pricing loop decides on and the filing transaction carries out.

#include "platform/store/value.h"

#include <functional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

struct PendingWrite {
    // Prefix of the klvcalc.log line that tells the write's refusal, or its failure when it is
    // guarded ("(ProcMell) ").
    std::string prefix;
    // A guarded write may fail on its own; the failure of another fails the whole run.
    bool guarded = false;
    std::string sql;
    Params params;
    // The rule of the table's store, asked in the filing transaction right before the write: a
    // Refused leaves the write out and is told in klvcalc.log, and the calls are filed all the
    // same. table names the table in that line.
    std::function<void(Database& site)> rule;
    std::string table;
};

using PendingWrites = std::vector<PendingWrite>;

}  // namespace klv::calc
