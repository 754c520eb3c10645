#pragma once
// The name of an import's private work table, and the process that made one.

#include <optional>
#include <string>
#include <string_view>

namespace klv::calc {

// "tmp_" + process id + "_" + a counter of this process + "_" + random digits + ".dbf": two
// programs importing at the same moment (or one importing twice) never share a table.
std::string PrivateWorkTableName();

// The process id in a name made by PrivateWorkTableName; nullopt for any other name.
std::optional<long> WorkTableProcess(std::string_view table);

// True while the process of that id runs on this machine.
bool processRuns(long pid);

}  // namespace klv::calc
