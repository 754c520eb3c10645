#pragma once
// The detailed-list window's files beside the saved list: each finished list written in the
// chosen kind (dBase, text, Excel, HTML) into the site's LST folder with the shown columns, and
// opened at once when the user asked for it.

#include "main/core/lists/periodsummary.h"

#include <functional>
#include <string>

namespace klv {

struct MainSettings;
class TDM1;

namespace lists {
struct GeneratedList;
}

// Writes the list in its kind and returns the file's path; split is the pricing library's split
// of a call into tariff units by hour, for the period summary. Throws FileError or DbError.
std::string writeListFileKind(const lists::GeneratedList& list, const MainSettings& settings, const TDM1* dataModule,
                              const lists::ZoneSplit& split);

// The operating system's "open" of a written file; tests replace it.
extern std::function<void(const std::string& path)> openListFile;

}  // namespace klv
