// The unit list: the current units of a group with their texts, the idle-extension icon, the
// node filter, ordering, type-ahead, finding and deleting units.

#include "deptfixture.h"
#include "testsupport/tablerows.h"

#include "plugins/dept/core/grouptree.h"
#include "plugins/dept/core/unitlist.h"

#include "common/clock.h"
#include "platform/ini/inifile.h"

#include <gmock/gmock.h>

using namespace klv::dept;
using ::testing::ElementsAre;

namespace {

// Fixture on the site folder with a fixed now of 15 March 2024, 10:00, so idle-extension icons do
// not depend on the real clock.
class UnitListTest : public depttest::DeptFixture {
protected:
    klv::Database db{site};
    const klv::DateTime now{{2024, 3, 15}, klv::Time::fromHms(10, 0, 0)};

    // Builds a query with a 30-day idle window; node -1 means no node filter, as the node test's
    // second case shows.
    std::vector<UnitRow> list(UnitKind kind, const std::string& group, int node = -1)
    {
        UnitListQuery q;
        q.kind = kind;
        q.group = group;
        q.nodeFilter = node;
        q.extWatch = 30;
        q.now = now;
        return unitList(db, q);
    }

    static std::vector<std::string> keys(const std::vector<UnitRow>& rows)
    {
        std::vector<std::string> out;
        for (const UnitRow& r : rows)
            out.push_back(r.key);
        return out;
    }
};

TEST_F(UnitListTest, TheCurrentUnitsOfAGroupOrOfTheDefaultGroup)
{
    addExtension("102", "A");
    addExtension("101", "A");
    // 103's only version ended on 2023-01-31, so it is not current and is never listed.
    addExtension("103", "A", "2023-01-31");
    addExtension("104", "");
    // Listed in key order although 102 was added first.
    EXPECT_THAT(keys(list(UnitKind::Extensions, "A")), ElementsAre("101", "102"));
    // An empty group asks for the default group, which holds 104 with its empty Csoport.
    EXPECT_THAT(keys(list(UnitKind::Extensions, "")), ElementsAre("104"));
    // An outside writer's row without a last day: current, as the table's rule and pricing take it.
    db.exec(R"(INSERT INTO "mellek.dbf" ("Mellek", "Csoport") VALUES ('105', 'A'))");
    EXPECT_THAT(keys(list(UnitKind::Extensions, "A")), ElementsAre("101", "102", "105"));
    // unitCounts counts current units per group, the row without a Valid included.
    EXPECT_EQ(unitCounts(db, UnitKind::Extensions)["A"], 3);
}

TEST_F(UnitListTest, ExtensionTextsAndTheIdleIcon)
{
    db.execute(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "ImpDij", "Cim1", "Cim2", "Fizmod", "Elof",
                  "LastCall", "Nod", "Valid") VALUES
                  ('100', 'Kiss Péter', 'A', 1.5, 'Fő u. 1', 'II/3', 'A', 250, '2024-03-01', 1, '3000-01-01'),
                  ('101', 'Nagy Éva', 'A', 1, NULL, NULL, 'C', 0, '2024-02-14', 1, '3000-01-01'),
                  ('102', 'Szabó Ida', 'A', 1, NULL, NULL, 'K', 0, NULL, 1, '3000-01-01'))");
    const std::vector<UnitRow> rows = list(UnitKind::Extensions, "A");
    ASSERT_EQ(rows.size(), 3u);
    // colCount is one more than the detail cells expected below: 6 against 5 here, and 7 against 6
    // for trunks.
    EXPECT_EQ(rows[0].colCount(), 6);
    // cols hold ImpDij, the two address lines joined by a space, the raw pay mode and Elof; key
    // and name are kept apart from them.
    EXPECT_THAT(rows[0].cols, ElementsAre("1.5", "Fő u. 1 II/3", "A", "250"));
    EXPECT_EQ(rows[0].icon, UnitIcon::Extension);
    // Worked case in the leap year 2024: 14 February plus 30 days is 15 March, which is not after
    // now.
    EXPECT_EQ(rows[1].icon, UnitIcon::IdleExtension);  // 30 days after its last call lie before now
    EXPECT_EQ(rows[2].icon, UnitIcon::IdleExtension);  // never called

