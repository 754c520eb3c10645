#include "common/timetext.h"

#include "common/utf8text.h"

#include <cstdint>

namespace klv {

namespace {

// One part of a time text: leading blanks skipped, an optional sign, then the digits up to the
// first other character; no digits give 0.
int readPart(std::u32string_view part)
{
    size_t pos = 0;
    while (pos < part.size() && part[pos] == U' ')
        ++pos;
    bool negative = false;
    if (pos < part.size() && (part[pos] == U'-' || part[pos] == U'+')) {
        negative = part[pos] == U'-';
        ++pos;
    }
    int value = 0;
    for (; pos < part.size() && part[pos] >= U'0' && part[pos] <= U'9'; ++pos)
        value = value * 10 + static_cast<int>(part[pos] - U'0');
    return negative ? -value : value;
}

std::u32string_view lastTwo(std::u32string_view text) { return text.size() > 2 ? text.substr(text.size() - 2) : text; }

// Drops a part and its separator from the end; what is two characters or shorter is used up.
std::u32string_view dropPart(std::u32string_view text)
{
    return text.size() > 2 ? text.substr(0, text.size() - 3) : std::u32string_view();
}

}  // namespace

std::string SecToTimeStr(int seconds)
{
    const bool negative = seconds < 0;
    const int64_t total = negative ? -static_cast<int64_t>(seconds) : seconds;
    const int64_t minutes = total % 3600 / 60;
    const int64_t secs = total % 60;
    std::string text = negative ? "-" : "";
    text += std::to_string(total / 3600);
    text += ':';
    text += static_cast<char>('0' + minutes / 10);
    text += static_cast<char>('0' + minutes % 10);
    text += ':';
    text += static_cast<char>('0' + secs / 10);
    text += static_cast<char>('0' + secs % 10);
    return text;
}

int TimeStrToSec(std::string_view text)
{
    const std::u32string chars = toCodePoints(text);
    std::u32string_view rest = chars;
    const int seconds = readPart(lastTwo(rest));
    rest = dropPart(rest);
    const int minutes = rest.empty() ? 0 : readPart(lastTwo(rest));
    rest = dropPart(rest);
    const int hours = rest.empty() ? 0 : readPart(lastTwo(rest));
    return hours * 3600 + minutes * 60 + seconds;
}

int FixedTimeStrToSec(std::string_view text)
{
    const std::u32string chars = toCodePoints(text);
    const auto part = [&](size_t pos) {
        // Characters pos and pos + 1 (from 0); a shorter part is padded with "0" on the left.
        std::u32string p = pos < chars.size() ? chars.substr(pos, 2) : std::u32string();
        while (p.size() < 2)
            p.insert(p.begin(), U'0');
        return readPart(p);
    };
    return part(0) * 3600 + part(3) * 60 + part(6);
}

}  // namespace klv
