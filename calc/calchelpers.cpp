/*
 * Small conversions shared by the pricing run and the import readers: building trunk port keys,
 * reading numbers and dates from raw record texts, turning duration fields into seconds and back
 * into text, and padding or cutting UTF-8 text by characters. ParseInteger is the strict reader
 * that throws, and SafeEncodeDate builds on it. ReadWholeNumber is the lenient reader beneath
 * HmsToSeconds and DecodeDuration. The functions keep no state between calls.
 */
#include "calc/calchelpers.h"

#include "common/utf8text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace klv::calc {

namespace {

// Raw texts are short; a longer digit run is damage and stops growing here.
constexpr int64_t kNumberCap = 100000000000000LL;

}  // namespace

std::string MakeTrunkPort(std::string_view node, std::string_view port)
{
    // The byte path is taken only when both texts are pure ASCII, where bytes and characters are
    // the same count.
    auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(node) && ascii(port)) {  // one byte per character: the common case, done on bytes
        // The node is zero-filled and then cut to 12, so a node of 12 or more characters loses its
        // tail, and the port always wins over the node: "ABCDEFGHIJKLMN" with port "99" gives
        // "ABCDEFGHIJ99".
        std::string key = (std::string(node) + "000000000000").substr(0, 12);
        const std::string_view p = port.size() > 12 ? port.substr(port.size() - 12) : port;
        key.replace(key.size() - p.size(), p.size(), p);
        return key;
    }
    // Characters, not bytes: node and port come from raw records and may hold any letter.
    std::u32string key = toCodePoints(std::string(node) + "000000000000").substr(0, 12);
    std::u32string p = toCodePoints(port);
    if (p.size() > 12)
        p = p.substr(p.size() - 12);
    // Replace works on code points here, so a two-byte letter takes one of the 12 places before
    // the key is turned back into UTF-8.
    key.replace(key.size() - p.size(), p.size(), p);
    std::string out;
    for (char32_t c : key)
        appendUtf8(out, c);
    return out;
}

int64_t ParseInteger(std::string_view text)
{
    // Only blanks at either end are dropped; empty text or a lone sign throws below.
    const std::string t = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i == t.size())
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        // The bound keeps v * 10 + 9 within int64_t, so the next step cannot overflow; a number
        // too long gets the same message as a non-digit.
        if (!std::isdigit(static_cast<unsigned char>(t[i])) || v > (std::numeric_limits<int64_t>::max() - 9) / 10)
            throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
        v = v * 10 + (t[i] - '0');
    }
    return negative ? -v : v;
}

