/*
 * Builds the raw inputs that the import tests share and runs one text reader from end to end.
 * place and fixedCallLine compose raw records column by column, and layout rewrites the kozpont.db
 * row of one exchange type. read loads the site settings and that layout, creates a new work table
 * in the site folder and runs the reader into it through a ReaderContext. It then commits,
 * collects the counts, names and PIN state, reads the rows back with tableRows and drops the
 * table. The constructor turns the inherited collection folder into the route root and sets the
 * site's collection folder beneath it.
 */
#include "calc/tests/importfixture.h"

#include "calc/calcsettings.h"
#include "calc/import/exchangelayout.h"
#include "calc/import/pinstate.h"
#include "calc/import/worktable.h"
#include "common/utf8text.h"
#include "dbstru/klvdbstru.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"

#include <sstream>

namespace calctest {

// Writes each text at its 1-based column and pads the line with blanks as needed; where fields
// overlap, a later one overwrites an earlier one. For example {{1,"C"},{4,"AB"}} gives "C  AB".
std::string place(std::initializer_list<std::pair<int, std::string>> fields)
{
    // The columns of a raw record are its bytes.
    std::string line;
    for (const auto& [column, text] : fields) {
        // Column 1 is index 0.
        const size_t at = static_cast<size_t>(column) - 1;
        if (line.size() < at + text.size())
            line.resize(at + text.size(), ' ');
        line.replace(at, text.size(), text);
    }
    return line;
}

std::string fixedCallLine(const std::string& ext, const std::string& called, const std::string& day,
                          const std::string& name, const std::string& dir, const std::string& time)
{
    // The positions match kFixedLayout. "2403"+day at 7 fills the year, month and day at 7, 9 and
    // 11. The time goes at 14. "000100" at 21 is 0 h 1 min 0 s. dir goes at 47 (INCP), name at 49
    // (NevP) and "KK1" at 66 (KTGHP, length 3).
    return place({{1, "C"},
                  {2, ext},
                  {7, "2403" + day},
                  {14, time},
                  {21, "000100"},
                  {28, called},
                  {45, "1"},
                  {47, dir},
                  {49, name},
                  {66, "KK1"}});
}

// Keys ending in P give 1-based start columns and keys ending in L give lengths; for example CALLP
// 28 with CALLL 16 reads the called number from columns 28 to 43.
const std::map<std::string, klv::Value> kFixedLayout{
    {"IDP1", 1},   {"IDC1", "C"}, {"EXTP", 2},       {"EXTL", 4},      {"YYP", 7},     {"MOP", 9},   {"DAP", 11},
    {"HOP", 14},   {"MIP", 16},   {"SEP", 18},       {"DHOP", 21},     {"DMIP", 23},   {"DSEP", 25}, {"CALLP", 28},
    {"CALLL", 16}, {"COP", 45},   {"COL", 1},        {"INCP", 47},     {"Incom", "I"}, {"NevP", 49}, {"NevL", 16},
    {"KTGHP", 66}, {"KTGHL", 3},  {"Mellnev", true}, {"ImpTip", true}, {"Start", true}};

ImportFixture::ImportFixture()
{
    route = collection;
    collection = temp.sub("coll/site1");
    siteField("ROUTE", route);
}

// Deletes any earlier row for the type first, so that the insert leaves exactly one row. The
// INSERT names every column of kozpont.db except Kozpont, which is put first.
void ImportFixture::layout(const std::string& type, const std::map<std::string, klv::Value>& columns)
{
    exec(shared, "DELETE FROM \"kozpont.db\" WHERE Kozpont = :t", {{"t", type}});
    std::string names = "Kozpont", values = ":Kozpont";
    klv::Params params{{"Kozpont", type}};
    klv::Database db(shared);
    for (const klv::ColumnInfo& c : db.columns("kozpont.db")) {
        if (c.name == "Kozpont")
            continue;
        const auto it = columns.find(c.name);
        // Uses the given value if there is one. Otherwise a column whose declared type starts with
        // CHAR gets NULL, and any other column gets 0.
        klv::Value v = it != columns.end()         ? it->second
            : c.declaredType.rfind("CHAR", 0) == 0 ? klv::Value()
                                                   : klv::Value(0);
        names += ", " + klv::quoteIdent(c.name);
        values += ", :" + c.name;
        params.emplace_back(c.name, v);
    }
    // A key in columns that names no column of kozpont.db fails the test; without this check it
    // would be dropped silently.
    for (const auto& [name, value] : columns)
        EXPECT_TRUE(db.hasColumn("kozpont.db", name)) << name;
    db.execute("INSERT INTO \"kozpont.db\" (" + names + ") VALUES (" + values + ")", params);
}

ReadResult ImportFixture::read(const std::string& type, const TextReader& reader, const std::string& input,
                               const std::vector<std::string>& pins)
{
    // The type is written to the site before the settings are read, so the settings see it.
    siteType(type);
    const klv::calc::CalcSettings s = settings();
    klv::calc::ExchangeLayout l;
    {
        klv::Database db(shared);
        l = klv::calc::readExchangeLayout(db, type);
    }
    // The counter is static, so each read in the process gets a new name (work_1.dbf, work_2.dbf,
    // and so on) and never meets a table left by an earlier read.
    static int tables = 0;
    const std::string table = "work_" + std::to_string(++tables) + ".dbf";
    CHKDB_MUNKA(site.c_str(), table.c_str(), true);
    ReadResult r;
    {
        klv::Database db(site);
        klv::calc::WorkTableWriter work(db, table);
        klv::calc::CalcProgress progress(true, false);
        klv::calc::PinStateList pinList;
        for (const std::string& p : pins) {
            // Each pin text is split at its first '|' into the pin and its state.
            const size_t bar = p.find('|');
            pinList.setPin(p.substr(0, bar), p.substr(bar + 1));
        }
        klv::calc::ReaderContext ctx(l, {type, s.site.nod, s.site.pinFigyel, s.hivTip, s.language}, work, progress,
                                     pinList);
        std::istringstream in(input);
        StringSink errors;
        reader(ctx, in, input.size(), errors);
        // The commit happens before the scope closes; tableRows then reads the table through a
        // separate connection.
        work.commit();
        r.errors = errors.bytes;
        r.outgoing = ctx.outgoing;
        r.incoming = ctx.incoming;
        r.names = ctx.names.entries();
        r.pins = pinList.lines();
    }
    // Rows are read after the writer's connection has closed, and the table is dropped afterwards
    // so the site folder keeps no work tables.
    r.rows = tableRows(site, table);
    exec(site, "DROP TABLE " + klv::quoteIdent(table));
    return r;
}

std::vector<Row> ImportFixture::tableRows(const std::string& folder, const std::string& table)
{
    klv::Database db(folder);
    std::vector<Row> out;
    // ORDER BY rowid returns the rows in the order they were written.
    klv::Statement st = db.prepare("SELECT * FROM " + klv::quoteIdent(table) + " ORDER BY rowid");
    while (st.next()) {
        Row r;
        for (int i = 0; i < st.columnCount(); ++i)
            r.values[st.columnName(i)] = st.field(i).isNull() ? "NULL" : st.field(i).value().toString();
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace calctest
