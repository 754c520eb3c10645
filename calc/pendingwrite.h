#pragma once
// A master-table write that the pricing loop decides on and the filing transaction carries out.

#include "platform/store/value.h"

#include <string>
#include <vector>

namespace klv::calc {

struct PendingWrite {
    // Prefix of the klvcalc.log line when this write may fail on its own ("(ProcMell) ");
    // empty when its failure fails the whole run.
    std::string guard;
    std::string sql;
    Params params;
};

using PendingWrites = std::vector<PendingWrite>;

}  // namespace klv::calc