    // The first list holds the pay mode words, the second the trunk mode words.
    const UnitWords words{{"Cash", "Transfer", "Check"}, {"Calc'd", "Received"}};
    // The name comes first, and pay mode A shows as the second word of the first list.
    EXPECT_THAT(detailCells(rows[0], UnitKind::Extensions, words),
                ElementsAre("Kiss Péter", "1.5", "Fő u. 1 II/3", "Transfer", "250"));
    EXPECT_EQ(payModeWord("C", words), "Check");
    // A pay mode with no word of its own falls back to the first word.
    EXPECT_EQ(payModeWord("X", words), "Cash");
    // Large icons and list show the key in brackets before the name, on a new line or after a
    // blank; details show the key alone.
    EXPECT_EQ(itemCaption(rows[0], UnitView::LargeIcons), "[100]\nKiss Péter");
    EXPECT_EQ(itemCaption(rows[0], UnitView::List), "[100] Kiss Péter");
    EXPECT_EQ(itemCaption(rows[0], UnitView::Details), "100");
}

TEST_F(UnitListTest, TrunkLinesShowModeWordsAndTimesAndAreNeverFilteredByNode)
{
    db.execute(R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "Imp", "TMin", "levon", "TMax", "Elofiz", "Csop", "Valid")
                  VALUES ('010000000001', '3612345', 1, 30, 5, 3725, 1000, 'A', '3000-01-01'))");
    // Node 5 is asked for, yet the trunk, which has no Nod, is listed.
    const std::vector<UnitRow> rows = list(UnitKind::Trunks, "A", 5);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].colCount(), 7);
    const UnitWords words{{"Cash", "Transfer", "Check"}, {"Calc'd", "Received"}};
    // Imp 1 gives the second trunk mode word; seconds become h:mm:ss, so TMax 3725 = 3600 + 120 +
    // 5 shows as 1:02:05.
    EXPECT_THAT(detailCells(rows[0], UnitKind::Trunks, words),
                ElementsAre("3612345", "Received", "0:00:30", "0:00:05", "1:02:05", "1000"));
}

TEST_F(UnitListTest, TheNodeFilterKeepsExtensionsAndPinCodesOfItsNode)
{
    addExtension("100", "A");  // node 1
    db.execute(
        R"(INSERT INTO "mellek.dbf" ("Mellek", "Csoport", "Nod", "Valid") VALUES ('200', 'A', 2, '3000-01-01'))");
    db.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "ID", "Nod", "Valid") VALUES ('1', 'A', 2, '3000-01-01'),
                  ('2', 'A', 1, '3000-01-01'))");
    EXPECT_THAT(keys(list(UnitKind::Extensions, "A", 2)), ElementsAre("200"));
    EXPECT_THAT(keys(list(UnitKind::Extensions, "A", -1)), ElementsAre("100", "200"));
    // The node filter applies to PIN codes too: of the two codes in A only the node-1 code, 2,
    // stays.
    EXPECT_THAT(keys(list(UnitKind::Pins, "A", 1)), ElementsAre("2"));
}

TEST_F(UnitListTest, OrderingByAColumnAndTypeAhead)
{
    // Each row is key, name and cols; rows 1 and 3 have a first column, row 2 has none.
    std::vector<UnitRow> rows{{"1", "Béla", {"3"}}, {"2", "Anna", {}}, {"3", "Cecil", {"1"}}};
    const auto sorted = [&](int column, int sign) {
        std::vector<UnitRow> r = rows;
        std::stable_sort(r.begin(), r.end(),
                         [&](const UnitRow& a, const UnitRow& b) { return compareUnits(a, b, column, sign) < 0; });
        return keys(r);
    };
    // Column 1 orders by name (Anna, Béla, Cecil); column 0 with sign -1 orders by key,
    // descending.
    EXPECT_THAT(sorted(1, 1), ElementsAre("2", "1", "3"));
    EXPECT_THAT(sorted(0, -1), ElementsAre("3", "2", "1"));
    EXPECT_THAT(sorted(2, 1), ElementsAre("1", "2", "3"));  // a row without the column compares equal

    // Matching ignores letter case: "ce" finds Cecil at index 2.
    EXPECT_EQ(findByNamePrefix(rows, "ce", 0, false), 2);
    // From index 2 with the last argument true the search comes round to Béla at index 0; with it
    // false it finds nothing.
    EXPECT_EQ(findByNamePrefix(rows, "bé", 2, true), 0);
    EXPECT_EQ(findByNamePrefix(rows, "bé", 2, false), -1);
    EXPECT_EQ(findByNamePrefix(rows, "Z", 0, true), -1);
}

TEST_F(UnitListTest, FindingAUnitByKeyOrNameWithLikeCharactersTakenAsText)
{
    addExtension("100", "A", "3000-01-01", "Kovács 50%");
    addExtension("150", "B", "3000-01-01", "Tóth");
    const auto found = findUnit(db, UnitKind::Extensions, "50");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key, "100");  // the first row in table order whose key or name holds "50"
    EXPECT_EQ(found->group, "A");
    // "s 5" spans the end of "Kovács" and the start of "50%", so the search runs over the whole
    // name, blanks included.
    EXPECT_EQ(findUnit(db, UnitKind::Extensions, "s 5")->key, "100");
    // "_" and "%%" are searched as text: as LIKE patterns they would match every row, but no key
    // or name holds them.
    EXPECT_FALSE(findUnit(db, UnitKind::Extensions, "_"));
    EXPECT_FALSE(findUnit(db, UnitKind::Extensions, "%%"));
}

