/*
 * Plain functions that read the meaning of one fixed-position record line by the positions of an
 * exchange layout row: whether the line is a call record, its direction and private mark, its
 * date, start and duration, and its pulses or charge. They keep no state; a position the line
 * cannot use falls back to a default text ("1", "00", "0" or the caller's), so a reader always
 * gets a value. EndsBeforeCallFields and EndsInsideField look only at a line's length, so a reader
 * can judge a line before reading any field from it.
 */
#include "calc/import/layoutfields.h"

#include "calc/calchelpers.h"
#include "common/clock.h"
#include "common/utf8text.h"
#include "platform/text/ascii.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace klv::calc {

namespace {

// One identification pair: a position of 0 or below means the pair is not used and always holds;
// otherwise the line must reach the column and carry the first character of the identification
// text there.
bool identPairHolds(const RecordLine& line, int position, const std::string& character)
{
    if (position <= 0)
        return true;
    const std::string expected = character.empty() ? std::string(" ") : LeftChars(character, 1);
    return line.usable(position) && line.text(position, 1) == expected;
}

}  // namespace

bool CheckRecordIdentFixed(const RecordLine& line, const ExchangeLayout& l)
{
    return identPairHolds(line, l.idp1, l.idc1) && identPairHolds(line, l.idp2, l.idc2)
        && identPairHolds(line, l.idp3, l.idc3);
}

Direction ReadDirection(const RecordLine& line, const ExchangeLayout& l, const IncomingCodes& codes,
                        const std::string& unusableOut)
{
    // When INCP is unusable, no direction is read and the caller's record kind is used, which
    // makes the line outgoing.
    if (!line.usable(l.incp))
        return Direction{unusableOut, false};
    Direction d;
    // The width is that of the longest incoming code, so a shorter code is matched only after
    // trimming: with codes "I" and "IN", the text "I " at INCP trims to "I" and counts as
    // incoming.
    d.out = Trim(line.text(l.incp, static_cast<int>(codes.width())));
    d.incoming = codes.contains(d.out);
    return d;
}

bool HasPrivateMark(const RecordLine& line, const ExchangeLayout& l)
{
    // An empty OFFIC would match any text, so it is checked first and marks nothing; the compared
    // width is OFFIC's length in characters, not in bytes.
    if (l.offic.empty() || !line.usable(l.offip))
        return false;
    return line.text(l.offip, static_cast<int>(utf8Length(l.offic))) == l.offic;
}

std::string OfficialLetter(bool privateMark, int hivTip)
{
    if (privateMark)
        return "M";
    return hivTip == 1 || hivTip == 2 ? "H" : "I";
}

bool IsDataCall(const RecordLine& line, const ExchangeLayout& l)
{
    // The empty check matters because LeftChars of an empty V24C is empty, and it could equal an
    // empty text read at V24P.
    return line.usable(l.v24p) && line.text(l.v24p, 1) == LeftChars(l.v24c, 1) && !l.v24c.empty();
}

std::string TrimmedField(const RecordLine& line, int position, int length) { return Trim(line.text(position, length)); }

std::string CutCalledNumber(std::string_view text, int callDel)
{
    const std::string t = Trim(text);
    const std::u32string chars = toCodePoints(t);
    // The drop is capped at the number's length, so a callDel longer than the number gives an
    // empty result rather than a fault; lengths count code points. For example, "  0036112993 "
    // with callDel 2 gives "36112993".
    const size_t drop = callDel > 0 ? std::min(chars.size(), static_cast<size_t>(callDel)) : 0;
    std::string out;
    for (size_t i = drop; i < chars.size() && i < drop + 16; ++i)
        appendUtf8(out, chars[i]);
    return out;
}

std::string CenturyYear(std::string_view twoDigits)
{
    // The comparison is made on text, so "00" to "98" give 20xx and "99" gives 1999; a text such
    // as "A5", which compares above "99", also gets "19".
    return (twoDigits < std::string_view("99") ? "20" : "19") + std::string(twoDigits);
}

int MonthFromName(std::string_view name)
{
    static constexpr std::string_view kMonths = "JANFEBMARAPRMAJJUNJULAUGSEPOCTNOVDEC";
    const std::string upper = asciiUppered(name);
    if (upper.empty())
        return 1;
    // The search is on the upper-cased text, so "feb" matches at offset 3, and (3+1)/3+1 gives 2;
    // "DEC" at 33 gives 12.
    const size_t at = kMonths.find(upper);
    return at == std::string_view::npos ? 1 : static_cast<int>((at + 1) / 3 + 1);
}

CallMoment BuildMoment(const MomentTexts& t, char durationMode, bool timeIsStart)
{
    CallMoment m;
    m.dateValid = SafeEncodeDate(t.year, t.month, t.day, m.date);
    m.start = HmsToSeconds(t.hour, t.minute, t.second);
    // "u" and "e" are also accepted as afternoon and morning markers. For example, "03" with "P"
    // gives 10800 + 43200 = 54000 seconds, and "12" with "A" gives 43200 - 43200 = 0 (midnight).
    if (t.ampm == U'P' || t.ampm == U'u') {
        if (t.hour != "12")
            m.start += 12 * 3600;
    } else if (t.ampm == U'A' || t.ampm == U'e') {
        if (t.hour == "12")
            m.start -= 12 * 3600;
    }
    // The start is passed so that a duration mode can use the start time.
    m.duration = DecodeDuration(t.durHours, t.durMinutes, t.durSeconds, durationMode, m.start);
    // When the time read is the call's end, the duration is taken back off the date and start
    // together, so an end shortly after midnight can move the date back by a day.
    if (!timeIsStart)
        SubtractSeconds(m.date, m.start, m.duration);
    return m;
}

