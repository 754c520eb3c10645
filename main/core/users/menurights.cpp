/*
 * Keeps menu.db in step with the menu shape. The default rows come from the shape, and the rule
 * turns stored rows into enabled switches for one level. The table is read, rebuilt, synced by row
 * count or edited one cell at a time. Rows are matched to entries only by their order in the
 * table.
 */
#include "main/core/users/menurights.h"

#include "dbstru/layouts.h"
#include "platform/store/database.h"

namespace klv {

namespace {

bool isSeparator(const std::string& caption) { return caption == kMenuSeparator; }

// Level columns are named by their number, "1" to "10", so the name is quoted.
std::string levelColumn(int level) { return quoteIdent(std::to_string(level)); }

}  // namespace

int menuEntryCount(const MenuShape& shape) { return static_cast<int>(defaultMenuRows(shape).size()); }

std::vector<MenuRightRow> defaultMenuRows(const MenuShape& shape)
{
    std::vector<MenuRightRow> rows;
    MenuRightRow row;
    // Filled once; the same row is reused with only item and subItem changed, so every row allows
    // all levels.
    row.levels.fill(true);
    for (size_t i = 0; i < shape.mains.size(); ++i) {
        row.item = static_cast<int>(i);
        const auto& subs = shape.mains[i].subs;
        if (subs.empty()) {
            row.subItem = 0;
            rows.push_back(row);
            continue;
        }
        for (size_t s = 0; s < subs.size(); ++s) {
            if (isSeparator(subs[s]))
                continue;
            // s counts separators, so File's subs Calc, Recalc, Imp, Print, -, Exit give SubItem
            // 1, 2, 3, 4 and 6.
            row.subItem = static_cast<int>(s) + 1;
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<MenuSwitch> menuRightsRule(const MenuShape& shape, const std::vector<MenuRightRow>& rows, int level)
{
    std::vector<MenuSwitch> out;
    if (level < 1 || level > 10)
        return out;
    const int mains = static_cast<int>(shape.mains.size());
    for (const auto& row : rows) {
        if (row.item < 0 || row.item >= mains)
            continue;
        const bool v = row.levels[static_cast<size_t>(level - 1)];
        const int subs = static_cast<int>(shape.mains[static_cast<size_t>(row.item)].subs.size());
        // A SubItem of 0 or past the main item's sub count falls back to the main item's own
        // switch.
        if (row.subItem > 0 && subs >= row.subItem)
            out.push_back({row.item, row.subItem - 1, v});
        else
            out.push_back({row.item, -1, v});
    }
    return out;
}

std::string withoutAccelerator(std::string caption)
{
    // Only the first '&' goes: "&&Save" becomes "&Save".
    if (const size_t amp = caption.find('&'); amp != std::string::npos)
        caption.erase(amp, 1);
    return caption;
}

void createMenuTable(Database& db) { db.exec(layouts::createTableSql(kMenuTable, layouts::kMenuDb)); }

std::vector<MenuRightRow> readMenuRows(Database& db)
{
    std::vector<MenuRightRow> rows;
    Statement q = db.prepare(R"(SELECT * FROM "menu.db" ORDER BY rowid)");
    while (q.next()) {
        MenuRightRow row;
        row.item = static_cast<int>(q["Item"].integer(0));
        row.subItem = static_cast<int>(q["SubItem"].integer(0));
        for (int level = 1; level <= 10; ++level)
            row.levels[static_cast<size_t>(level - 1)] = q[std::to_string(level)].boolean();
        rows.push_back(row);
    }
    return rows;
}

void rebuildMenuTable(RightProof<rights::PasswSet>, Database& db, const MenuShape& shape)
{
    Transaction tx(db);
    db.emptyTable(kMenuTable);
    // Every level column gets the literal 1; only Item and SubItem are bound, so one prepared
    // statement serves every row.
    std::string sql = R"(INSERT INTO "menu.db" ("Item", "SubItem")";
    std::string values = "(:item, :sub";
    for (int level = 1; level <= 10; ++level) {
        sql += ", " + levelColumn(level);
        values += ", 1";
    }
    sql += ") VALUES " + values + ")";
    Statement insert = db.prepare(sql);
    for (const auto& row : defaultMenuRows(shape)) {
        insert.bind("item", row.item).bind("sub", row.subItem);
        insert.run();
    }
    tx.commit();
}

bool syncMenuTable(RightProof<rights::PasswSet> right, Database& db, const MenuShape& shape)
{
    // The count statement lives in its own block and is destroyed before a rebuild starts.
    int64_t rows = 0;
    {
        Statement count = db.prepare(R"(SELECT COUNT(*) AS N FROM "menu.db")");
        count.next();
        rows = count["N"].integer(0);
    }
    // Only the count is compared; a table with the right number of rows is kept whatever those
    // rows hold.
    if (rows == menuEntryCount(shape))
        return false;
    rebuildMenuTable(right, db, shape);
    return true;
}

void setMenuRight(RightProof<rights::PasswSet>, Database& db, int rowIndex, int level, bool allowed)
{
    if (level < 1 || level > 10)
        return;
    // The row is found by OFFSET in rowid order; a rowIndex past the end selects no rowid and
    // updates nothing.
    db.execute("UPDATE \"menu.db\" SET " + levelColumn(level)
                   + " = :v WHERE rowid = (SELECT rowid FROM \"menu.db\" ORDER BY rowid LIMIT 1 OFFSET :pos)",
               {{"v", allowed}, {"pos", rowIndex}});
}

}  // namespace klv
