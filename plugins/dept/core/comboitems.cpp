/*
 * Reads (display text, code) pairs for combo boxes from group, site, trunk group and service
 * package tables. A missing table gives an empty list. indexOfCode then finds an entry by its
 * code.
 */
#include "plugins/dept/core/comboitems.h"

#include "platform/store/database.h"
#include "plugins/dept/core/deptsettings.h"

namespace klv::dept {

namespace {

// The first column is the display text and the second is the code.
std::vector<CodedItem> items(Database& db, const char* table, const std::string& sql)
{
    std::vector<CodedItem> out;
    if (!db.tableExists(table))
        return out;
    Statement st = db.prepare(sql);
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text()});
    return out;
}

}  // namespace

std::vector<CodedItem> groupItems(Database& site)
{
    return items(site, "csoport.dbf", R"(SELECT "Nev", "Kod" FROM "csoport.dbf" ORDER BY "Nev", rowid)");
}

std::vector<CodedItem> siteNodeItems(Database& shared)
{
    std::vector<CodedItem> out =
        items(shared, "sys.dbf", R"(SELECT "SysName", "Nod" FROM "sys.dbf" ORDER BY "SysName")");
    for (CodedItem& i : out)
        i.code = std::to_string(nodeNumber(i.code));
    return out;
}

std::vector<CodedItem> trunkGroupItems(Database& site)
{
    return items(site, "cogrp.db", R"(SELECT "name", "id" FROM "cogrp.db" ORDER BY "name", "id")");
}

std::vector<CodedItem> servicePackageItems(Database& shared)
{
    return items(shared, "szolg.db", R"(SELECT "SZ_NEV", "SZ_AZON" FROM "szolg.db" ORDER BY "SZ_NEV")");
}

// Searches from the end, so if a code appears twice the last entry's index is returned; -1 means
// the code is not present.
int indexOfCode(const std::vector<CodedItem>& items, const std::string& code)
{
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
        if (items[static_cast<size_t>(i)].code == code)
            return i;
    return -1;
}

}  // namespace klv::dept
