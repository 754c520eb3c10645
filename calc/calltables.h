#pragma once
// Creation of a missing monthly call table, done by the table definitions library.

#include <functional>
#include <string>

namespace klv::calc {

// Creates table (a TCallRecord table) in folder; reports its own failure to the user.
using CallTableCreator = std::function<void(const std::string& folder, const std::string& table)>;

// CHKDB_MUNKA of klvdbstru with the re-create flag.
CallTableCreator chkdbCallTableCreator();

}  // namespace klv::calc
