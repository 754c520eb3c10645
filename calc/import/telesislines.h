#pragma once
// Column work on raw TELESIS lines (1-based columns, one character each). Lines from outside
// may be short: reads past the end give fewer characters, writes pad the line with blanks.

#include "common/datetime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace klv::calc::telesis {

using Line = std::u32string;

Line copyAt(const Line& line, int column, int length);
// The `count` characters that end at `column`.
Line endingAt(const Line& line, int column, int count);
// Removes `length` characters at `column` and puts `text` there.
void replaceAt(Line& line, int column, int length, const Line& text);
void replaceEndingAt(Line& line, int column, int count, const Line& text);
void eraseAt(Line& line, int column, int length);
void insertAt(Line& line, int column, const Line& text);
bool startsAt(const Line& line, int column, const Line& text);

// The date of columns 3-10 (year 3-6, month 7-8, day 9-10); nullopt when they form none.
std::optional<Date> TelesisDate(const Line& line);
// Columns 3-10 read as one number, the way the parts of a call are matched by day.
int64_t TelesisDayNumber(const Line& line);
// Seconds of the time at columns 48-55 (a blank digit counts as "0"); 0 for a line shorter
// than 56 characters.
int64_t TelesisTimeSeconds(const Line& line);
// Writes hh:mm:ss at columns 48-55 of a line longer than 54 characters; a time below 0 is
// written as 0 and one beyond two-digit hours as 99:59:59.
void SetTelesisTime(Line& line, int64_t seconds);

Line fromUtf8(const std::string& text);
std::string toUtf8(const Line& line);

}  // namespace klv::calc::telesis
