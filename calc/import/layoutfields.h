#pragma once
// What the fields of an exchange record layout mean: the record identification, the direction,
// the private mark, the date, time and duration, the pulses or charge. Plain functions over one
// record line and the layout row, shared by the readers.

#include "calc/import/exchangelayout.h"
#include "calc/import/recordline.h"
#include "common/datetime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace klv::calc {

// A fixed-position line is a call record when every identification pair whose position is above
// 0 holds: the line reaches the column and the character there equals the identification
// character (an empty one counts as a blank).
bool CheckRecordIdentFixed(const RecordLine& line, const ExchangeLayout& layout);

struct Direction {
    std::string out;  // the record kind, OUT
    bool incoming = false;
};
// As many characters at INCP as the longest incoming code, trimmed; incoming when that equals a
// code. When INCP is unusable: outgoing with `unusableOut` as its record kind.
Direction ReadDirection(const RecordLine& line, const ExchangeLayout& layout, const IncomingCodes& codes,
                        const std::string& unusableOut = "A");

// The text at OFFIP equals OFFIC exactly (an empty OFFIC marks nothing).
bool HasPrivateMark(const RecordLine& line, const ExchangeLayout& layout);
// OFFICIAL of a call: "M" when marked private, else "H" in call-type modes 1 and 2, else "I".
std::string OfficialLetter(bool privateMark, int hivTip);

// The character at V24P equals V24C.
bool IsDataCall(const RecordLine& line, const ExchangeLayout& layout);

// A fixed-position line of `length` characters (before any padding) that ends before a field a call needs: a two-digit
// part of the time or of the duration that the layout places across or beyond its end, or the
// called number (CALLIP for an incoming call, else CALLP) whose first column it does not reach.
// Such a line is a record cut short, a file that ended inside it, and no call; a number field
// it reaches may still end early, as records whose trailing blanks were cut do.
bool EndsBeforeCallFields(size_t length, const ExchangeLayout& layout, bool incoming);

// A line of `length` characters that ends inside a field the layout reads for the call (at or
// after its first column, before its last), or before its trunk or its direction column. A last
// line of a file without its line end that does so was cut by the file's end (a writer that
// writes a record in pieces, one piece in each file): its fields would read cut, a called number
// "0611" for "06112993", an incoming call as an outgoing one.
bool EndsInsideField(size_t length, const ExchangeLayout& layout, bool incoming);

// The trimmed text of a field; empty when its position is unusable.
std::string TrimmedField(const RecordLine& line, int position, int length);

// The called number of the generic readers: trimmed, its first `callDel` characters dropped,
// at most 16 characters.
std::string CutCalledNumber(std::string_view text, int callDel);

// "99" gives "1999"; a text below "99" (compared as text) the 2000s.
std::string CenturyYear(std::string_view twoDigits);
// A month written as a three-letter name: its place in "JANFEBMARAPRMAJJUNJULAUGSEPOCTNOVDEC"
// (without regard to case) div 3 + 1; a name not found gives 1.
int MonthFromName(std::string_view name);

// The texts of a call's date and time parts, as a reader found them.
struct MomentTexts {
    std::string year;  // four digits
    std::string month, day;
    std::string hour, minute, second;
    std::string durHours, durMinutes, durSeconds;
    char32_t ampm = 0;  // the 12-hour marker, 0 for none
};

struct CallMoment {
    Date date{1990, 1, 1};
    bool dateValid = false;  // the texts formed a date (else 1990-01-01)
    int64_t start = 0;
    int64_t duration = 0;
};

// Date, start and duration from the texts: the start from hour, minute and second, then the
// 12-hour marker ("P"/"u" add 12 hours unless the hour text is "12", "A"/"e" take them off when
// it is), the duration by the mode, and when the time is the end of the call (timeIsStart
// false) the duration is taken off the date and start together.
CallMoment BuildMoment(const MomentTexts& texts, char durationMode, bool timeIsStart);

// How a fixed-position reader reads the date and time parts.
struct MomentRules {
    std::string unusableYear;  // four digits: the year of an unusable YYP
    bool monthNames = false;   // HoTip: the month as a three-letter name
    bool blankAtDsep = false;  // a blank as the second character at DSEP counts as "0"
};
CallMoment ReadMoment(const RecordLine& line, const ExchangeLayout& layout, const MomentRules& rules);

// The value at IMPP: with ImpTip, metering pulses (at most five characters read as a number);
// otherwise the charge of the call, its first "," read as the decimal point.
struct CallValue {
    int64_t pulses = 0;
    double charge = 0;
    bool valid = true;       // false: the charge text is no number (the charge stays 0)
    std::string chargeText;  // the text read, for the message
};
CallValue ReadCallValue(const RecordLine& line, const ExchangeLayout& layout);

// A decimal number of a charge text: blanks around it, "." as the point; false when the text
// is no finite number.
bool ParseCharge(std::string_view text, double& value);

}  // namespace klv::calc
