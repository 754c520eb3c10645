/*
 * Converts between table-store values and the texts grids show and edit, by a ColumnKind that
 * columnKind derives from a declared type. valueText formats a value and falls back to the value's
 * own text when its stored type does not fit the kind. textValue reads a text back and throws
 * std::invalid_argument, worded by notAValueText, for a text that is no value of the kind. The
 * helpers keep one form both ways: '.' between date parts and as the decimal point.
 */
#include "platform/grid/columntext.h"

#include "common/datetime.h"
#include "platform/grid/refusaltexts.h"
#include "platform/text/ascii.h"
#include "platform/text/trim.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace klv {

namespace {

// Whole values below 1e15 in magnitude print as integers, so 3.0 gives "3" and -0.0 gives "0"; the
// bound keeps the cast within int64_t.
std::string numberText(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<int64_t>(v));
    char buf[64];
    // The shortest text that reads back as the same double.
    for (int precision = 6; precision <= 17; ++precision) {
        // Tries 6 to 17 significant digits and keeps the first that strtod reads back exactly: 0.1
        // stops at 6 with "0.1". A NaN never compares equal, so it runs to 17.
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

std::optional<double> parseNumber(std::string_view text)
{
    // Every ',' becomes '.', so "12,5" reads as 12.5, while "1,234.5" becomes "1.234.5" and is
    // refused.
    std::string s(text);
    for (char& c : s)
        if (c == ',')
            c = '.';
    if (s.empty())
        return std::nullopt;
    double v = 0;
    const char* begin = s.data();
    // std::from_chars takes a leading '-' but not '+', so one '+' is skipped; the empty check
    // above keeps this read in bounds.
    if (*begin == '+')
        ++begin;
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
    // The whole text must be one number; "inf" and "nan", which from_chars accepts, fail the
    // finiteness check.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<Date> parseDate(std::string_view s)
{
    // "yyyy.mm.dd", "yyyy-mm-dd", also with a closing "."
    if (!s.empty() && s.back() == '.')
        s.remove_suffix(1);
    // Ten characters with the same separator at 4 and 7, so a mixed "yyyy.mm-dd" is refused; the
    // digits are left to Date::fromIso.
    if (s.size() != 10 || (s[4] != '.' && s[4] != '-') || s[7] != s[4])
        return std::nullopt;
    std::string iso(s);
    iso[4] = iso[7] = '-';
    auto d = Date::fromIso(iso);
    return d && d->isValid() ? d : std::nullopt;
}

std::string dateText(const Date& d)
{
    std::string s = d.toIso();
    s[4] = s[7] = '.';
    return s;
}

std::invalid_argument notA(ColumnKind kind, std::string_view text)
{
    return std::invalid_argument(notAValueText(kind, text));
}

}  // namespace

ColumnKind columnKind(std::string_view declaredType)
{
    // Upper-cased once, so case is ignored. DATETIME starts with DATE and TIMESTAMP with TIME, so
    // they are tested first.
    const std::string t = asciiUppered(declaredType);
    if (t.starts_with("TIMESTAMP") || t.starts_with("DATETIME"))
        return ColumnKind::DateTime;
    if (t.starts_with("DATE"))
        return ColumnKind::Date;
    if (t.starts_with("TIME"))
        return ColumnKind::Time;
    if (t.starts_with("BOOL") || t.starts_with("LOGICAL"))
        return ColumnKind::Boolean;
    if (t.starts_with("INT") || t.starts_with("SMALLINT") || t.starts_with("BIGINT") || t.starts_with("AUTOINC"))
        return ColumnKind::Integer;
    if (t.starts_with("DECIMAL") || t.starts_with("NUMERIC")) {
        // DECIMAL(11) holds whole numbers, DECIMAL(20,4) decimals.
        return t.find(',') == std::string::npos ? ColumnKind::Integer : ColumnKind::Number;
    }
    if (t.starts_with("FLOAT") || t.starts_with("REAL") || t.starts_with("DOUBLE") || t.starts_with("MONEY")
        || t.starts_with("NUMBER"))
        return ColumnKind::Number;
    return ColumnKind::Text;
}

std::string valueText(const Value& value, ColumnKind kind)
{
    if (value.isNull())
        return {};
    const auto& v = value.storage();
    switch (kind) {
    case ColumnKind::Boolean:
        if (const auto* b = std::get_if<bool>(&v))
            return *b ? "True" : "False";
        if (const auto* i = std::get_if<int64_t>(&v))
            return *i != 0 ? "True" : "False";
        if (const auto* d = std::get_if<double>(&v))
            return *d != 0 ? "True" : "False";
        break;
    case ColumnKind::Integer:
    case ColumnKind::Number:
        if (const auto* i = std::get_if<int64_t>(&v))
            return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&v))
            return numberText(*d);
        break;
    case ColumnKind::Date:
        if (const auto* d = std::get_if<Date>(&v))
            return dateText(*d);
        if (const auto* s = std::get_if<std::string>(&v))
            if (auto d = DateTime::fromIso(*s))
                return dateText(d->date);
        break;
    case ColumnKind::Time:
        if (const auto* t = std::get_if<Time>(&v))
            return t->toIso();
        break;
    case ColumnKind::DateTime:
        if (const auto* dt = std::get_if<DateTime>(&v))
            return dateText(dt->date) + " " + dt->time.toIso();
        if (const auto* s = std::get_if<std::string>(&v))
            if (auto dt = DateTime::fromIso(*s))
                return dateText(dt->date) + " " + dt->time.toIso();
        break;
    case ColumnKind::Text:
        break;
    }
    // Values whose stored type does not fit the kind, and all values of Text columns, end here;
    // doubles still get numberText's short form.
    if (const auto* d = std::get_if<double>(&v))
        return numberText(*d);
    return value.toString();
}

