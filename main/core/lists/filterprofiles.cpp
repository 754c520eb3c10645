/*
 * Reads and writes filter profiles in the shared store's "filter.db", together with their node
 * lists in "filtnod.db" and their column layouts in "view.db", all keyed by Prof_ID. A profile is
 * found by name through profileRow, which tries the stored name first and then any letter case,
 * and new ids are MAX(Prof_ID)+1. Every write that sets the Profile column goes through
 * writeProfile, so the table's name rules apply to it. View rows go through writeView, which
 * updates the row for the id or inserts one. The save-by-name functions first normalise the name
 * with storedName, then update the found row or insert a new one.
 */
#include "main/core/lists/filterprofiles.h"

#include "platform/rules/namerules.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

#include <string>

namespace klv::lists {

namespace {

// A profile is found by its name as the store keeps it, without the blanks at either end, and a
// profile without a name (NULL) by an empty one: "Alap " finds "Alap" instead of adding it twice.
constexpr const char* kByName = "COALESCE(Profile, '') = COALESCE(:name, '')";

// This is the single form used both when writing Profile and when matching with kByName, so a
// saved name and a lookup agree.
std::string storedName(const std::string& typed) { return nameKey(typed, Letters::Exact); }

// The row of the profile of that name: the name as stored first, else the one that differs from it
// in letter case alone ("DEFAULT" finds "Default"), as the table tells its names apart.
std::optional<int64_t> profileRow(Database& shared, const std::string& name)
{
    Statement q =
        shared.prepare(std::string("SELECT rowid FROM \"filter.db\" WHERE ") + kByName + " ORDER BY rowid LIMIT 1");
    q.bind("name", storedName(name));
    if (q.next())
        return q.field(0).integer();
    // The fallback scans every name through NameIndex with AnyCase, and its result is returned as
    // is.
    return NameIndex(shared, R"(SELECT rowid, "Profile" FROM "filter.db")", Letters::AnyCase).find(name);
}

// A write of filter.db: a name another profile has is refused as the table refuses it.
void writeProfile(Database& shared, const std::string& sql, const Params& params, const std::string& name)
{
    // The period and flag updates elsewhere leave Profile unchanged and call execute directly, not
    // through here.
    underTableRules([&] { shared.execute(sql, params); }, {{"Profile", name}});
}

FilterProfile readRow(const Statement& q)
{
    // Columns are read by name, so the query must select all of them. A NULL dtKezd or dtBef
    // becomes a default DateTime.
    FilterProfile p;
    p.name = q["Profile"].text();
    p.id = static_cast<int>(q["Prof_ID"].integer());
    p.dtKezd = q["dtKezd"].dateTime().value_or(DateTime{});
    p.dtBef = q["dtBef"].dateTime().value_or(DateTime{});
    p.nKezd = static_cast<int>(q["NKezd"].integer());
    p.nBef = static_cast<int>(q["NBef"].integer());
    p.kimeno = q["Kimeno"].boolean();
    p.bejovo = q["Bejovo"].boolean();
    p.savos = q["Savos"].boolean();
    p.nemzetk = q["Nemzetk"].boolean();
    p.belfold = q["Belfold"].boolean();
    p.mobil = q["Mobil"].boolean();
    p.helyi = q["Helyi"].boolean();
    p.nemzIdo = static_cast<int>(q["NemzIdo"].integer());
    p.belfIdo = static_cast<int>(q["BelfIdo"].integer());
    p.mobIdo = static_cast<int>(q["MobIdo"].integer());
    p.helyIdo = static_cast<int>(q["HelyIdo"].integer());
    p.ertekh = q["Ertekh"].real();
    p.idoh = static_cast<int>(q["IDOH"].integer());
    p.reszlet = static_cast<int>(q["Reszlet"].integer());
    p.hiv = q["Hiv"].boolean();
    p.mag = q["Mag"].boolean();
    p.ism = q["Ism"].boolean();
    p.pin = q["Pin"].boolean();
    p.tema = q["Tema"].boolean();
    p.allo = q["Allo"].boolean();
    p.allForm = static_cast<int>(q["AllForm"].integer());
    p.allTip = static_cast<int>(q["AllTip"].integer());
    p.order1 = static_cast<int>(q["ORDER1"].integer());
    p.order2 = static_cast<int>(q["ORDER2"].integer());
    p.tmob = q["TMOB"].boolean();
    return p;
}

std::vector<ProfileName> names(Database& shared, const char* order)
{
    std::vector<ProfileName> out;
    // order is spliced into the SQL text. The callers pass only fixed column lists.
    Statement q = shared.prepare(std::string("SELECT Profile, Prof_ID FROM \"filter.db\" ORDER BY ") + order);
    while (q.next())
        out.push_back({q.field(0).text(), static_cast<int>(q.field(1).integer())});
    return out;
}

std::string viewColumns(bool withPins)
{
    // The order here must match viewParams, because writeView's INSERT pairs these names with its
    // placeholders by position. For example, with 2 columns it gives "I0, I1, V0, V1, EXTN, PINN",
    // and PINS is added only with pins.
    std::string s;
    for (int k = 0; k < kListColumnCount; ++k)
        s += "I" + std::to_string(k) + ", ";
    for (int k = 0; k < kListColumnCount; ++k)
        s += "V" + std::to_string(k) + ", ";
    s += withPins ? "EXTN, PINN, PINS" : "EXTN, PINN";
    return s;
}

Params viewParams(const ColumnView& v, bool withPins)
{
    Params p;
    // Positions come first and visibility flags second, each indexed 0..kListColumnCount-1, in the
    // same order as viewColumns.
    for (int k = 0; k < kListColumnCount; ++k)
        p.emplace_back("I" + std::to_string(k), v.position[static_cast<size_t>(k)]);
    for (int k = 0; k < kListColumnCount; ++k)
        p.emplace_back("V" + std::to_string(k), v.visible[static_cast<size_t>(k)]);
    p.emplace_back("EXTN", v.extn);
    p.emplace_back("PINN", v.pinn);
    if (withPins)
        p.emplace_back("PINS", v.pins);
    return p;
}

bool viewExists(Database& shared, int id)
{
    Statement q = shared.prepare("SELECT 1 FROM \"view.db\" WHERE PROF_ID = :id");
    q.bind("id", id);
    return q.next();
}

void writeView(Database& shared, int id, const ColumnView& v, bool withPins)
{
    // id is added last; it is only the row key, never a written column.
    Params params = viewParams(v, withPins);
    params.emplace_back("id", id);
    // An existing row is updated in place, so PROF_ID stays unique in view.db. Without withPins,
    // PINS is not in the SET list and keeps its old value.
    if (viewExists(shared, id)) {
        std::string set;
        for (const auto& [name, value] : params) {
            if (name == "id")
                continue;
            if (!set.empty())
                set += ", ";
            set += name + " = :" + name;
        }
        shared.execute("UPDATE \"view.db\" SET " + set + " WHERE PROF_ID = :id", params);
        return;
    }
    std::string values;
    // The placeholders follow params, which is viewColumns' order, and :id closes the list to
    // match PROF_ID.
    for (const auto& [name, value] : params) {
        if (name == "id")
            continue;
        values += ":" + name + ", ";
    }
    shared.execute("INSERT INTO \"view.db\" (" + viewColumns(withPins) + ", PROF_ID) VALUES (" + values + ":id)",
                   params);
}

}  // namespace

ColumnView ColumnView::natural()
{
    // The identity layout: column k sits at position k and every column is visible. extn, pinn and
    // pins keep ColumnView's defaults.
    ColumnView v;
    for (int k = 0; k < kListColumnCount; ++k) {
        v.position[static_cast<size_t>(k)] = k;
        v.visible[static_cast<size_t>(k)] = true;
    }
    return v;
}

// rowid order is the order the profiles were added in.
std::vector<ProfileName> profileNames(Database& shared) { return names(shared, "rowid"); }

// Profiles with the same name keep their insertion order.
std::vector<ProfileName> profileNamesByName(Database& shared) { return names(shared, "Profile, rowid"); }

std::optional<FilterProfile> findProfile(Database& shared, const std::string& name)
{
    // The row is found first and then read whole. A name that matches nothing gives nullopt.
    const std::optional<int64_t> row = profileRow(shared, name);
    if (!row)
        return std::nullopt;
    Statement q = shared.prepare("SELECT * FROM \"filter.db\" WHERE rowid = :row");
    q.bind("row", *row);
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

std::optional<FilterProfile> findProfileById(Database& shared, int id)
{
    // When rows share an id, the oldest one is read.
    Statement q = shared.prepare("SELECT * FROM \"filter.db\" WHERE Prof_ID = :id ORDER BY rowid LIMIT 1");
    q.bind("id", id);
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

int nextProfileId(Database& shared)
{
    Statement q = shared.prepare("SELECT MAX(Prof_ID) FROM \"filter.db\"");
    q.next();
    // An empty table gives 1; otherwise the largest id plus 1 is used, so ids 1 and 4 give 5.
    // Freed ids are not reused.
    return q.field(0).isNull() ? 1 : static_cast<int>(q.field(0).integer()) + 1;
}

int profileCount(Database& shared, const std::string& name)
{
    // Every name is scanned and compared by its AnyCase key, so a count above 1 means names that
    // differ only in letter case.
    const std::string key = nameKey(name, Letters::AnyCase);
    Statement q = shared.prepare("SELECT Profile FROM \"filter.db\"");
    int count = 0;
    while (q.next())
        count += nameKey(q.field(0).text(), Letters::AnyCase) == key ? 1 : 0;
    return count;
}

void insertCollectionProfile(Database& shared, const FilterProfile& p)
{
    // The collection fields come from p; the area switches, the display switches and the order
    // take the fixed values listed.
    writeProfile(shared,
                 "INSERT INTO \"filter.db\" (Profile, Prof_ID, dtKezd, dtBef, NKezd, NBef, Nemzetk, NemzIdo, "
                 "Belfold, BelfIdo, Mobil, MobIdo, Helyi, HelyIdo, Ertekh, IDOH, Hiv, Mag, Ism, Pin, Tema, Allo, "
                 "AllForm, AllTip, ORDER1, ORDER2) VALUES (:name, :id, :kezd, :bef, :nkezd, :nbef, 1, 0, 1, 0, 1, "
                 "0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0)",
                 {{"name", storedName(p.name)},
                  {"id", p.id},
                  {"kezd", p.dtKezd},
                  {"bef", p.dtBef},
                  {"nkezd", p.nKezd},
                  {"nbef", p.nBef}},
                 p.name);
    // A layout already stored under this id is kept; only a missing one gets the natural layout.
    if (!viewExists(shared, p.id))
        writeView(shared, p.id, ColumnView::natural(), false);
}

void updateCollectionPeriod(Database& shared, const FilterProfile& p)
{
    const std::optional<int64_t> row = profileRow(shared, p.name);
    // An unknown name changes nothing and reports nothing.
    if (!row)
        return;
    shared.execute("UPDATE \"filter.db\" SET dtKezd = :kezd, dtBef = :bef, NKezd = :nkezd, NBef = :nbef, "
                   "Kimeno = :out, Bejovo = :in, Savos = :disc WHERE rowid = :row",
                   {{"kezd", p.dtKezd},
                    {"bef", p.dtBef},
                    {"nkezd", p.nKezd},
                    {"nbef", p.nBef},
                    {"out", p.kimeno},
                    {"in", p.bejovo},
                    {"disc", p.savos},
                    {"row", *row}});
}

int saveReportProfile(Database& shared, FilterProfile p, const std::vector<int>& nodes, const ColumnView& view)
{
    p.name = storedName(p.name);
    const std::optional<FilterProfile> found = findProfile(shared, p.name);
    // A found profile keeps its id; otherwise it takes the next free one.
    p.id = found ? found->id : nextProfileId(shared);
    // A profile keeps its name as stored, whatever letter case found it.
    if (found)
        p.name = found->name;
    const Params params{
        {"name", p.name},       {"nemzetk", p.nemzetk}, {"nemzido", p.nemzIdo}, {"belfold", p.belfold},
        {"belfido", p.belfIdo}, {"mobil", p.mobil},     {"mobido", p.mobIdo},   {"helyi", p.helyi},
        {"helyido", p.helyIdo}, {"ertekh", p.ertekh},   {"idoh", p.idoh},       {"hiv", p.hiv},
        {"mag", p.mag},         {"ism", p.ism},         {"pin", p.pin},         {"tema", p.tema},
        {"allo", p.allo},       {"allform", p.allForm}, {"alltip", p.allTip},   {"order1", p.order1},
        {"order2", p.order2},   {"tmob", p.tmob},       {"id", p.id},
    };
    if (found)
        writeProfile(shared,
                     "UPDATE \"filter.db\" SET Profile = :name, Nemzetk = :nemzetk, NemzIdo = :nemzido, "
                     "Belfold = :belfold, BelfIdo = :belfido, Mobil = :mobil, MobIdo = :mobido, Helyi = :helyi, "
                     "HelyIdo = :helyido, Ertekh = :ertekh, IDOH = :idoh, Hiv = :hiv, Mag = :mag, Ism = :ism, "
                     "Pin = :pin, Tema = :tema, Allo = :allo, AllForm = :allform, AllTip = :alltip, "
                     "ORDER1 = :order1, ORDER2 = :order2, TMOB = :tmob WHERE Prof_ID = :id",
                     params, p.name);
    else
        writeProfile(shared,
                     "INSERT INTO \"filter.db\" (Profile, Prof_ID, Nemzetk, NemzIdo, Belfold, BelfIdo, Mobil, "
                     "MobIdo, Helyi, HelyIdo, Ertekh, IDOH, Hiv, Mag, Ism, Pin, Tema, Allo, AllForm, AllTip, "
                     "ORDER1, ORDER2, TMOB) VALUES (:name, :id, :nemzetk, :nemzido, :belfold, :belfido, :mobil, "
                     ":mobido, :helyi, :helyido, :ertekh, :idoh, :hiv, :mag, :ism, :pin, :tema, :allo, :allform, "
                     ":alltip, :order1, :order2, :tmob)",
                     params, p.name);
    // The node list is replaced wholesale, and the nodes are reinserted in the given order.
    shared.execute("DELETE FROM \"filtnod.db\" WHERE Prof_ID = :id", {{"id", p.id}});
    for (int nod : nodes)
        shared.execute("INSERT INTO \"filtnod.db\" (Prof_ID, NOD) VALUES (:id, :nod)", {{"id", p.id}, {"nod", nod}});
    // The layout is written without PINS, so a stored PINS value is left as it is.
    writeView(shared, p.id, view, false);
    return p.id;
}

int collectionProfile(Database& shared, FilterProfile p)
{
    p.name = storedName(p.name);
    // For a known profile only the period columns change, and its id is returned. A new one gets
    // the collection defaults and a natural layout.
    if (const std::optional<FilterProfile> found = findProfile(shared, p.name)) {
        shared.execute("UPDATE \"filter.db\" SET dtKezd = :kezd, dtBef = :bef, NKezd = :nkezd, NBef = :nbef "
                       "WHERE rowid = :row",
                       {{"kezd", p.dtKezd},
                        {"bef", p.dtBef},
                        {"nkezd", p.nKezd},
                        {"nbef", p.nBef},
                        {"row", *profileRow(shared, p.name)}});
        return found->id;
    }
    p.id = nextProfileId(shared);
    insertCollectionProfile(shared, p);
    return p.id;
}

int saveCumulativeFilter(Database& shared, FilterProfile p, const Date& today)
{
    p.name = storedName(p.name);
    const Params values{{"name", p.name},       {"nemzetk", p.nemzetk}, {"mobil", p.mobil},   {"belfold", p.belfold},
                        {"helyi", p.helyi},     {"nemzIdo", p.nemzIdo}, {"mobIdo", p.mobIdo}, {"belfIdo", p.belfIdo},
                        {"helyIdo", p.helyIdo}, {"hiv", p.hiv},         {"mag", p.mag},       {"ism", p.ism},
                        {"pin", p.pin},         {"tema", p.tema},       {"ertekh", p.ertekh}, {"tmob", p.tmob}};
    if (const std::optional<FilterProfile> known = findProfile(shared, p.name)) {
        Params update;
        // The update does not set Profile, so the name is left out and the row key is added
        // instead.
        for (const auto& value : values)
            if (value.first != "name")
                update.push_back(value);
        update.push_back({"row", *profileRow(shared, p.name)});
        shared.execute(std::string("UPDATE \"filter.db\" SET \"Nemzetk\" = :nemzetk, \"Mobil\" = :mobil, "
                                   "\"Belfold\" = :belfold, \"Helyi\" = :helyi, \"NemzIdo\" = :nemzIdo, "
                                   "\"MobIdo\" = :mobIdo, \"BelfIdo\" = :belfIdo, \"HelyIdo\" = :helyIdo, "
                                   "\"Hiv\" = :hiv, \"Mag\" = :mag, \"Ism\" = :ism, \"Pin\" = :pin, \"Tema\" = :tema, "
                                   "\"Ertekh\" = :ertekh, \"TMOB\" = :tmob WHERE rowid = :row"),
                       update);
        return known->id;
    }
    Statement top = shared.prepare("SELECT MAX(\"Prof_ID\") FROM \"filter.db\"");
    // Unlike nextProfileId, an empty table gives id 0 here.
    const int id = top.next() && !top.field(0).isNull() ? static_cast<int>(top.field(0).integer()) + 1 : 0;
    top.reset();
    Params insert = values;
    insert.push_back({"id", id});
    // dtKezd and dtBef both take today with a default time.
    insert.push_back({"today", DateTime{today, {}}});
    writeProfile(shared,
                 "INSERT INTO \"filter.db\" (\"Profile\", \"Prof_ID\", \"dtKezd\", \"dtBef\", \"NKezd\", \"NBef\", "
                 "\"Kimeno\", \"Bejovo\", \"Savos\", \"Nemzetk\", \"NemzIdo\", \"Belfold\", \"BelfIdo\", "
                 "\"Mobil\", \"MobIdo\", \"Helyi\", \"HelyIdo\", \"Ertekh\", \"Hiv\", \"Mag\", \"Ism\", \"Pin\", "
                 "\"Tema\", \"Allo\", \"AllForm\", \"AllTip\", \"IDOH\", \"ORDER1\", \"ORDER2\", \"Reszlet\", "
                 "\"TMOB\") VALUES (:name, :id, :today, :today, 0, 86340, 1, 1, 0, :nemzetk, :nemzIdo, :belfold, "
                 ":belfIdo, :mobil, :mobIdo, :helyi, :helyIdo, :ertekh, :hiv, :mag, :ism, :pin, :tema, 1, 0, 0, 0, "
                 "0, 0, 0, :tmob)",
                 insert, p.name);
    return id;
}

void setEveryProfilesPeriod(Database& shared, const DateTime& start, const DateTime& end, bool incoming)
{
    // No WHERE clause: every profile gets the same period and the same Bejovo, while Kimeno is
    // left untouched.
    shared.execute("UPDATE \"filter.db\" SET dtKezd = :start, dtBef = :end, Bejovo = :in",
                   {{"start", start}, {"end", end}, {"in", incoming}});
}

std::vector<int> profileNodes(Database& shared, int id)
{
    std::vector<int> out;
    Statement q = shared.prepare("SELECT NOD FROM \"filtnod.db\" WHERE Prof_ID = :id ORDER BY rowid");
    q.bind("id", id);
    // A NULL NOD reads as -1.
    while (q.next())
        out.push_back(static_cast<int>(q.field(0).integer(-1)));
    return out;
}

std::optional<ColumnView> readColumnView(Database& shared, int id)
{
    Statement q = shared.prepare("SELECT * FROM \"view.db\" WHERE PROF_ID = :id ORDER BY rowid LIMIT 1");
    q.bind("id", id);
    if (!q.next())
        return std::nullopt;
    ColumnView v;
    for (int k = 0; k < kListColumnCount; ++k) {
        // A missing position falls back to the column's own index k, which is the natural layout.
        v.position[static_cast<size_t>(k)] = static_cast<int>(q.field("I" + std::to_string(k)).integer(k));
        v.visible[static_cast<size_t>(k)] = q.field("V" + std::to_string(k)).boolean();
    }
    v.extn = q["EXTN"].boolean();
    v.pinn = q["PINN"].boolean();
    v.pins = q["PINS"].boolean();
    return v;
}

void writeColumnView(Database& shared, int id, const ColumnView& view, bool withPins)
{
    writeView(shared, id, view, withPins);
}

int createDefaultProfile(Database& shared, const std::string& name)
{
    // No lookup is made by name, so a clash is left to the table rules in writeProfile.
    const int id = nextProfileId(shared);
    writeProfile(shared,
                 "INSERT INTO \"filter.db\" (Profile, Prof_ID, Kimeno, Bejovo, Savos, Nemzetk, NemzIdo, Belfold, "
                 "BelfIdo, Mobil, MobIdo, Helyi, HelyIdo, Ertekh, Hiv, Mag, Ism) VALUES (:name, :id, 1, 1, 0, 1, "
                 "0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1)",
                 {{"name", storedName(name)}, {"id", id}}, name);
    ColumnView v = ColumnView::natural();
    // Any view row already under the new id is removed, so writeView inserts a fresh one.
    shared.execute("DELETE FROM \"view.db\" WHERE PROF_ID = :id", {{"id", id}});
    writeView(shared, id, v, false);
    return id;
}

int cloneProfile(Database& shared, int sourceId, const std::string& name)
{
    const int id = nextProfileId(shared);
    // Only the listed columns are copied, from the oldest row carrying the source id. Period,
    // order and PIN settings are not copied.
    writeProfile(shared,
                 "INSERT INTO \"filter.db\" (Profile, Prof_ID, Kimeno, Bejovo, Savos, Nemzetk, NemzIdo, Belfold, "
                 "BelfIdo, Mobil, MobIdo, Helyi, HelyIdo, Ertekh, Hiv, Mag, Ism) SELECT :name, :id, Kimeno, "
                 "Bejovo, Savos, Nemzetk, NemzIdo, Belfold, BelfIdo, Mobil, MobIdo, Helyi, HelyIdo, Ertekh, Hiv, "
                 "Mag, Ism FROM \"filter.db\" WHERE Prof_ID = :src ORDER BY rowid LIMIT 1",
                 {{"name", storedName(name)}, {"id", id}, {"src", sourceId}}, name);
    // A source without a stored layout gives the clone the natural one.
    const ColumnView source = readColumnView(shared, sourceId).value_or(ColumnView::natural());
    shared.execute("DELETE FROM \"view.db\" WHERE PROF_ID = :id", {{"id", id}});
    writeView(shared, id, source, false);
    return id;
}

void deleteProfile(Database& shared, int id)
{
    // The profile row and its layout go together in one transaction.
    Transaction tx(shared);
    shared.execute("DELETE FROM \"filter.db\" WHERE Prof_ID = :id", {{"id", id}});
    shared.execute("DELETE FROM \"view.db\" WHERE Prof_ID = :id", {{"id", id}});
    tx.commit();
}

}  // namespace klv::lists
