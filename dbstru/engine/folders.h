#pragma once
// Folder and table arguments as callers give them: a folder with or without its trailing "/"
// (also "\"), and a table name that may start with a sub folder ("DAT\TO240300.dbf").

#include "platform/store/database.h"

#include <string>
#include <string_view>

namespace klv::dbstru {

// A text argument of an export; a null pointer counts as "".
std::string argText(const char* text);

// The folder that holds the table and the table's bare name. A sub folder is found without
// regard to case; a name that would lead out of the folder is an error (klv::DbError).
TablePath locateTable(std::string_view folder, std::string_view tableFile);

// The sub folder of folder whose name matches without regard to case, ending in "/"; "" when
// there is none.
std::string findSubFolder(std::string_view folder, std::string_view name);

}  // namespace klv::dbstru
