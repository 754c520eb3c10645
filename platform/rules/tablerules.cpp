#include "platform/rules/tablerules.h"

#include "platform/rules/refusalwords.h"
#include "platform/text/ascii.h"

namespace klv {

namespace {

constexpr int kConstraintFailed = 19;  // SQLITE_CONSTRAINT: RAISE(ABORT) of a trigger

}  // namespace

std::string tableRuleWords(std::string_view key)
{
    for (const WordRow& row : refusalWordRows())
        if (row.key == key)
            return row.hu;
    return std::string(key);
}

std::string tableRuleMessage(std::string_view key, std::string_view table, std::string_view column,
                             std::string_view detail)
{
    return tableRuleWords(key) + std::string(detail) + " (\"" + std::string(table) + "\".\"" + std::string(column)
        + "\") [" + std::string(key) + "]";
}

std::optional<TableRuleBreak> tableRuleBreak(const DbError& error)
{
    if ((error.code() & 0xff) != kConstraintFailed)
        return std::nullopt;
    const std::string_view text = error.what();
    // ... ("table"."column") [@cKey]
    if (text.empty() || text.back() != ']')
        return std::nullopt;
    const size_t open = text.rfind(" [@c");
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::string_view where = text.substr(0, open);
    if (where.size() < 7 || where.substr(where.size() - 2) != "\")")
        return std::nullopt;
    const size_t start = where.rfind(" (\"");
    const size_t dot = where.rfind("\".\"");
    if (start == std::string_view::npos || dot == std::string_view::npos || dot < start)
        return std::nullopt;
    TableRuleBreak b;
    b.key = std::string(text.substr(open + 2, text.size() - open - 3));
    b.table = std::string(where.substr(start + 3, dot - start - 3));
    b.column = std::string(where.substr(dot + 3, where.size() - dot - 5));
    return b;
}

void throwIfTableRule(const DbError& error, const ColumnValues& values)
{
    const std::optional<TableRuleBreak> b = tableRuleBreak(error);
    if (!b)
        return;
    std::string detail;
    for (const auto& [column, value] : values)
        if (equalsNoCase(column, b->column))
            detail = ": " + value;
    throw Refused(b->key, detail, b->column);
}

}  // namespace klv
