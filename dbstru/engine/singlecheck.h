#pragma once
// The usual export: one table in the caller's folder, checked under its message prefix.

#include "dbstru/engine/tabledef.h"

#include <string>
#include <string_view>

namespace klv::dbstru {

// Opens the folder's tables and runs the common check of one table; a failure is shown as
// prefix + text. Returns false on failure.
bool checkOne(std::string_view prefix, const std::string& path, const std::string& table, const TableDef& def,
              CheckArgs args = {});

}  // namespace klv::dbstru