Value textValue(std::string_view text, ColumnKind kind)
{
    // Text keeps its blanks; every other kind ignores blanks around the value. An empty result is
    // NULL either way.
    const std::string_view s = kind == ColumnKind::Text ? text : trimBlanks(text);
    if (s.empty())
        return Value();
    switch (kind) {
    case ColumnKind::Text:
        return Value(std::string(s));
    case ColumnKind::Integer: {
        const auto v = parseNumber(s);
        // "12,0" gives 12 while "12.5" is refused; the 9.2e18 bound keeps the cast within int64_t.
        if (!v || *v != std::floor(*v) || std::fabs(*v) > 9.2e18)
            throw notA(ColumnKind::Integer, s);
        return Value(static_cast<int64_t>(*v));
    }
    case ColumnKind::Number: {
        const auto v = parseNumber(s);
        if (!v)
            throw notA(ColumnKind::Number, s);
        return Value(*v);
    }
    case ColumnKind::Date:
        if (auto d = parseDate(s))
            return Value(*d);
        throw notA(ColumnKind::Date, s);
    case ColumnKind::Time:
        if (auto t = Time::fromIso(s))
            return Value(*t);
        throw notA(ColumnKind::Time, s);
    case ColumnKind::DateTime: {
        // The first ten characters must be a date. Exactly ten gives that date with a default
        // Time; otherwise a ' ' or 'T' must follow, and the trimmed rest must be a time.
        if (s.size() >= 10)
            if (auto d = parseDate(s.substr(0, 10))) {
                if (s.size() == 10)
                    return Value(DateTime{*d, Time{}});
                if (s[10] == ' ' || s[10] == 'T')
                    if (auto t = Time::fromIso(trimBlanks(s.substr(11))))
                        return Value(DateTime{*d, *t});
            }
        throw notA(ColumnKind::DateTime, s);
    }
    case ColumnKind::Boolean: {
        const std::string u = asciiUppered(s);
        if (u == "TRUE" || u == "T" || u == "1" || u == "IGEN" || u == "I" || u == "YES" || u == "Y")
            return Value(true);
        if (u == "FALSE" || u == "F" || u == "0" || u == "NEM" || u == "N" || u == "NO")
            return Value(false);
        throw notA(ColumnKind::Boolean, s);
    }
    }
    // Reached only by a kind value outside the enumerators, since every case returns or throws.
    return Value(std::string(s));
}

}  // namespace klv
