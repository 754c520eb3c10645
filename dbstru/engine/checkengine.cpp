/*
 * Checks one table from its TableDef. checkTable either creates a missing table (createTable:
 * table with key, indexes, seed rows and rules in one transaction) or hands it to updateTable.
 * updateTable first asks anythingDue, which only reads, and opens a transaction only when
 * something is due; inside it come name keys, due upgrade steps, NULL fills, custom upkeep,
 * indexes, the key rebuild and the rules, in that order. CheckContext carries the database, table
 * and arguments to every predicate and callback of the definition.
 */
#include "dbstru/engine/checkengine.h"

#include "dbstru/engine/rebuild.h"
#include "dbstru/engine/tablerules.h"
#include "platform/text/ascii.h"

namespace klv::dbstru {

// Name and type of each layout column, in the same order.
std::vector<ColumnDef> columnDefs(std::span<const layouts::Column> columns)
{
    std::vector<ColumnDef> out;
    out.reserve(columns.size());
    for (const auto& c : columns)
        out.push_back({c.name, c.type});
    return out;
}

std::string CheckContext::quotedTable() const { return quoteIdent(table); }

// Each "{T}" is replaced left to right; text without one is copied unchanged.
std::string withTable(std::string_view sql, const std::string& table)
{
    std::string out;
    const std::string quoted = quoteIdent(table);
    size_t pos = 0;
    while (true) {
        const size_t at = sql.find("{T}", pos);
        // When no further "{T}" is found the whole remaining tail is appended.
        out.append(sql.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
        if (at == std::string_view::npos)
            break;
        out += quoted;
        // Searching resumes after the three characters of "{T}", so the inserted name is never
        // searched.
        pos = at + 3;
    }
    return out;
}

namespace {

// Same columns in the same order, names compared without case.
bool sameColumns(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!equalsNoCase(a[i], b[i]))
            return false;
    return true;
}

// A step's own due function wins; otherwise its column's presence must equal whenPresent, so with
// whenPresent false the step is due while the column is missing.
bool stepDue(CheckContext& ctx, const UpgradeStep& step)
{
    if (step.due)
        return step.due(ctx);
    return ctx.db.hasColumn(ctx.table, step.column) == step.whenPresent;
}

// Columns are added before the SQL and the run callback, which may use them, and dropped only
// after both; the presence checks skip adds and drops already in place.
void runStep(CheckContext& ctx, const UpgradeStep& step)
{
    const std::string t = ctx.quotedTable();
    for (const auto& c : step.add)
        if (!ctx.db.hasColumn(ctx.table, c.name))
            ctx.db.exec("ALTER TABLE " + t + " ADD COLUMN " + quoteIdent(c.name) + " " + c.type);
    for (const auto& s : step.sql)
        ctx.db.exec(withTable(s, ctx.table));
    if (step.run)
        step.run(ctx);
    for (const auto& d : step.drop)
        if (ctx.db.hasColumn(ctx.table, d))
            ctx.db.exec("ALTER TABLE " + t + " DROP COLUMN " + quoteIdent(d));
}

bool hasNulls(CheckContext& ctx, const std::string& column)
{
    if (!ctx.db.hasColumn(ctx.table, column))
        return true;  // the fill below then reports the missing column
    // LIMIT 1 stops at the first NULL found.
    Statement st =
        ctx.db.prepare("SELECT 1 FROM " + ctx.quotedTable() + " WHERE " + quoteIdent(column) + " IS NULL LIMIT 1");
    return st.next();
}

bool indexDue(CheckContext& ctx, const TableDef& def)
{
    // With indexesOnExisting false an existing table never gets indexes from this check.
    if (!def.indexesOnExisting || def.indexes.empty())
        return false;
    const auto present = ctx.db.indexes(ctx.table);
    for (const auto& want : def.indexes) {
        bool ok = false;
        // An index counts only when both name and columns match; one of the same name on other
        // columns leaves the table due.
        for (const auto& have : present)
            if (equalsNoCase(have.name, want.name) && sameColumns(have.columns, want.columns))
                ok = true;
        if (!ok)
            return true;
    }
    return false;
}

bool keyMissing(CheckContext& ctx, const TableDef& def)
{
    // Any primary key column counts, whether or not it matches def.key.
    if (def.key.empty())
        return false;
    for (const auto& c : ctx.db.columns(ctx.table))
        if (c.primaryKey)
            return false;
    return true;
}

// Asks the same things updateTable then does, in its order, returning at the first one due;
// nothing here writes.
bool anythingDue(CheckContext& ctx, const TableDef& def)
{
    for (const auto& step : def.upgrades)
        if (stepDue(ctx, step))
            return true;
    for (const auto& fill : def.upkeep)
        if (hasNulls(ctx, fill.column))
            return true;
    for (const auto& u : def.customUpkeep)
        if (u.due(ctx))
            return true;
    return indexDue(ctx, def) || keyMissing(ctx, def) || rulesDue(ctx.db, ctx.table, def);
}

void createIndexes(CheckContext& ctx, const TableDef& def)
{
    const auto present = ctx.db.indexes(ctx.table);
    for (const auto& want : def.indexes) {
        bool ok = false;
        for (const auto& have : present)
            if (equalsNoCase(have.name, want.name) && sameColumns(have.columns, want.columns))
                ok = true;
        if (!ok)
            ctx.db.createIndex(ctx.table, want.name, want.columns);  // replaces one of the same name
    }
}

// Each seed row becomes one INSERT whose parameters :p0, :p1, … are bound by position 1, 2, …,
// since SQLite numbers them in order of appearance; a row of Kod and Nev gives ("Kod", "Nev") and
// (:p0, :p1).
void insertSeed(CheckContext& ctx, const TableDef& def)
{
    if (!def.seed)
        return;
    for (const SeedRow& row : def.seed(ctx)) {
        std::string cols, params;
        for (size_t i = 0; i < row.size(); ++i) {
            cols += (i ? ", " : "") + quoteIdent(row[i].first);
            params += (i ? ", :p" : ":p") + std::to_string(i);
        }
        Statement st = ctx.db.prepare("INSERT INTO " + ctx.quotedTable() + " (" + cols + ") VALUES (" + params + ")");
        for (size_t i = 0; i < row.size(); ++i)
            st.bind(static_cast<int>(i) + 1, row[i].second);
        st.run();
    }
}

// Shared by createTable and recreateTable, which hold the transaction around it.
void createInTransaction(Database& db, const std::string& table, const TableDef& def, const CheckArgs& args)
{
    CheckContext ctx{db, table, args};
    // The key is part of the CREATE, so a new table never needs the rebuild that updateTable may
    // run.
    db.exec(layouts::createTableSql(table, def.columns, def.key));
    createIndexes(ctx, def);
    insertSeed(ctx, def);
    // The seed rows are the table's first: nothing to name.
    keepRules(db, table, def);
}

}  // namespace

void createTable(Database& db, const std::string& table, const TableDef& def, const CheckArgs& args)
{
    // Every step runs before the commit, so an error thrown by any of them skips it.
    Transaction tx(db);
    createInTransaction(db, table, def, args);
    tx.commit();
}

void recreateTable(Database& db, const std::string& table, const TableDef& def, const CheckArgs& args)
{
    Transaction tx(db);
    // The table's rules go before the table itself.
    dropRulesOf(db, table);
    db.dropTable(table);
    createInTransaction(db, table, def, args);
    tx.commit();
}

std::vector<std::string> updateTable(Database& db, const std::string& table, const TableDef& def, const CheckArgs& args)
{
    CheckContext ctx{db, table, args};
    if (!anythingDue(ctx, def))
        return {};
    Transaction tx(db);
    keepNameKeys(db, table, def);
    for (const auto& step : def.upgrades)
        if (stepDue(ctx, step))
            runStep(ctx, step);
    // Every fill runs once something is due; an UPDATE finding no NULL rows changes nothing.
    for (const auto& fill : def.upkeep) {
        Statement st = db.prepare("UPDATE " + ctx.quotedTable() + " SET " + quoteIdent(fill.column) + " = :v WHERE "
                                  + quoteIdent(fill.column) + " IS NULL");
        st.bind("v", fill.value);
        st.run();
    }
    // Asked again inside the transaction, since the steps before may have changed the answer.
    for (const auto& u : def.customUpkeep)
        if (u.due(ctx))
            u.run(ctx);
    if (def.indexesOnExisting)
        createIndexes(ctx, def);
    // Asked after the upgrade steps, which can change the columns; the table is rebuilt with its
    // columns as they now are and the defined key.
    if (keyMissing(ctx, def))
        rebuildTable(db, table, currentColumns(db, table), def.key);
    // Last, so that the upgrade's own writes are not asked; what they left is named.
    std::vector<std::string> breaking = keepRules(db, table, def);
    tx.commit();
    return breaking;
}

std::vector<std::string> checkTable(Database& db, const std::string& table, const TableDef& def, const CheckArgs& args)
{
    if (db.tableExists(table)) {
        // Rules made again name what breaks them; else the rows an outside tool let in past them
        // that pricing meets: a code's second current version.
        std::vector<std::string> breaking = updateTable(db, table, def, args);
        return breaking.empty() ? doubledCurrentVersions(db, table, def) : breaking;
    }
    // A table just created has no rows that break its rules.
    createTable(db, table, def, args);
    return {};
}

}  // namespace klv::dbstru
