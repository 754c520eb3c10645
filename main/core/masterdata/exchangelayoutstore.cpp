/*
 * Stores exchange layouts as rows of KOZPONT.DB keyed by the Kozpont name, each with the fixed set
 * of columns that layoutColumns lists. Values travel as text in LayoutValues: load turns each
 * stored field into text with columnText, and insert and save turn text back into typed values
 * with columnValue, so text from load can be saved unchanged. Sites in SYS.DBF name their layout
 * in TIPUS; rename keeps them in step, and remove checks them through sitesUsing.
 */
#include "main/core/masterdata/exchangelayoutstore.h"

#include "platform/rules/namerules.h"

#include "platform/store/database.h"

#include <stdexcept>

namespace klv {

const std::vector<LayoutColumn>& layoutColumns()
{
    using K = LayoutColumnKind;
    // Built once, on the first call; the list's order is the order insert writes the columns in,
    // and each kind decides how a value is read and written.
    static const std::vector<LayoutColumn> columns = {
        {"Start", K::Switch},  {"Dur", K::DurationMode}, {"Mellnev", K::Switch}, {"Incom", K::Text},
        {"EXTP", K::Number},   {"EXTL", K::Number},      {"COP", K::Number},     {"COL", K::Number},
        {"CALLP", K::Number},  {"CALLL", K::Number},     {"YYP", K::Number},     {"MOP", K::Number},
        {"DAP", K::Number},    {"HOP", K::Number},       {"MIP", K::Number},     {"SEP", K::Number},
        {"AMPMP", K::Number},  {"DHOP", K::Number},      {"DMIP", K::Number},    {"DSEP", K::Number},
        {"IMPP", K::Number},   {"IMPL", K::Number},      {"PINP", K::Number},    {"PINL", K::Number},
        {"ACCP", K::Number},   {"ACCL", K::Number},      {"TRFP", K::Number},    {"TRFL", K::Number},
        {"INCP", K::Number},   {"V24P", K::Number},      {"V24C", K::Text},      {"IDP1", K::Number},
        {"IDC1", K::Text},     {"IDP2", K::Number},      {"IDC2", K::Text},      {"IDP3", K::Number},
        {"IDC3", K::Text},     {"NODP", K::Number},      {"NODL", K::Number},    {"NevP", K::Number},
        {"NevL", K::Number},   {"CALLIP", K::Number},    {"CALLIL", K::Number},  {"HoTip", K::Switch},
        {"ImpTip", K::Switch}, {"CALLDEL", K::Number},   {"OFFIP", K::Number},   {"OFFIC", K::Text},
        {"OFFCH", K::Switch},  {"EXTIP", K::Number},     {"KTGHP", K::Number},   {"KTGHL", K::Number},
        {"CSV", K::Switch},    {"CSEP", K::Text},        {"RINGM", K::Number},   {"RINGS", K::Number},
    };
    return columns;
}

std::optional<int> layoutNumber(const std::string& text)
{
    // Takes an optional minus and at most six characters of digits within the 16-bit signed range:
    // "-32768" passes, while "40000", "+5" and "-" fail; the length limit keeps stoi far from
    // overflow.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const int v = std::stoi(text);
    if (v < -32768 || v > 32767)
        return std::nullopt;
    return v;
}

LayoutValues emptyLayoutValues()
{
    LayoutValues v;
    for (const LayoutColumn& c : layoutColumns())
        v[c.column] = c.kind == LayoutColumnKind::Number || c.kind == LayoutColumnKind::Switch
                || c.kind == LayoutColumnKind::DurationMode
            ? "0"
            : "";
    return v;
}

namespace {

Value columnValue(const LayoutColumn& c, const LayoutValues& values)
{
    const auto it = values.find(c.column);
    // A missing key reads as empty text, which a Number column refuses with invalid_argument
    // naming the text and the column.
    const std::string text = it == values.end() ? std::string() : it->second;
    switch (c.kind) {
    case LayoutColumnKind::Number:
        if (auto n = layoutNumber(text))
            return Value(*n);
        throw std::invalid_argument("'" + text + "' is not a valid integer value (" + c.column + ")");
    case LayoutColumnKind::Switch:
        // Only "1" is true; any other text, "" included, stores false.
        return Value(text == "1");
    case LayoutColumnKind::DurationMode:
    case LayoutColumnKind::Text:
        return Value(text);
    }
    return Value(text);
}

std::string columnText(const LayoutColumn& c, const Field& f)
{
    switch (c.kind) {
    case LayoutColumnKind::Number:
        return std::to_string(f.integer(0));
    case LayoutColumnKind::Switch:
        return f.boolean() ? "1" : "0";
    case LayoutColumnKind::DurationMode: {
        // A mode that is no number shows the first one.
        const std::string t = f.text();
        // Only a single digit from 0 to 3 is kept: "2" stays, while "5", "12" and "" show "0".
        return t.size() == 1 && t[0] >= '0' && t[0] <= '3' ? t : "0";
    }
    case LayoutColumnKind::Text:
        return f.text();
    }
    return f.text();
}

}  // namespace

std::vector<std::string> ExchangeLayoutStore::names() const
{
    Database db(folder_);
    std::vector<std::string> out;
    // Rows with a NULL name are left out, and the names come sorted.
    Statement st = db.prepare(R"(SELECT "Kozpont" FROM "KOZPONT.DB" WHERE "Kozpont" IS NOT NULL ORDER BY "Kozpont")");
    while (st.next())
        out.push_back(st.field(0).text());
    return out;
}

std::optional<LayoutValues> ExchangeLayoutStore::load(const std::string& name) const
{
    Database db(folder_);
    // Where a name repeats, only the first row the store returns is read.
    Statement st = db.prepare(R"(SELECT * FROM "KOZPONT.DB" WHERE "Kozpont" = :name LIMIT 1)");
    st.bind("name", name);
    if (!st.next())
        return std::nullopt;
    LayoutValues v;
    for (const LayoutColumn& c : layoutColumns())
        v[c.column] = columnText(c, st[c.column]);
    return v;
}

void ExchangeLayoutStore::insert(RightProof<rights::Sites>, const std::string& name, const LayoutValues& values)
{
    // A layout is chosen by its name: one that holds a control character or a line break would
    // look like another.
    requireNameForm(name);
    // Kozpont comes first, then each listed column with a parameter of its own name; columnValue
    // can throw here before the database is opened, so a bad number writes nothing.
    std::string cols = "\"Kozpont\"", params = ":Kozpont";
    Params p{{"Kozpont", name}};
    for (const LayoutColumn& c : layoutColumns()) {
        cols += ", " + quoteIdent(c.column);
        params += std::string(", :") + c.column;
        p.emplace_back(c.column, columnValue(c, values));
    }
    Database db(folder_);
    db.execute(R"(INSERT INTO "KOZPONT.DB" ()" + cols + ") VALUES (" + params + ")", p);
}

void ExchangeLayoutStore::rename(RightProof<rights::Sites>, const std::string& name, const std::string& newName)
{
    requireNameForm(newName);
    // The sites of that exchange type follow the new name, or they would name a layout that no
    // longer exists.
    Database db(folder_);
    Transaction tx(db);
    // Both updates share one transaction, so a layout and its sites change together; a folder
    // without SYS.DBF only renames the layout.
    db.execute(R"(UPDATE "KOZPONT.DB" SET "Kozpont" = :new WHERE "Kozpont" = :name)",
               {{"new", newName}, {"name", name}});
    if (db.tableExists("SYS.DBF"))
        db.execute(R"(UPDATE "SYS.DBF" SET "TIPUS" = :new WHERE "TIPUS" = :name)", {{"new", newName}, {"name", name}});
    tx.commit();
}

void ExchangeLayoutStore::save(RightProof<rights::Sites>, const std::string& name, const LayoutValues& values)
{
    std::string sets;
    Params p;
    for (const LayoutColumn& c : layoutColumns()) {
        sets += (sets.empty() ? "" : ", ") + quoteIdent(c.column) + " = :" + c.column;
        p.emplace_back(c.column, columnValue(c, values));
    }
    // The name's parameter is klv_name so it does not clash with the parameter of any layout
    // column.
    p.emplace_back("klv_name", name);
    Database db(folder_);
    // Every listed column is overwritten; a name with no row changes nothing.
    db.execute(R"(UPDATE "KOZPONT.DB" SET )" + sets + R"( WHERE "Kozpont" = :klv_name)", p);
}

void ExchangeLayoutStore::remove(RightProof<rights::Sites>, const std::string& name)
{
    Database db(folder_);
    Transaction tx(db);
    // The check reads through this connection inside the transaction, so the delete acts on the
    // state that was checked.
    if (!sitesUsing(db, name).empty())
        throw LayoutInUse(name);
    db.execute(R"(DELETE FROM "KOZPONT.DB" WHERE "Kozpont" = :name)", {{"name", name}});
    tx.commit();
}

std::vector<std::string> ExchangeLayoutStore::sitesUsing(const std::string& name) const
{
    Database db(folder_);
    return sitesUsing(db, name);
}

std::vector<std::string> ExchangeLayoutStore::sitesUsing(Database& db, const std::string& name)
{
    std::vector<std::string> sites;
    // Without SYS.DBF no site can use a layout, so the list comes back empty.
    if (!db.tableExists("SYS.DBF"))
        return sites;
    Statement st = db.prepare(R"(SELECT "SysName" FROM "SYS.DBF" WHERE "TIPUS" = :name ORDER BY "SysName")");
    st.bind("name", name);
    while (st.next())
        sites.push_back(st.field(0).text());
    return sites;
}

}  // namespace klv
