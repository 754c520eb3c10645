#pragma once
// The units file of a saved list ("<list>.txt" beside it): one unit a line, as the list's writer
// or an older program wrote it, with any line end.

#include <optional>
#include <string>
#include <vector>

namespace klv::lists {

// The file's lines; nullopt when it is missing or cannot be read.
std::optional<std::vector<std::string>> readUnitsFile(const std::string& path);

}  // namespace klv::lists
