#pragma once
// Folder texts: the trailing separator and the install root above the "bin" folder.

#include <string>
#include <string_view>

namespace klv {

// Appends "/" to a non-empty path that does not end in "/"; an empty path stays empty.
void AddTrailingBackslash(std::string& path);

// Appends "/" to a path longer than 2 characters that does not end in "/"; shorter paths stay as
// they are, as the old two-character drive names ("C:") did. The batch program and the pricing
// library build the collection folder with this rule.
std::string AddSlash(std::string_view path);

// The path cut just after the "/" in front of its first "bin" folder, "bin" in any case
// ("/opt/kalvora/BIN/" gives "/opt/kalvora/"). The path keeps its own case; without a "bin"
// folder it is returned unchanged. Only a whole folder name counts: "/home/binh/" has none.
std::string CutAtBinFolder(std::string_view path);

}  // namespace klv
