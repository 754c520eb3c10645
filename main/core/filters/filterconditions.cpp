/*
 * Turns the filter dialog's choice into a Condition built twice side by side: a readable text with
 * quoted literals, and a where clause in which every value is bound as a named parameter.
 * ConditionBuilder keeps the two strings in step and joins each part with AND. buildCondition adds
 * one part per section in a fixed order: unit lists, period, duration, tariff, value range, then
 * dropped call marks. Parameter names therefore follow that order. The helpers parse dotted dates,
 * time-edit texts and unit-list entry codes for the dialog.
 */
#include "main/core/filters/filterconditions.h"

#include "common/textreplace.h"
#include "common/timetext.h"
#include "main/core/lists/reportunits.h"
#include "platform/store/database.h"

#include <charconv>

namespace klv::filters {

namespace {

// A literal of the filter syntax: in single quotes, each quote inside doubled.
std::string quoted(std::string_view value) { return "'" + ReplaceAllStr(std::string(value), "'", "''") + "'"; }

std::string column(const char* name) { return quoteIdent(name); }

// Gathers the parts of a condition in both forms side by side.
class ConditionBuilder {
public:
    // A placeholder for a value, bound under a fresh name.
    std::string bind(Value value)
    {
        // Names come from the parameter count, so the first value is :c0 and the next :c1.
        // Parameters are only ever appended, so each name is unique within one condition.
        const std::string name = "c" + std::to_string(sql_.params.size());
        sql_.params.emplace_back(name, std::move(value));
        return ":" + name;
    }

    void add(const std::string& text, const std::string& sql)
    {
        // Only a second or later part gets the AND, and both forms get it together, so the text
        // and the where clause always hold the same parts.
        if (!text_.empty()) {
            text_ += " AND ";
            sql_.where += " AND ";
        }
        text_ += text;
        sql_.where += sql;
    }

    // (FIELD='a' OR FIELD='b') over a list of values; nothing for an empty list. The text shows
    // each value as shownAs gives it.
    void addAnyOf(const char* field, const std::vector<std::string>& values,
                  std::string (*shownAs)(std::string_view) = nullptr)
    {
        // An empty list adds no part at all, rather than an empty pair of brackets.
        if (values.empty())
            return;
        std::string text, sql;
        for (const std::string& v : values) {
            if (!text.empty()) {
                text += " OR ";
                sql += " OR ";
            }
            // For EXT with "12" and "34" as the first values bound, the text becomes (EXT='12' OR
            // EXT='34') and the statement compares the EXT column with :c0 OR :c1. The statement
            // always binds the raw value, so a masked PIN appears only in the text.
            text += std::string(field) + "=" + quoted(shownAs ? shownAs(v) : v);
            sql += column(field) + " = " + bind(Value(v));
        }
        add("(" + text + ")", "(" + sql + ")");
    }

