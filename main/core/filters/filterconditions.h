#pragma once
// The conditions of the filtered lists: what the user chose in the filter dialog (units,
// numbers, a period, ranges, call marks), turned into one condition over the list columns. The
// condition has two forms: the filter text written beside a saved list and shown to the user,
// and the statement condition that is applied, in which every value is bound.

#include "main/core/lists/recordfilter.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace klv::filters {

// Defaults of a reset dialog.
inline constexpr const char* kDefaultStartDate = "1990.01.01";
inline constexpr const char* kDefaultStartTime = "00:00";
inline constexpr const char* kDefaultEndDate = "2999.12.31";
inline constexpr const char* kDefaultEndTime = "23:59";
inline constexpr const char* kDefaultMinDuration = "00:00:00";
inline constexpr const char* kDefaultMaxDuration = "99:99:99";
inline constexpr int kDefaultMaxValue = 99999999;

struct FilterChoice {
    // The first unit page lists cost centres (EXTCLASS) or extensions (EXT).
    bool costCentres = true;
    // Codes of the chosen units of each page.
    std::vector<std::string> units;
    std::vector<std::string> trunks;
    std::vector<std::string> pins;
    std::vector<std::string> accounts;
    // Called numbers and transfer extensions, each taken whole.
    std::vector<std::string> called;
    std::vector<std::string> transfers;
    // "yyyy.mm.dd" dates and "hh:mm:ss" or "hh:mm" times; any empty one leaves out the period.
    std::string startDate = kDefaultStartDate;
    std::string startTime = kDefaultStartTime;
    std::string endDate = kDefaultEndDate;
    std::string endTime = kDefaultEndTime;
    // Durations read as TimeStrToSec reads them; either empty leaves out the duration.
    std::string minDuration = kDefaultMinDuration;
    std::string maxDuration = kDefaultMaxDuration;
    std::string tariffId;  // empty: any
    // The net-value range applies only while it is enabled (outgoing lists).
    bool valueEnabled = true;
    int64_t minValue = 0;
    int64_t maxValue = kDefaultMaxValue;
    // Call marks kept: official, private, unknown.
    bool official = true;
    bool privateCalls = true;
    bool unknown = true;
};

struct Condition {
    // In the filter syntax of the list tables; empty means no filter.
    std::string text;
    // Over the list table's columns, with named parameters.
    lists::FilterSql sql;

    bool empty() const { return text.empty(); }
};

// A date typed as "yyyy.mm.dd" that exists; nullopt otherwise.
std::optional<Date> dottedDate(std::string_view text);
// "hh:mm:ss" or "hh:mm" to seconds after midnight; parts that are not numbers count 0.
int timeEditSeconds(std::string_view text);
// The code of a unit-list entry "code | name": the text before " |", trailing blanks removed.
std::string entryCode(std::string_view entry);

// Builds the condition. With pinMask the PIN codes of the filter text are masked as the unit
// lists show them (the statement keeps the codes). A period date that is not a valid
// "yyyy.mm.dd" date throws std::invalid_argument (the dialog never lets one through).
Condition buildCondition(const FilterChoice& choice, bool pinMask = false);

}  // namespace klv::filters
