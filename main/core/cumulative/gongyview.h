#pragma once
// The saved view of the cumulative-list window (gongy.set in the site folder): for each field of
// the display, in field order, a fixed 24-byte record with the field's name, its position in the
// display, whether it is shown and its grid column width.

#include <string>
#include <string_view>
#include <vector>

namespace klv::cumulative {

struct ViewField {
    std::string name;  // upper case, as the display names it
    bool visible = true;
    int width = 64;  // grid column width in pixels
};

inline constexpr int kViewRecordSize = 24;
inline constexpr int kNoColumnWidth = 64;

// The display's fields in their default order: the 24 list columns shown, then the fields the
// display always hides (datum, STRL, ktgh, PARENT, Exp, trx, MASZK).
std::vector<ViewField> defaultGongyView();

// Whether the display may show the field at all (one of the 24 list columns).
bool isListColumn(std::string_view name);

// The records of a file applied to the view in their order: each names a field (any case) and
// moves it to its position, with its visibility and width. Unknown names and a short last record
// are skipped; the hidden fields stay hidden.
void applyGongyView(std::vector<ViewField>& view, std::string_view bytes);
// The file's bytes for the view; a field that is not shown has the width 64.
std::string gongyViewBytes(const std::vector<ViewField>& view);

// The view from the file, or the default view where the file is missing or unreadable.
std::vector<ViewField> readGongyView(const std::string& path);
// Throws FileError.
void writeGongyView(const std::string& path, const std::vector<ViewField>& view);

// The chooser's answer: the list columns in the chooser's order with their checks, the hidden
// fields after them.
void reorderGongyView(std::vector<ViewField>& view, const std::vector<std::pair<std::string, bool>>& chosen);

}  // namespace klv::cumulative
