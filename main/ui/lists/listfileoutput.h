#pragma once
// The detailed-list window's files beside the saved list: each finished list written in the
// chosen kind (dBase, text, Excel, HTML) into the site's LST folder with the shown columns, and
// opened at once when the user asked for it.

#include <functional>
#include <string>

namespace klv {

struct MainSettings;
class TDM1;

namespace lists {
struct GeneratedList;
}

// Writes the list in its kind and returns the file's path. Throws FileError or DbError.
std::string writeListFileKind(const lists::GeneratedList& list, const MainSettings& settings, const TDM1* dataModule);

// The operating system's "open" of a written file; tests replace it.
extern std::function<void(const std::string& path)> openListFile;

}  // namespace klv
