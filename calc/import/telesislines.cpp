/*
 * Implements the 1-based column helpers on code-point lines. Reads go through copyAt, which gives
 * an empty line for a column outside the line. Writes go through replaceAt and insertAt, which pad
 * with blanks first so that text written past the end still lands at its column. The date,
 * day-number and time readers narrow their columns to ASCII before passing them to the shared
 * number and date parsers.
 */
#include "calc/import/telesislines.h"

#include "calc/calchelpers.h"
#include "common/utf8text.h"

#include <algorithm>
#include <cstdio>

namespace klv::calc::telesis {

namespace {

void padTo(Line& line, size_t length)
{
    if (line.size() < length)
        line.append(length - line.size(), U' ');
}

std::string ascii(const Line& part)
{
    std::string out;
    for (char32_t c : part)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

Line copyAt(const Line& line, int column, int length)
{
    // A column past the end gives an empty line. A length that runs past the end is clipped by
    // substr, so a short line gives fewer characters.
    if (column < 1 || length < 1 || static_cast<size_t>(column) > line.size())
        return {};
    return line.substr(static_cast<size_t>(column) - 1, static_cast<size_t>(length));
}

Line endingAt(const Line& line, int column, int count)
{
    const int from = column - count + 1;
    // When fewer than count characters come before the column, only columns 1 to column are taken:
    // endingAt(line, 3, 5) gives columns 1-3.
    if (from < 1)
        return copyAt(line, 1, column);
    return copyAt(line, from, count);
}

void eraseAt(Line& line, int column, int length)
{
    if (column < 1 || length < 1 || static_cast<size_t>(column) > line.size())
        return;
    line.erase(static_cast<size_t>(column) - 1, static_cast<size_t>(length));
}

void insertAt(Line& line, int column, const Line& text)
{
    if (column < 1)
        column = 1;
    padTo(line, static_cast<size_t>(column) - 1);
    line.insert(static_cast<size_t>(column) - 1, text);
}

void replaceAt(Line& line, int column, int length, const Line& text)
{
    if (column < 1)
        return;
    // Padding to column-1+length first means the erase removes exactly length characters and the
    // text lands at column even on a short line. For example, replaceAt at column 48 with length 8
    // pads a 10-character line to 47+8 = 55 characters.
    padTo(line, static_cast<size_t>(column) - 1 + static_cast<size_t>(std::max(length, 0)));
    eraseAt(line, column, length);
    insertAt(line, column, text);
}

void replaceEndingAt(Line& line, int column, int count, const Line& text)
{
    const int from = column - count + 1;
    if (from < 1)
        replaceAt(line, 1, column, text);
    else
        replaceAt(line, from, count, text);
}

bool startsAt(const Line& line, int column, const Line& text)
{
    return copyAt(line, column, static_cast<int>(text.size())) == text;
}

std::optional<Date> TelesisDate(const Line& line)
{
    Date d;
    if (!SafeEncodeDate(ascii(copyAt(line, 3, 4)), ascii(copyAt(line, 7, 2)), ascii(copyAt(line, 9, 2)), d))
        return std::nullopt;
    return d;
}

int64_t TelesisDayNumber(const Line& line) { return ReadWholeNumber(ascii(copyAt(line, 3, 8))); }

int64_t TelesisTimeSeconds(const Line& line)
{
    if (line.size() < 56)
        return 0;
    auto part = [&line](int column) {
        std::string s = ascii(copyAt(line, column, 2));
        std::replace(s.begin(), s.end(), ' ', '0');
        return ReadWholeNumber(s);
    };
    // Hours, minutes and seconds come from columns 48-49, 51-52 and 54-55, skipping the separators
    // at 50 and 53. For example, "01:02:03" gives 3600+120+3 = 3723.
    return part(48) * 3600 + part(51) * 60 + part(54);
}

void SetTelesisTime(Line& line, int64_t seconds)
{
    if (line.size() <= 54)
        return;
    // Clamping keeps the hours at two digits, so the text is always eight characters. For example,
    // 3723 is written as "01:02:03".
    seconds = std::clamp<int64_t>(seconds, 0, 99 * 3600 + 59 * 60 + 59);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    // Exactly eight characters are replaced at column 48, so every later column keeps its place.
    replaceAt(line, 48, 8, fromUtf8(text));
}

Line fromUtf8(const std::string& text) { return toCodePoints(text); }

std::string toUtf8(const Line& line)
{
    std::string out;
    for (char32_t c : line)
        appendUtf8(out, c);
    return out;
}

}  // namespace klv::calc::telesis
