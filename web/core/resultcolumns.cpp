/*
 * Holds each detail column's name and its outgoing and incoming labels, and turns stored values
 * into the text a result row shows. displayText formats a field read back from the detail table.
 * shownBytes bounds the HTML bytes of the same value and is called, through buildDetail's
 * klv_shown, as rows are inserted. The two must change together: text longer than shownBytes
 * counts makes the page sizes taken from shownUpTo too small.
 */
#include "web/core/resultcolumns.h"

#include "common/displaytext.h"
#include "web/core/htmltext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace klv::web {

namespace {

struct ColumnInfo {
    const char* name;
    const char* outgoing;
    const char* incoming;
};

// Indexed by column number, in the same order and with the same names as the detail table's
// columns.
const ColumnInfo kColumns[kResultColumns] = {
    {"ExtName", "Mellék", "Mellék"},
    {"DDATE", "Dátum", "Dátum"},
    {"START", "Idő", "Idő"},
    {"DUR", "Tartam", "Tartam"},
    {"CALLED", "Hívott szám", "Hívó száma"},
    {"Line", "Vonal", "Vonal"},
    {"IMP", "Impulzus", "Impulzus"},
    {"TRF", "Átadás", "Átadás"},
    {"PinName", "Pin", "Pin"},
    {"Account", "Státusz", "Státusz"},
    {"AREA", "Terület", "Terület"},
    {"Type", "Típus", "Típus"},
    {"N_VAL", "Érték", "Csengetés"},
    {"DEPT", "Költséghely", "Költséghely"},
    {"OUT", "Irány", "Irány"},
    {"NOD", "NOD", "NOD"},
    {"DK", "Díjkörzet", "Díjkörzet"},
};

}  // namespace

// "%.10g" drops trailing zeros, so 2.50 gives "2.5" and 3.0 gives "3".
std::string numberText(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// column must lie in 0..kResultColumns-1, since it is not checked.
const char* columnName(int column) { return kColumns[column].name; }

const char* columnLabel(int column, int reportType)
{
    return reportType == 0 ? kColumns[column].outgoing : kColumns[column].incoming;
}

bool numericColumn(int column) { return column == 6 || column == 12; }

std::vector<int> columnOrder(const std::array<int, kResultColumns>& index)
{
    std::vector<int> order;
    for (int k = 0; k < kResultColumns; ++k)
        order.push_back(k);
    // A chosen position of -1 counts as 0. stable_sort keeps columns of one position in result
    // order.
    const auto position = [&](int k) { return std::clamp(index[static_cast<size_t>(k)], 0, kResultColumns - 1); };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return position(a) < position(b); });
    return order;
}

std::string timeOfDayText(int64_t seconds)
{
    // Negative seconds show as stars. 90000 seconds wrap to 3600 and give "01:00:00".
    if (seconds < 0)
        return "**:**:**";
    seconds %= 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

// Hours do not wrap: 3725 gives "   1:02:05".
std::string SecondsToHMS(int64_t seconds)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%4lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    return buf;
}

std::string displayText(const Field& field, int column, int reportType)
{
    switch (column) {
    // DDATE shows through DateToStr when the field reads as a date, and as its raw text otherwise.
    // Columns 2 and 3 (START and DUR) both show as a time of day.
    case 1:
        if (const auto d = field.date())
            return DateToStr(*d);
        return field.text();
    case 2:
    case 3:
        return field.isNull() ? "**:**:**" : timeOfDayText(field.integer());
    case 6:
        return field.isNull() ? "" : numberText(field.real());
    case 12:
        // For outgoing calls column 12 is money. NULL or a non-finite value shows the "-,--"
        // placeholder with the currency.
        if (reportType != 0)
            return field.isNull() ? "" : numberText(field.real());
        if (field.isNull() || !std::isfinite(field.real()))
            return "-,--" + currencyString();
        return moneyText(field.real());
    default:
        return field.text();
    }
}

namespace {

std::string storedText(const Value& value)
{
    // Text is taken as stored; any other kind goes through toString.
    if (const auto* t = std::get_if<std::string>(&value.storage()))
        return *t;
    return value.toString();
}

double storedReal(const Value& value)
{
    // Text is parsed with strtod; NULL and other kinds give 0.
    if (const auto* d = std::get_if<double>(&value.storage()))
        return *d;
    if (const auto* i = std::get_if<int64_t>(&value.storage()))
        return static_cast<double>(*i);
    if (const auto* t = std::get_if<std::string>(&value.storage()))
        return std::strtod(t->c_str(), nullptr);
    return 0;
}

}  // namespace

size_t shownBytes(const Value& value, int column, int reportType)
{
    switch (column) {
    case 1:
        // A date is counted as at least 10 bytes, whichever branch of displayText shows it.
        return std::max<size_t>(10, htmlFormBytes(storedText(value)));
    case 2:
    case 3:
        // "hh:nn:ss" and its star form are always 8 bytes.
        return 8;
    case 6:
        return value.isNull() ? 0 : numberText(storedReal(value)).size();
    case 12: {
        if (reportType != 0)
            return value.isNull() ? 0 : numberText(storedReal(value)).size();
        const double v = storedReal(value);
        if (value.isNull() || !std::isfinite(v))
            return htmlFormBytes("-,--" + currencyString());
        return htmlFormBytes(moneyText(v));
    }
    default:
        // A real number as a text is written with at most two bytes more (a ".0").
        return value.isNull()
            ? 0
            : htmlFormBytes(storedText(value)) + (std::holds_alternative<double>(value.storage()) ? 2 : 0);
    }
}

}  // namespace klv::web
