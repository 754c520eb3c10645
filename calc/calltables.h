#pragma once
// Where a site's monthly call tables lie, and the creation of a missing one, done by the table
// definitions library.

#include <functional>
#include <string>

namespace klv::calc {

// Creates table (a TCallRecord table) in folder; reports its own failure to the user.
using CallTableCreator = std::function<void(const std::string& folder, const std::string& table)>;

// CHKDB_MUNKA of klvdbstru with the re-create flag.
CallTableCreator chkdbCallTableCreator();

// The folder of a site's monthly call tables: its DAT subfolder, found in any case; ends in "/".
std::string datFolderOf(const std::string& siteFolder);

}  // namespace klv::calc