bool EndsBeforeCallFields(size_t length, const ExchangeLayout& l, bool incoming)
{
    // A part whose column is below 1 is not placed by the layout and counts as reached. Otherwise
    // a column of 20 with width 2 needs a length of at least 21.
    const auto reaches = [&](int column, int width) {
        return column < 1 || static_cast<size_t>(column) + static_cast<size_t>(width) - 1 <= length;
    };
    for (const int part : {l.hop, l.mip, l.sep, l.dhop, l.dmip, l.dsep})
        if (!reaches(part, 2))
            return true;
    return !reaches(incoming ? l.callip : l.callp, 1);
}

bool EndsInsideField(size_t length, const ExchangeLayout& l, bool incoming)
{
    const std::pair<int, int> fields[] = {
        {incoming ? l.extip : l.extp, l.extl},
        {incoming ? l.callip : l.callp, incoming ? l.callil : l.calll},
        {l.cop, l.col},
        {l.pinp, l.pinl},
        {l.accp, l.accl},
        {l.trfp, l.trfl},
        {l.impp, l.impl},
        {l.nevp, l.nevl},
        {l.ktghp, l.ktghl},
        {l.nodp, 2},
        {l.yyp, 2},
        {l.mop, l.hoTip ? 3 : 2},
        {l.dap, 2},
        {l.hop, 2},
        {l.mip, 2},
        {l.sep, 2},
        {l.dhop, 2},
        {l.dmip, 2},
        {l.dsep, 2},
        {l.ringm, 2},
        {l.rings, 2},
    };
    // Only fields of two or more characters are checked, because a one-character field cannot be
    // cut inside itself. For example, a field at 10 of width 4 is cut when the length is 10, 11 or
    // 12.
    for (const auto& [column, width] : fields)
        if (column >= 1 && width >= 2 && static_cast<size_t>(column) <= length
            && length < static_cast<size_t>(column) + static_cast<size_t>(width) - 1)
            return true;
    // Nor may it end before its trunk or its direction: an incoming call whose mark was cut off
    // would be filed as an outgoing one, on no trunk. The fields after them (a PIN code, an
    // account code) may be missing from a whole record whose trailing blanks were left out.
    for (const int column : {l.cop, l.incp})
        if (column >= 1 && length < static_cast<size_t>(column))
            return true;
    return false;
}

CallMoment ReadMoment(const RecordLine& line, const ExchangeLayout& l, const MomentRules& rules)
{
    MomentTexts t;
    t.year = line.usable(l.yyp) ? CenturyYear(PadTwoDigits(line.text(l.yyp, 2))) : rules.unusableYear;
    // The month is three characters wide when it is written as a name and two when it is written
    // as digits; an unusable month or day gives "1".
    if (!line.usable(l.mop))
        t.month = "1";
    else if (rules.monthNames)
        t.month = std::to_string(MonthFromName(line.text(l.mop, 3)));
    else
        t.month = PadTwoDigits(line.text(l.mop, 2));
    t.day = line.usable(l.dap) ? PadTwoDigits(line.text(l.dap, 2)) : "1";
    t.hour = line.text(l.hop, 2);
    t.minute = line.text(l.mip, 2);
    t.second = line.text(l.sep, 2);
    t.ampm = line.at(l.ampmp);
    t.durHours = line.usable(l.dhop) ? line.text(l.dhop, 2) : "00";
    t.durMinutes = line.usable(l.dmip) ? line.text(l.dmip, 2) : "00";
    t.durSeconds = line.usable(l.dsep) ? line.text(l.dsep, 2) : "00";
    // With this rule, a duration-seconds text such as "5 " becomes "50".
    if (rules.blankAtDsep && t.durSeconds.size() >= 2 && t.durSeconds[1] == ' ')
        t.durSeconds[1] = '0';
    return BuildMoment(t, l.durationMode(), l.start);
}

bool ParseCharge(std::string_view text, double& value)
{
    std::string t = Trim(text);
    // A leading "+" is removed because std::from_chars does not accept one.
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    // The first-character check turns away texts that from_chars would still read as numbers, such
    // as "inf" or "nan"; isfinite then rejects overflow to infinity.
    if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '.'))
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used, so "12.5x" is no number.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

CallValue ReadCallValue(const RecordLine& line, const ExchangeLayout& l)
{
    CallValue v;
    // An unusable IMPP reads as "0": pulses 0, or a valid charge of 0.
    const std::string text = line.usable(l.impp) ? line.text(l.impp, l.impl) : std::string("0");
    if (l.impTip) {
        v.pulses = ReadWholeNumber(LeftChars(text, 5));
        return v;
    }
    v.chargeText = text;
    std::string decimal = text;
    // Only the first comma becomes the point. "12,50" gives 12.5, but "1,234,50" still holds a
    // comma, fails to parse, and leaves the charge at 0 with valid false.
    if (const size_t comma = decimal.find(','); comma != std::string::npos)
        decimal[comma] = '.';
    v.valid = ParseCharge(decimal, v.charge);
    if (!v.valid)
        v.charge = 0;
    return v;
}

}  // namespace klv::calc