bool SafeEncodeDate(std::string_view year, std::string_view month, std::string_view day, Date& date)
{
    // Set before parsing, so every false return leaves 1990-01-01 in date.
    date = Date{1990, 1, 1};
    int64_t y = 0, m = 0, d = 0;
    try {
        y = ParseInteger(year);
        m = ParseInteger(month);
        d = ParseInteger(day);
    } catch (const std::invalid_argument&) {
        return false;  // texts that are no numbers form no date
    }
    const Date candidate{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
    // Short-circuit checks year and month first, so isValid only sees years 1..9999 and months
    // 1..12; the day is left to isValid, so day 30 of month 2 gives false.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || !candidate.isValid())
        return false;
    date = candidate;
    return true;
}

int64_t ReadWholeNumber(std::string_view text)
{
    size_t i = 0;
    // Only spaces are skipped, not tabs.
    while (i < text.size() && text[i] == ' ')
        ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (minus)
        ++i;
    int64_t v = 0;
    size_t digits = 0;
    // Past kNumberCap, v stops growing but digits are still consumed, so i always ends after the
    // whole digit run.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        if (v < kNumberCap)
            v = v * 10 + (text[i] - '0');
    if (digits == 0)
        return 0;
    // "-12" gives -12, but "-12 " or "-12a" gives 12, because the minus counts only when the
    // digits end the text; "-" alone gives 0.
    return minus && i == text.size() ? -v : v;
}

int64_t HmsToSeconds(std::string_view hours, std::string_view minutes, std::string_view seconds)
{
    return ReadWholeNumber(hours) * 3600 + ReadWholeNumber(minutes) * 60 + ReadWholeNumber(seconds);
}

void SubtractSeconds(Date& date, int64_t& secondsOfDay, int64_t seconds)
{
    // Whole seconds throughout, so no fraction of a day can round a second away.
    const int64_t total = date.dayNumber() * 86400 + secondsOfDay - seconds;
    int64_t day = total / 86400;
    // Division truncates toward zero, so a negative total with a remainder is floored by hand: a
    // total of -100 gives day -1 and 86300 seconds. Usual case: 3600 (01:00) minus 7200 gives the
    // day before at 82800 (23:00).
    if (total % 86400 < 0)
        --day;
    date = Date::fromDayNumber(day);
    secondsOfDay = total - day * 86400;
}

std::string PadTwoDigits(std::string_view text)
{
    std::string s(text);
    while (s.size() < 2)
        s += ' ';
    // "7 " also gives "07"; texts longer than two characters keep their length, and only their
    // first two places are mended.
    if (s[0] == ' ')
        s[0] = '0';
    if (s[1] == ' ') {
        s[1] = s[0];
        s[0] = '0';
    }
    return s;
}

std::string DigitsOnly(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

int64_t DecodeDuration(std::string_view hours, std::string_view minutes, std::string_view seconds, char mode,
                       int64_t startSeconds)
{
    switch (mode) {
    // Mode '1' reads one number from the second character of hours followed by minutes and
    // seconds: "05", "12", "34" give 51234. Hours shorter than two characters add nothing.
    case '1': {
        const std::string first = hours.size() >= 2 ? std::string(1, hours[1]) : std::string();
        return ReadWholeNumber(first + std::string(minutes) + std::string(seconds));
    }
    case '2':
        // Mode '2' reads the fields as a clock time and subtracts startSeconds from it.
        return HmsToSeconds(hours, minutes, seconds) - startSeconds;
    case '3':
        // Mode '3' drops the last digit of seconds and counts each remaining unit as 6 seconds:
        // "25" gives 2 * 6 = 12.
        return ReadWholeNumber(hours) * 3600 + ReadWholeNumber(minutes) * 60 + (ReadWholeNumber(seconds) / 10) * 6;
    // Mode '0' and any other character read plain hours, minutes and seconds.
    default:
        return HmsToSeconds(hours, minutes, seconds);
    }
}

std::string SecondsToText(int64_t seconds)
{
    char buf[64];
    // Precision 2 pads each part to two digits, and width 3 puts a blank before hours under 100.
    // Hours do not wrap at 24: 90000 gives " 25:00:00".
    std::snprintf(buf, sizeof buf, "%3.2lld:%2.2lld:%2.2lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return buf;
}

std::string PadRight(std::string_view text, size_t width)
{
    std::string out(text);
    // The blanks added number width minus the character count, not the byte count.
    const size_t len = utf8Length(text);
    if (len < width)
        out.append(width - len, ' ');
    return out;
}

std::string PadLeft(std::string_view text, size_t width)
{
    const size_t len = utf8Length(text);
    if (len >= width)
        return std::string(text);
    return std::string(width - len, ' ') + std::string(text);
}

std::string LeftChars(std::string_view text, size_t count)
{
    size_t i = 0;
    for (size_t chars = 0; i < text.size() && chars < count; ++chars) {
        // Each pass takes one lead byte plus its continuation bytes (10xxxxxx), so one pass is one
        // character.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return std::string(text.substr(0, i));
}

std::string CutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // text[maxBytes] is the first byte left out; when it continues a character, that whole
    // character is dropped: "aé" (3 bytes) cut at 2 gives "a".
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

}  // namespace klv::calc
