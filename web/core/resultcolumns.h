#pragma once
// The seventeen columns of a detail result: their labels, the order and visibility a user
// chose, and how their values are shown.

#include "platform/store/statement.h"
#include "platform/store/value.h"
#include "web/core/webtables.h"

#include <array>
#include <string>
#include <vector>

namespace klv::web {

// The detail columns in result order: 0 ExtName, 1 DDATE, 2 START, 3 DUR, 4 CALLED, 5 Line,
// 6 IMP, 7 TRF, 8 PinName, 9 Account, 10 AREA, 11 Type, 12 N_VAL, 13 DEPT, 14 OUT, 15 NOD, 16 DK.
const char* columnName(int column);
// The label of a column for outgoing (0) or incoming (1) calls.
const char* columnLabel(int column, int reportType);
// Whether the column holds a number shown right-aligned.
bool numericColumn(int column);

// The columns in shown order: by the position the user chose for each (0 first; a position out of
// range counts as the nearest end), columns of one position in result order. Hidden columns stay
// in the list.
std::vector<int> columnOrder(const std::array<int, kResultColumns>& index);

// Seconds as a time of day "hh:nn:ss" (24 hours and more start again from 00:00:00).
std::string timeOfDayText(int64_t seconds);

// A number as the pages write it: at most ten significant digits, no trailing zeros.
std::string numberText(double v);
// Seconds as hours right-aligned in four characters, ":", minutes and seconds in two digits.
std::string SecondsToHMS(int64_t seconds);

// The text a column's value shows in a result row.
std::string displayText(const Field& field, int column, int reportType);

// The most bytes a value (as stored in the detail result) takes in its cell of a result row
// once shown and made HTML, so that a page's size is known before it is built.
size_t shownBytes(const Value& value, int column, int reportType);

}  // namespace klv::web