// A delete takes what the user chose: every version of a unit, or the one row without a key that
// was chosen; never the rows without a key besides.
TEST_F(UnitListTest, DeletingUnitsTakesEveryVersionOfTheChosenOnesAndNothingElse)
{
    addExtension("100", "A");
    addExtension("100", "A", "2022-01-31");
    addExtension("102", "A");
    // Adds a unit whose key starts with a blank and two rows with neither key nor group.
    klv::testing::execAsOlderSite(site, "mellek.dbf",
                                  R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "Valid") VALUES
                                     (' 101', 'Szóköz', 'A', '3000-01-01'), (NULL, 'Kódtalan régi', NULL, '3000-01-01'),
                                     (NULL, 'Kódtalan másik', NULL, '3000-01-01'))");
    // Collects the units of group A the way a user chooses them: key, rowid and name.
    const auto shown = [this] {
        UnitListQuery q;
        q.group = "A";
        std::vector<ChosenUnit> chosen;
        for (const UnitRow& r : unitList(db, q))
            chosen.push_back({r.key, r.rowId, r.name});
        return chosen;
    };
    const auto names = [this] { return one(site, R"(SELECT group_concat("Nev", '|') FROM "mellek.dbf")"); };
    const std::vector<ChosenUnit> rows = shown();
    // A key that was not shown gives an empty ChosenUnit.
    const auto of = [&rows](const std::string& key) {
        for (const ChosenUnit& c : rows)
            if (c.key == key)
                return c;
        return ChosenUnit{};
    };
    // Only " 101" goes; the leading blank keeps it apart from every other key.
    deleteUnits(db, UnitKind::Extensions, {of(" 101")});
    EXPECT_EQ(names(), "Ext 100|Ext 100|Ext 102|Kódtalan régi|Kódtalan másik") << "the unit alone";
    // Both versions of 100, the current one and the ended one, go.
    deleteUnits(db, UnitKind::Extensions, {of("100")});
    EXPECT_EQ(names(), "Ext 102|Kódtalan régi|Kódtalan másik") << "every version of it";

    // A default query lists the default group, which shows the two keyless rows with their NULL
    // group.
    UnitListQuery q;
    ChosenUnit old;
    for (const UnitRow& r : unitList(db, q))
        if (r.name == "Kódtalan régi")
            old = {r.key, r.rowId, r.name};
    // Another writer fills the table anew in another order: the chosen row's place holds the other.
    db.exec(R"(UPDATE "mellek.dbf" SET rowid = -1 WHERE "Nev" = 'Kódtalan régi';
               UPDATE "mellek.dbf" SET rowid = )"
            + std::to_string(old.rowId) + R"( WHERE "Nev" = 'Kódtalan másik';
               UPDATE "mellek.dbf" SET rowid = 1000 WHERE rowid = -1)");
    // Worked case: régi was moved to rowid -1, másik took régi's old rowid, then régi moved on to
    // 1000, so the chosen rowid now holds a row of another name and nothing is deleted.
    deleteUnits(db, UnitKind::Extensions, {old});
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf")"), "3") << "a row that took the chosen one's place stays";
    // Listed again, régi shows its new rowid 1000, and choosing it from this list deletes it.
    for (const UnitRow& r : unitList(db, q))
        if (r.name == "Kódtalan régi")
            deleteUnits(db, UnitKind::Extensions, {{r.key, r.rowId, r.name}});
    EXPECT_EQ(one(site, R"(SELECT group_concat("Nev", '|') FROM "mellek.dbf" ORDER BY rowid)"),
              "Ext 102|Kódtalan másik")
        << "the row chosen of those without a key";
}

