#pragma once
// The name of an import's private work table.

#include <string>

namespace klv::calc {

// "tmp_" + process id + "_" + a counter of this process + "_" + random digits + ".dbf": two
// programs importing at the same moment (or one importing twice) never share a table.
std::string PrivateWorkTableName();

}  // namespace klv::calc
