#pragma once
// A file name as a person types it into a save dialog: what keeps it from naming one file, and
// the ending of the chosen format added to it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace klv {

enum class TypedNameProblem {
    None,
    Quote,    // the dialog reads quoted parts as several names
    TooLong,  // the last part is longer than the file system's limit
};

// The longest name (in bytes) the file system allows in folder; 255 when it does not say.
size_t longestFileName(const std::string& folder);

// What is wrong with typed (a name or a path); its last part may hold at most nameMax bytes.
TypedNameProblem typedNameProblem(std::string_view typed, size_t nameMax);

// The bytes of typed's last part.
size_t lastPartBytes(std::string_view typed);

// typed with "." + endings.front() added unless its last part ends (in any case) with "." and
// one of endings; unchanged when endings is empty or typed ends in a slash.
std::string withFormatEnding(std::string_view typed, const std::vector<std::string>& endings);

// The endings of a name filter: "Excel worksheet (*.xls)" gives {"xls"}, "(*.html *.htm)"
// {"html", "htm"}; a pattern such as "*" gives none.
std::vector<std::string> filterEndings(std::string_view filter);

}  // namespace klv
