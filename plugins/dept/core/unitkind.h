#pragma once
// The three kinds of unit the department structure files under cost centres: extensions, PIN
// codes and trunk lines, each a dated master table with its key, group and name fields.

#include "common/datetime.h"
#include "platform/rules/shownunits.h"
#include "platform/text/trim.h"

#include <optional>
#include <string>

namespace klv::dept {

enum class UnitKind { Extensions = 0, Pins = 1, Trunks = 2 };

struct UnitKindInfo {
    const char* table;        // "mellek.dbf"
    const char* keyField;     // "Mellek"
    const char* groupField;   // "Csoport": the cost centre
    const char* nameField;    // "Nev" ("Telszam" for trunk lines)
    const char* captionWord;  // "@cCaptExt": the kind's word in the window caption
};

const UnitKindInfo& kindInfo(UnitKind kind);
// 0, 1 or 2; anything else counts as extensions.
UnitKind unitKindOf(int index);

// The Valid of the current version of a dated master record.
inline constexpr Date kCurrentValid{3000, 1, 1};

// The Parent of a top-level group of csoport.dbf. It is a mark, never a group code.
inline constexpr const char* kRootMark = "------";

// A whole number (blanks around it allowed), nullopt for any other text.
std::optional<int> wholeNumber(const std::string& text);

}  // namespace klv::dept