// An older site's unit with two current rows: a delete takes the one chosen and leaves the other,
// and one that finds the table changed since (the chosen row gone, or the unit gone) deletes
// nothing of it and says which.
TEST_F(UnitListTest, ADeleteAmongDoubledRowsTakesTheChosenRowOrSaysWhyNot)
{
    // The current 100 and an ended version of it.
    addExtension("100", "A", "3000-01-01", "Valódi");
    addExtension("100", "A", "2022-01-31", "Régi");
    // A second current 100 and a unit 101, written through execAsOlderSite.
    klv::testing::execAsOlderSite(site, "mellek.dbf",
                                  R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "Valid") VALUES
                                     ('100', 'Második', 'A', '3000-01-01'), ('101', 'Más', 'A', '3000-01-01'))");
    UnitListQuery q;
    q.group = "A";
    std::vector<ChosenUnit> chosen;
    // The list shows the two current 100 rows and 101; the ended version is not listed.
    for (const UnitRow& r : unitList(db, q))
        chosen.push_back({r.key, r.rowId, r.name});
    ASSERT_EQ(chosen.size(), 3u);
    ASSERT_EQ(chosen[1].name, "Második");
    const auto names = [this] { return one(site, R"(SELECT group_concat("Nev", '|') FROM "mellek.dbf")"); };

    // An empty result means every chosen unit was deleted; only Második's row goes.
    EXPECT_TRUE(deleteUnits(db, UnitKind::Extensions, {chosen[1]}).empty());
    EXPECT_EQ(names(), "Valódi|Régi|Más") << "the second 100 alone; the real one and its history stay";

    // Chosen again from the list as it was: the row is gone and the unit no longer doubled.
    const std::vector<ChosenUnit> left = deleteUnits(db, UnitKind::Extensions, {chosen[1]});
    EXPECT_EQ(names(), "Valódi|Régi|Más") << "the row left is not the one chosen";
    ASSERT_EQ(left.size(), 1u);
    // The returned list holds the chosen units that were not deleted.
    EXPECT_EQ(left[0].name, "Második");

    // Another writer took 101 away meanwhile.
    db.exec(R"(DELETE FROM "mellek.dbf" WHERE "Mellek" = '101')");
    // 101 is gone already, so it comes back as not deleted.
    EXPECT_EQ(deleteUnits(db, UnitKind::Extensions, {chosen[2]}).size(), 1u);
    // With 100 no longer doubled, choosing Valódi deletes 100 together with its ended version
    // Régi.
    EXPECT_TRUE(deleteUnits(db, UnitKind::Extensions, {chosen[0]}).empty());
    EXPECT_EQ(names(), "") << "the unit chosen, every version of it";
}

}  // namespace

namespace {

// No members of its own: the tests use settings() and the folders of DeptFixture.
class DeptSettingsTest : public depttest::DeptFixture {};

// The plug-in edits the tables of the installation it runs in: the data folder Kalvora.ini names,
// and only a site folder inside it.
TEST_F(DeptSettingsTest, TheDataFolderOfKalvoraIniAndASiteFolderInsideIt)
{
    // Without Kalvora.ini the plug-in takes the fixture's shared folder and its site folder.
    EXPECT_EQ(settings().sharedDataPath, shared) << "without Kalvora.ini: the install root's _data";
    EXPECT_EQ(settings().siteDataPath, site);

    // Another data folder, as the desktop program's settings write it.
    const std::string other = tmp.sub("elsewhere/data");
    {
        // Builds a second data folder from copies of sys.dbf and user.db, with a SysName of its
        // own to tell the two apart.
        klv::Database db(other);
        db.attach(shared, "src");
        db.exec(R"(CREATE TABLE "sys.dbf" AS SELECT * FROM src."sys.dbf")");
        db.exec(R"(CREATE TABLE "user.db" AS SELECT * FROM src."user.db")");
        db.detach("src");
        db.execute(R"(UPDATE "sys.dbf" SET "SysName" = 'Másik')");
    }
    // Path2db in section MAIN of Kalvora.ini in the bin folder points the plug-in at the new
    // folder.
    klv::IniFile(bin + "Kalvora.ini").writeString("MAIN", "Path2db", other);
    EXPECT_EQ(settings().sharedDataPath, other);
    // The site folder is SITE1/ under the new data folder, ending with a slash.
    EXPECT_EQ(settings().siteDataPath, other + "SITE1/");
    EXPECT_EQ(settings().site.sysName, "Másik");

    // Back to the shared folder, where each Dir value below is tried in turn.
    klv::IniFile(bin + "Kalvora.ini").writeString("MAIN", "Path2db", shared);
    std::filesystem::create_directories(shared + "a/b");
    // Three of these values climb out of the data folder or are absolute; a/b is created inside it
    // and is refused all the same.
    for (const char* dir : {"../../../tmp/elsewhere", "/tmp", "SITE1/../..", "a/b"}) {
        SCOPED_TRACE(dir);
        // A temporary connection writes Dir through a bound parameter.
        klv::Database(shared).execute(R"(UPDATE "sys.dbf" SET "Dir" = :dir)", {{"dir", dir}});
        EXPECT_THROW(settings(), std::runtime_error) << "a folder outside the data folder is never taken";
    }
}

}  // namespace
