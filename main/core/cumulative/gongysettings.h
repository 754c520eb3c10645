#pragma once
// GONGY.INI of the site folder: the cumulative-list window's settings, plain "name=value"
// lines read whole when the window opens and written whole when it closes. Lines the window
// does not know are kept.

#include "main/core/cumulative/cumulativekind.h"

#include <string>
#include <utility>
#include <vector>

namespace klv::cumulative {

enum class SortOrder { None = 0, Unit = 1, Name = 2, Count = 3, Sum = 4 };

struct GongySettings {
    int listKind = 0;  // GType
    std::string fontName = "MS Sans Serif";
    int fontSize = 10;
    bool subscriptionFees = false;  // GSubScr
    int feeSource = 0;              // GSubTip: 0 trunk ports, 1 extensions
    bool roundNet = false;          // KerekNetto
    SortOrder order = SortOrder::None;
    bool landscape = true;  // GPaperOrient
    std::string defaultProfile = "Default";
    // Whether the file was read; a missing file gives the defaults above.
    bool fromFile = false;
    std::vector<std::pair<std::string, std::string>> otherLines;

    // Reads the file; a missing or unreadable file leaves the defaults.
    static GongySettings read(const std::string& path);
    // Writes the file anew. Throws FileError.
    void write(const std::string& path) const;
};

// "ORDER BY TRX, STRL" and the sort column of the order.
std::string orderClause(SortOrder order);

}  // namespace klv::cumulative
