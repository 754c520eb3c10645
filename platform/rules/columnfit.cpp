#include "platform/rules/columnfit.h"

#include "common/utf8text.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"

namespace klv {

int columnWidth(Database& db, std::string_view table, std::string_view column)
{
    const ColumnInfo* info = db.column(table, column);
    return info ? info->width : 0;
}

void requireFits(Database& db, std::string_view table, std::string_view column, std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Nothing fits every column: its width need not be looked up (an import checks many empty
    // fields of every line).
    if (text.empty())
        return;
    const int width = columnWidth(db, table, column);
    if (width > 0 && utf8Length(text) > static_cast<size_t>(width))
        throw Refused("@cTooLong", std::to_string(width) + ": " + std::string(text), std::string(column));
}

}  // namespace klv
