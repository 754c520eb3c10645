/*
 * Sums a cumulative-list row's four directions into its totals, adds one row's sums into another,
 * and moves rows to and from a database table of the cumulative totals layout. kDirectionColumns
 * must list the directions in the same order as CumulativeRow::dir, so that writing and reading
 * map each direction to the same count, charge and seconds columns. Writing drops and re-creates
 * the table, then inserts every row through one prepared statement with named parameters. Reading
 * returns the rows in rowid order.
 */
#include "main/core/cumulative/cumulativerow.h"

#include "dbstru/layouts.h"
#include "platform/store/database.h"

namespace klv::cumulative {

namespace {

// The direction columns in the order of the directions: count, charge, seconds.
constexpr std::array<std::array<const char*, 3>, kDirectionCount> kDirectionColumns = {{
    {"locdb", "locpr", "loct"},
    {"mobdb", "mobpr", "mobt"},
    {"natdb", "natpr", "natt"},
    {"intdb", "intpr", "intt"},
}};

}  // namespace

// db, dur and ossz are reset before summing, so a second call gives the same totals rather than
// doubling them; counts 2, 0, 5 and 1 give db 8.
void CumulativeRow::sumDirections()
{
    db = 0;
    dur = 0;
    ossz = 0;
    for (const DirectionSums& d : dir) {
        db += d.count;
        dur += d.seconds;
        ossz += d.charge;
    }
}

// Directions are added pairwise by index. The codes, names, exp, trx and strl of this row stay as
// they are. rollUp passes withMobile false, so nodes get no mobile cost, while grandTotal passes
// true.
void CumulativeRow::add(const CumulativeRow& other, bool withMobile)
{
    for (size_t i = 0; i < dir.size(); ++i) {
        dir[i].count += other.dir[i].count;
        dir[i].charge += other.dir[i].charge;
        dir[i].seconds += other.dir[i].seconds;
    }
    db += other.db;
    dur += other.dur;
    ossz += other.ossz;
    elof += other.elof;
    magan += other.magan;
    hivat += other.hivat;
    if (withMobile)
        mobNd += other.mobNd;
}

// The drop, the create and every insert run before the single commit at the end.
void writeCumulativeTable(Database& db, std::string_view table, const std::vector<CumulativeRow>& rows)
{
    Transaction tx(db);
    db.dropTable(table);
    db.exec(layouts::createTableSql(table, layouts::kCumulativeTotals));
    // Both lists follow the layout's column order; columns a and b give the names "a", "b"
    // (quoted) and the values ":a, :b".
    std::string names, values;
    for (const layouts::Column& c : layouts::kCumulativeTotals) {
        names += (names.empty() ? "" : ", ") + quoteIdent(c.name);
        values += std::string(values.empty() ? ":" : ", :") + c.name;
    }
    Statement insert = db.prepare("INSERT INTO " + quoteIdent(table) + " (" + names + ") VALUES (" + values + ")");
    // An empty string is bound as a default Value rather than as an empty text.
    auto text = [](const std::string& s) { return s.empty() ? Value() : Value(s); };
    for (const CumulativeRow& r : rows) {
        // SAP and TIP are bound to an empty Value for every row, because no field of the row holds
        // them.
        insert.bind("egyseg", text(r.egyseg)).bind("Nev", text(r.nev)).bind("SAP", Value());
        insert.bind("DUR", r.dur);
        for (size_t i = 0; i < kDirectionColumns.size(); ++i) {
            insert.bind(kDirectionColumns[i][0], r.dir[i].count);
            insert.bind(kDirectionColumns[i][1], r.dir[i].charge);
            insert.bind(kDirectionColumns[i][2], r.dir[i].seconds);
        }
        insert.bind("db", r.db).bind("ossz", r.ossz).bind("ktgh", text(r.ktgh)).bind("trx", r.trx);
        insert.bind("STRL", r.strl).bind("datum", text(r.datum)).bind("TIP", Value()).bind("Exp", text(r.exp));
        insert.bind("Elof", r.elof).bind("MASZK", text(r.maszk)).bind("PARENT", text(r.parent));
        insert.bind("MOBIL", text(r.mobil)).bind("MOB_ND", r.mobNd).bind("MAGAN", r.magan).bind("HIVAT", r.hivat);
        insert.run();
    }
    tx.commit();
}

std::vector<CumulativeRow> readCumulativeTable(Database& db, std::string_view table)
{
    std::vector<CumulativeRow> rows;
    // Ordering by rowid gives back the rows in the order writeCumulativeTable inserted them.
    Statement st = db.prepare("SELECT * FROM " + quoteIdent(table) + " ORDER BY rowid");
    while (st.next()) {
        CumulativeRow r;
        r.egyseg = st["egyseg"].text();
        r.nev = st["Nev"].text();
        r.ktgh = st["ktgh"].text();
        r.parent = st["PARENT"].text();
        r.datum = st["datum"].text();
        r.exp = st["Exp"].text();
        r.maszk = st["MASZK"].text();
        r.mobil = st["MOBIL"].text();
        for (size_t i = 0; i < kDirectionColumns.size(); ++i) {
            // Counts and seconds read as integers, charges as reals, matching the types of
            // DirectionSums.
            r.dir[i].count = st[kDirectionColumns[i][0]].integer();
            r.dir[i].charge = st[kDirectionColumns[i][1]].real();
            r.dir[i].seconds = st[kDirectionColumns[i][2]].integer();
        }
        r.dur = st["DUR"].integer();
        r.db = st["db"].integer();
        r.ossz = st["ossz"].real();
        r.trx = st["trx"].integer();
        r.strl = st["STRL"].integer();
        r.elof = st["Elof"].real();
        r.mobNd = st["MOB_ND"].real();
        r.magan = st["MAGAN"].real();
        r.hivat = st["HIVAT"].real();
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace klv::cumulative
