/*
 * Walks a list table row by row in rowid order and turns each shown column of the current row into
 * the text a writer puts out. The positions of DDATE, START and EXP are found once, and a negative
 * position marks a field the table lacks, which each test then checks. next must succeed before
 * any field is read, and it caches whether the row has a date. Names come from the source's name
 * tables, and numbers are formatted by the column's kind.
 */
#include "export/core/listcursor.h"

#include "common/displaytext.h"
#include "common/money.h"
#include "common/numtext.h"
#include "common/timetext.h"
#include "platform/store/database.h"

#include <charconv>
#include <cmath>

namespace klv::exporter {

namespace {

int findField(const Statement& st, const char* name) { return st.fieldIndex(name); }

}  // namespace

// Zero, including negative zero, gives "0". Otherwise to_chars writes the shortest text that reads
// back to the same value, so 12.5 gives "12.5".
std::string plainNumberText(double value)
{
    if (value == 0)
        return "0";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Only the decimal point is swapped, so "12.5" becomes "12,5" where the separator is a comma.
std::string storedNumberText(double value)
{
    std::string text = plainNumberText(value);
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator();
    return text;
}

ListCursor::ListCursor(ListSource& source, const ExportRequest& request)
    : request_(request),
      columns_(source.columns),
      names_(source.names),
      st_(source.db.prepare("SELECT * FROM " + quoteIdent(request.table) + " ORDER BY rowid"))
{
    dateIndex_ = findField(st_, "DDATE");
    startIndex_ = findField(st_, "START");
    expIndex_ = findField(st_, "EXP");
}

bool ListCursor::next()
{
    if (!st_.next())
        return false;
    ++row_;
    hasDate_ = dateIndex_ >= 0 && st_.field(dateIndex_).date().has_value();
    return true;
}

// A table without DDATE treats every row as a call; a table with it counts only rows whose date is
// set.
bool ListCursor::isCall() const { return dateIndex_ < 0 || hasDate_; }

// Rows whose EXP is anything but "1" are structure rows; a table without EXP has none.
bool ListCursor::isStructure() const { return expIndex_ >= 0 && st_.field(expIndex_).text() != "1"; }

bool ListCursor::negativeStart() const
{
    return startIndex_ >= 0 && !st_.field(startIndex_).isNull() && st_.field(startIndex_).real() < 0;
}

std::optional<double> ListCursor::number(const ExportColumn& c) const
{
    const Field f = st_.field(c.index);
    if (f.isNull())
        return std::nullopt;
    return f.real();
}

std::optional<Date> ListCursor::date(const ExportColumn& c) const { return st_.field(c.index).date(); }

std::string ListCursor::fieldText(const ExportColumn& c) const { return st_.field(c.index).text(); }

std::string ListCursor::text(const ExportColumn& c, bool portNumberAlone) const
{
    std::string value = fieldText(c);
    // Without the desktop switches, a PIN shows its name when names are asked for and found, and
    // its code otherwise. With the switches, an empty code stays empty and shown codes appear as
    // "[1234]" followed by any name. Without codes only the name shows, or nothing when no name is
    // found.
    if (c.field == "PIN") {
        const auto name = request_.pinNames ? names_.pinName(value) : std::nullopt;
        if (!request_.desktop)
            return name ? *name : value;
        // The desktop's switches: the code in brackets when codes show, the name after it.
        if (value.empty())
            return value;
        std::string shown = request_.desktop->pinCodes ? "[" + value + "]" : std::string();
        if (name)
            shown += (shown.empty() ? "" : " ") + *name;
        return shown;
    }
    if (c.field == "EXT") {
        // A found name gives "[105] name"; otherwise the bare extension is shown.
        if (request_.extNames)
            if (const auto name = names_.extensionName(value))
                return "[" + value + "] " + *name;
        return value;
    }
    if (c.field == "CO") {
        // With portNumberAlone only the number shows, otherwise "[code] number"; a code without a
        // number stays as it is.
        if (const auto number = names_.portNumber(value))
            return portNumberAlone ? *number : "[" + value + "] " + *number;
        return value;
    }
    if (c.field == "EXTCLASS") {
        // Cost-centre names replace codes only on call rows, so summary rows keep the code.
        if (isCall())
            if (const auto name = names_.costCentreName(value))
                return *name;
        return value;
    }
    if (c.field == "OFFICIAL" && request_.desktop && request_.words && hasDate_) {
        // "M" and "H" pick their own marks and any other value picks the third; a missing word
        // leaves the value as it is.
        const char* key = value == "M" ? "@cMag" : value == "H" ? "@cHiv" : "@cIsm";
        if (auto mark = request_.words->find(key, request_.language))
            return *mark;
    }
    return value;
}

std::string ListCursor::numberText(const ExportColumn& c, bool twoDecimals) const
{
    if (c.kind == ColumnKind::Date) {
        const auto d = date(c);
        return d ? DateToStr(*d) : std::string();
    }
    const auto v = number(c);
    if (!v)
        return {};
    switch (c.kind) {
    case ColumnKind::Time:
        // Negative seconds, such as a summary row's start of -1, give an empty text. Other values
        // are rounded first, so 3599.6 becomes 3600.
        return *v < 0 ? std::string() : SecToTimeStr(static_cast<int>(std::llround(*v)));
    case ColumnKind::Pulses:
        return std::to_string(std::llround(*v));
    default:
        // Two decimals come from formatFixed followed by the separator swap, as the HTML list
        // asks; otherwise the shortest form from storedNumberText is used.
        if (twoDecimals) {
            std::string text = formatFixed(*v, 2);
            for (char& ch : text)
                if (ch == '.')
                    ch = decimalSeparator();
            return text;
        }
        return storedNumberText(*v);
    }
}

}  // namespace klv::exporter
