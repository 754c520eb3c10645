/*
 * Turns a list's filter conditions into a display filter text, or into an SQL WHERE clause with
 * named parameters. Column kinds decide both quoting and value parsing.
 */
#include "main/core/lists/recordfilter.h"

#include "common/textreplace.h"
#include "main/core/lists/listcolumns.h"
#include "platform/grid/columntext.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

namespace klv::lists {

namespace {

bool isSeconds(std::string_view field) { return equalsNoCase(field, "START") || equalsNoCase(field, "DUR"); }

// START and DUR are whole seconds, DDATE a date, N_VAL and IMP numbers, and every other column
// text.
ColumnKind kindOf(std::string_view field)
{
    if (equalsNoCase(field, "DDATE"))
        return ColumnKind::Date;
    if (isSeconds(field))
        return ColumnKind::Integer;
    if (equalsNoCase(field, "N_VAL") || equalsNoCase(field, "IMP"))
        return ColumnKind::Number;
    return ColumnKind::Text;
}

std::string trimmedRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}  // namespace

const char* filterOpText(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return "=";
    case FilterOp::NotEqual:
        return "<>";
    case FilterOp::Less:
        return "<";
    case FilterOp::Greater:
        return ">";
    }
    return "=";
}

std::string RecordFilter::text() const
{
    std::string out;
    for (const FilterCondition& c : conditions_) {
        if (!out.empty())
            out += " AND ";
        out += c.field + filterOpText(c.op);
        // Seconds go unquoted as typed; other values are quoted, so "O'Neil" becomes 'O''Neil'.
        out += isSeconds(c.field) ? c.value : "'" + ReplaceAllStr(c.value, "'", "''") + "'";
    }
    return out;
}

FilterSql RecordFilter::sql() const
{
    FilterSql out;
    int n = 0;
    for (const FilterCondition& c : conditions_) {
        // An unknown column throws before any SQL is built, so column names never come from user
        // text unchecked.
        if (listColumnIndex(c.field) < 0)
            throw std::invalid_argument("No such list column: " + c.field);
        const ColumnKind kind = kindOf(c.field);
        Value value;
        try {
            // Text values lose their trailing spaces; other kinds are parsed, and a parse failure
            // is thrown again naming the column and its value.
            value = kind == ColumnKind::Text ? Value(trimmedRight(c.value)) : textValue(c.value, kind);
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument(c.field + ": " + c.value);
        }
        // Parameters are named f0, f1 and so on in condition order.
        const std::string name = "f" + std::to_string(n++);
        if (!out.where.empty())
            out.where += " AND ";
        out.where += quoteIdent(asciiUppered(c.field)) + " " + filterOpText(c.op) + " :" + name;
        out.params.emplace_back(name, value);
    }
    return out;
}

}  // namespace klv::lists
