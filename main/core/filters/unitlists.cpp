/*
 * Builds the filter dialog's unit lists. unitEntries picks a table and its code and name columns
 * by UnitTable, reads every row as "code | name" and sorts them all as text. pinEntryText splits
 * such an entry back apart for the PIN lists.
 */
#include "main/core/filters/unitlists.h"

#include "main/core/filters/filterconditions.h"
#include "main/core/lists/reportunits.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::filters {

std::vector<std::string> unitEntries(Database& site, UnitTable table)
{
    struct Source {
        const char* table;
        const char* code;
        const char* name;
    };
    static constexpr Source kSources[] = {
        {"mellek.dbf", "Mellek", "Nev"}, {"Csoport.dbf", "Kod", "Nev"}, {"pabx4.dbf", "Port", "Telszam"},
        {"pinkod.dbf", "Kod", "Nev"},    {"account.dbf", "Kod", "Nev"},
    };
    // kSources follows the order of UnitTable, so a new kind needs its row at the same index.
    const Source& s = kSources[static_cast<int>(table)];
    std::vector<std::string> out;
    if (!site.tableExists(s.table))
        return out;
    Statement q =
        site.prepare("SELECT " + quoteIdent(s.code) + ", " + quoteIdent(s.name) + " FROM " + quoteIdent(s.table));
    while (q.next())
        out.push_back(q.field(0).text() + " | " + q.field(1).text());
    std::sort(out.begin(), out.end());
    return out;
}

PinEntryText pinEntryText(std::string_view entry, bool mask)
{
    // The code without the blank that parts it from the bar.
    const std::string code = entryCode(entry);
    const size_t bar = entry.find(" | ");
    PinEntryText t;
    t.code = "[" + (mask ? lists::maskedPinCode(code) : code) + "]";
    // The name starts after " | "; an entry without one has an empty name.
    t.name = bar == std::string_view::npos ? std::string() : std::string(entry.substr(bar + 3));
    return t;
}

}  // namespace klv::filters
