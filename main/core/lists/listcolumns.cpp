/*
 * Finds a list column by field name, ignoring ASCII case, and maps each unit kind to its list type
 * letter.
 */
#include "main/core/lists/listcolumns.h"

#include "platform/text/ascii.h"

namespace klv::lists {

int listColumnIndex(std::string_view field)
{
    for (int i = 0; i < kListColumnCount; ++i)
        if (equalsNoCase(kListColumns[static_cast<size_t>(i)], field))
            return i;
    return -1;
}

char listTypeLetter(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Trunk:
        return 'C';
    case UnitKind::Extension:
        return 'E';
    case UnitKind::CostCentre:
        return 'D';
    case UnitKind::Account:
        return 'A';
    case UnitKind::Pin:
        return 'P';
    }
    // A value outside the five kinds gets the extension letter.
    return 'E';
}

}  // namespace klv::lists
