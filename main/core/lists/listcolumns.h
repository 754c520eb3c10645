#pragma once
// The columns of a call list as the list windows show them: the 17 list columns in their own
// order (the order of a column view's I0..I16 and V0..V16), the summary-row marks and the list
// kinds with their type letters.

#include <array>
#include <string>
#include <string_view>

namespace klv::lists {

inline constexpr int kListColumnCount = 17;

// EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, AREA, OFFICIAL, N_VAL, EXTCLASS, OUT,
// NOD, DK. OO is a list column too, but never shown.
inline constexpr std::array<const char*, kListColumnCount> kListColumns = {
    "EXT", "DDATE", "START",    "DUR",   "CALLED",   "CO",  "IMP", "TRF", "PIN",
    "ACC", "AREA",  "OFFICIAL", "N_VAL", "EXTCLASS", "OUT", "NOD", "DK",
};

// The position of a list column in kListColumns (field names without regard to case); -1 for
// any other field.
int listColumnIndex(std::string_view field);

// START of the rows that are not calls: the line of calls below the detail limit (and the lines
// of mobile-bill services), and the grand total.
inline constexpr int kBelowLimitStart = -1;
inline constexpr int kGrandTotalStart = -2;

// Call marks of OFFICIAL and OO.
inline constexpr char kOfficial = 'H';
inline constexpr char kPrivate = 'M';
inline constexpr char kUnknown = 'I';

// The unit kinds of the detailed lists, by the report window's mode.
enum class UnitKind { Trunk = 0, Extension = 1, CostCentre = 2, Account = 3, Pin = 4 };

// "C", "E", "D", "A", "P".
char listTypeLetter(UnitKind kind);

}  // namespace klv::lists