    Condition finish() { return Condition{text_, sql_}; }

private:
    std::string text_;
    lists::FilterSql sql_;
};

Date requireDate(const std::string& text)
{
    const std::optional<Date> date = dottedDate(text);
    if (!date)
        throw std::invalid_argument("Not a date: " + text);
    return *date;
}

int partNumber(std::string_view part)
{
    int n = 0;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // The whole part must be a number: "1a", an empty part, or one out of int range gives 0 rather
    // than a partial value.
    return ec == std::errc() && ptr == part.data() + part.size() ? n : 0;
}

}  // namespace

std::optional<Date> dottedDate(std::string_view text)
{
    // Shape first: ten characters, dots at 4 and 7, digits elsewhere. Whether such a day exists is
    // left to Date::isValid.
    if (text.size() != 10 || text[4] != '.' || text[7] != '.')
        return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const Date date{partNumber(text.substr(0, 4)), partNumber(text.substr(5, 2)), partNumber(text.substr(8, 2))};
    return date.isValid() ? std::optional<Date>(date) : std::nullopt;
}

int timeEditSeconds(std::string_view text)
{
    int parts[3] = {0, 0, 0};
    // Reads at most three colon-separated parts; missing ones stay 0 and anything past the third
    // is ignored. "08:30" gives 8·3600 + 30·60 = 30600.
    for (int i = 0; i < 3 && !text.empty(); ++i) {
        const size_t colon = text.find(':');
        parts[i] = partNumber(text.substr(0, colon));
        text = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string entryCode(std::string_view entry)
{
    // "101  | Office" gives "101"; an entry without " |" is kept whole, minus trailing blanks.
    std::string code(entry.substr(0, entry.find(" |")));
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    return code;
}

Condition buildCondition(const FilterChoice& choice, bool pinMask)
{
    ConditionBuilder b;
    b.addAnyOf(choice.costCentres ? "EXTCLASS" : "EXT", choice.units);
    b.addAnyOf("CO", choice.trunks);
    // The text is written beside a saved list and shown in the list browser.
    b.addAnyOf("PIN", choice.pins, pinMask ? &lists::maskedPinCode : nullptr);
    b.addAnyOf("ACC", choice.accounts);
    b.addAnyOf("CALLED", choice.called);
    b.addAnyOf("TRF", choice.transfers);

    // All four texts are needed. The dialog defaults are non-empty, so a reset dialog still adds a
    // period. The text keeps the dotted dates while the statement binds their toIso form. A start
    // of 08:00 becomes START>=28800 on the first day; later days pass whole.
    if (!choice.startDate.empty() && !choice.startTime.empty() && !choice.endDate.empty() && !choice.endTime.empty()) {
        const Date from = requireDate(choice.startDate);
        const Date to = requireDate(choice.endDate);
        const int fromSec = timeEditSeconds(choice.startTime);
        const int toSec = timeEditSeconds(choice.endTime);
        const std::string fromText = quoted(choice.startDate);
        const std::string toText = quoted(choice.endDate);
        const std::string text = "(((DDATE=" + fromText + " AND START>=" + std::to_string(fromSec) + ") OR DDATE>"
            + fromText + ") AND ((DDATE=" + toText + " AND START<=" + std::to_string(toSec) + ") OR DDATE<" + toText
            + "))";
        const std::string d1 = b.bind(Value(from.toIso()));
        const std::string s1 = b.bind(Value(fromSec));
        const std::string d2 = b.bind(Value(to.toIso()));
        const std::string s2 = b.bind(Value(toSec));
        const std::string date = column("DDATE");
        const std::string start = column("START");
        const std::string sql = "(((" + date + " = " + d1 + " AND " + start + " >= " + s1 + ") OR " + date + " > " + d1
            + ") AND ((" + date + " = " + d2 + " AND " + start + " <= " + s2 + ") OR " + date + " < " + d2 + "))";
        b.add(text, sql);
    }

    if (!choice.minDuration.empty() && !choice.maxDuration.empty()) {
        const int lo = TimeStrToSec(choice.minDuration);
        const int hi = TimeStrToSec(choice.maxDuration);
        const std::string dur = column("DUR");
        b.add("(DUR>=" + std::to_string(lo) + " AND DUR<=" + std::to_string(hi) + ")",
              "(" + dur + " >= " + b.bind(Value(lo)) + " AND " + dur + " <= " + b.bind(Value(hi)) + ")");
    }

    if (!choice.tariffId.empty())
        b.add("(DK=" + quoted(choice.tariffId) + ")",
              "(" + column("DK") + " = " + b.bind(Value(choice.tariffId)) + ")");

    if (choice.valueEnabled) {
        const std::string val = column("N_VAL");
        b.add("(N_VAL>=" + std::to_string(choice.minValue) + " AND N_VAL<=" + std::to_string(choice.maxValue) + ")",
              "(" + val + " >= " + b.bind(Value(choice.minValue)) + " AND " + val
                  + " <= " + b.bind(Value(choice.maxValue)) + ")");
    }

    // A call without a mark is none of the three letters.
    const auto dropMark = [&](bool kept, const char* mark) {
        // Only an unticked mark adds a part, e.g. OFFICIAL<>'M' for private. IFNULL turns a
        // missing mark into '', so such a call still passes; a bare NULL <> 'M' would be NULL and
        // drop it.
        if (!kept)
            b.add(std::string("OFFICIAL<>'") + mark + "'",
                  "IFNULL(" + column("OFFICIAL") + ", '') <> " + b.bind(Value(mark)));
    };
    dropMark(choice.official, "H");
    dropMark(choice.privateCalls, "M");
    dropMark(choice.unknown, "I");
    return b.finish();
}

}  // namespace klv::filters
