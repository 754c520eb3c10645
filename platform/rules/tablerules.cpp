/*
 * Builds the text a ruled table refuses a row with, and reads such a text back out of a DbError.
 * tableRuleMessage writes it as words, detail, then ("table"."column") and [key]. tableRuleBreak
 * takes it apart from its end, and throwIfTableRule turns it into a Refused that names the column
 * and the value written there. A process-wide counter sums the rows that table checks report.
 */
#include "platform/rules/tablerules.h"

#include "common/utf8text.h"
#include "platform/rules/refusalwords.h"
#include "platform/text/ascii.h"

#include <atomic>
#include <cstdlib>

namespace klv {

namespace {

constexpr int kConstraintFailed = 19;  // SQLITE_CONSTRAINT: RAISE(ABORT) of a trigger

// Shared by every thread of the process; noteRowsBreakingRules only adds to it, so the total grows
// over the whole run.
std::atomic<int> rowsNoted{0};

}  // namespace

void noteRowsBreakingRules(int rows) { rowsNoted += rows; }
int rowsBreakingRulesNoted() { return rowsNoted; }

std::string tableRuleWords(std::string_view key)
{
    // A linear search of the word table; the first row with the key wins.
    for (const WordRow& row : refusalWordRows())
        if (row.key == key)
            return row.hu;
    return std::string(key);
}

std::string tableRuleMessage(std::string_view key, std::string_view table, std::string_view column,
                             std::string_view detail)
{
    // Example: "mellek.dbf" and "Mellek" give "mellek.dbf"."Mellek" between the brackets; with no
    // column only the quoted table name stands there.
    const std::string where =
        "\"" + std::string(table) + "\"" + (column.empty() ? "" : ".\"" + std::string(column) + "\"");
    return tableRuleWords(key) + std::string(detail) + " (" + where + ") [" + std::string(key) + "]";
}

std::optional<TableRuleBreak> tableRuleBreak(const DbError& error)
{
    // The connection reports extended result codes, so only the low byte is the primary code a
    // trigger's RAISE(ABORT) gives.
    if ((error.code() & 0xff) != kConstraintFailed)
        return std::nullopt;
    const std::string_view text = error.what();
    // ... ("table"."column") [@cKey]
    if (text.empty() || text.back() != ']')
        return std::nullopt;
    // Searched from the end, so words or a detail that hold " [@c" themselves do not mislead the
    // parse.
    const size_t open = text.rfind(" [@c");
    if (open == std::string_view::npos)
        return std::nullopt;
    // ... ("table") [@cKey] for a rule of several columns
    const std::string_view where = text.substr(0, open);
    // At least the ` ("` before the name and the `")` after it must fit, which is five characters.
    if (where.size() < 5 || where.substr(where.size() - 2) != "\")")
        return std::nullopt;
    const size_t start = where.rfind(" (\"");
    if (start == std::string_view::npos)
        return std::nullopt;
    // For ("mellek.dbf"."Mellek") this leaves mellek.dbf"."Mellek; the table is what stands before
    // the "." and the column what follows it, with no column when there is no ".".
    const std::string_view inside = where.substr(start + 3, where.size() - start - 5);  // table"."column or table
    const size_t dot = inside.find("\".\"");
    TableRuleBreak b;
    // From the '@' after " [" up to the closing ']': "[@cTooLong]" gives "@cTooLong".
    b.key = std::string(text.substr(open + 2, text.size() - open - 3));
    b.table = std::string(inside.substr(0, dot));
    if (dot != std::string_view::npos)
        b.column = std::string(inside.substr(dot + 3));
    const std::string words = tableRuleWords(b.key);
    // The detail is what lies between the rule's words and the bracketed names; it stays empty
    // when the words are not found there.
    if (const size_t at = where.substr(0, start).rfind(words); at != std::string_view::npos)
        b.detail = std::string(where.substr(at + words.size(), start - at - words.size()));
    return b;
}

namespace {

// The column of a write too long for it, where the table's refusal names the widths of all its
// columns ("Mellek 12, Nev 30"): the first value given that is longer than its column.
std::optional<Refused> tooLongValue(const TableRuleBreak& b, const ColumnValues& values)
{
    for (const auto& [column, value] : values) {
        // In the detail each name is followed by a space and its width, and a name after the first
        // is led by ", ". So "Nev " inside "XNev 30" is passed over.
        const std::string named = column + " ";
        for (size_t at = b.detail.find(named); at != std::string::npos; at = b.detail.find(named, at + 1)) {
            if (at > 0 && b.detail.compare(at - 2, 2, ", ") != 0)
                continue;
            // atoi reads the digits after the name; a width that does not read as a positive
            // number names no column.
            const int width = std::atoi(b.detail.c_str() + at + named.size());
            std::string_view stored = value;
            // Trailing blanks are left out of the length, so a value padded to its column is not
            // counted as too long. Example: width 30 with "Kovacs" padded by 40 blanks fits; a
            // name of 35 characters gives the detail "30: " followed by the name.
            while (!stored.empty() && stored.back() == ' ')
                stored.remove_suffix(1);
            if (width > 0 && utf8Length(stored) > static_cast<size_t>(width))
                return Refused(b.key, std::to_string(width) + ": " + std::string(stored), column);
        }
    }
    return std::nullopt;
}

}  // namespace

void throwIfTableRule(const DbError& error, const ColumnValues& values)
{
    const std::optional<TableRuleBreak> b = tableRuleBreak(error);
    if (!b)
        return;
    // Only a rule of several columns needs the values to find its column. When none of them is too
    // long, the refusal falls through to the general form with no field.
    if (b->column.empty() && b->key == "@cTooLong")
        if (const std::optional<Refused> r = tooLongValue(*b, values))
            throw *r;
    std::string detail;
    // The value of the named column, matched without regard to case; the last match in `values`
    // wins. A rule of several columns gets no value here.
    for (const auto& [column, value] : values)
        if (!b->column.empty() && equalsNoCase(column, b->column))
            detail = ": " + value;
    throw Refused(b->key, detail, b->column);
}

}  // namespace klv
