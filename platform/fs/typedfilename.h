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
    Quote,     // the dialog reads quoted parts as several names
    TooLong,   // the last part is longer than the file system's limit
    NoFolder,  // the folder the name is in does not exist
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

// typed with "." + ending added when its last part has no ending at all (a format that names no
// ending of its own, such as "all files", leaves an ending the person typed as it is).
std::string withFallbackEnding(std::string_view typed, std::string_view ending);

// What a name typed into a save dialog comes to: the file (folder + typed for a relative name)
// with the chosen format's ending (withFormatEnding; withFallbackEnding when the format names
// none), and what keeps it from being saved into.
struct SaveTarget {
    std::string path;
    TypedNameProblem problem = TypedNameProblem::None;
};
SaveTarget saveTarget(const std::string& folder, std::string_view typed, const std::vector<std::string>& endings,
                      std::string_view fallbackEnding);

// The endings of a name filter: "Excel worksheet (*.xls)" gives {"xls"}, "(*.html *.htm)"
// {"html", "htm"}; a pattern such as "*" gives none.
std::vector<std::string> filterEndings(std::string_view filter);

}  // namespace klv
