/*
 * Turns a stored list-kind number back into its kind, and names the call column that holds a
 * kind's unit.
 */
#include "main/core/cumulative/cumulativekind.h"

namespace klv::cumulative {

std::optional<ListKind> listKindFromNumber(int number)
{
    switch (number) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 9:
    case 10:
    case 255:
        return static_cast<ListKind>(number);
    default:
        return std::nullopt;
    }
}

const char* unitCallColumn(ListKind k)
{
    switch (k) {
    case ListKind::Pins:
    case ListKind::CostCentrePins:
        return "PIN";
    case ListKind::Accounts:
        return "ACC";
    case ListKind::TrunkGroups:
        return "CO";
    // Both extension kinds and Opened read their unit from EXT.
    default:
        return "EXT";
    }
}

}  // namespace klv::cumulative
