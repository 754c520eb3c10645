// Dated versions of extensions, PIN codes and trunk lines: new units, changes that close the
// current version, re-dating and deleting older versions, and what a dialog may store.

#include "deptfixture.h"

#include "plugins/dept/core/unitversions.h"

#include "platform/rules/refused.h"
#include "testsupport/tablerows.h"

#include <gmock/gmock.h>

using namespace klv::dept;
using klv::Date;

namespace {

class VersionsTest : public depttest::DeptFixture {
protected:
    klv::Database db{site};
    const Date today{2024, 3, 15};

    std::vector<std::string> valids(UnitKind kind, const std::string& key)
    {
        std::vector<std::string> out;
        for (const UnitFields& f : readVersions(db, kind, key))
            out.push_back(f.valid.toIso() + ":" + f.group);
        return out;
    }
};

TEST_F(VersionsTest, ANewExtensionIsOneCurrentRowWithEveryFieldOfTheDialog)
{
    UnitFields f;
    f.key = "201";
    f.name = "Kovács Anna";
    f.group = "A";
    f.cim1 = "Fő utca 1";
    f.room = "12";
    f.fizmod = "A";
    f.impdij = 1.5;
    f.elof = 300;
    f.nod = 1;
    f.workStart = 8 * 3600;
    f.workEnd = 16 * 3600;
    insertUnit(db, UnitKind::Extensions, f);
    const std::vector<UnitFields> v = readVersions(db, UnitKind::Extensions, "201");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].valid, kCurrentValid);
    EXPECT_EQ(v[0].name, "Kovács Anna");
    EXPECT_EQ(v[0].room, "12");
    EXPECT_EQ(v[0].fizmod, "A");
    EXPECT_DOUBLE_EQ(v[0].impdij, 1.5);
    EXPECT_DOUBLE_EQ(v[0].elof, 300);
    EXPECT_EQ(v[0].workEnd, 16 * 3600);
    EXPECT_TRUE(keyExists(db, UnitKind::Extensions, "201"));
}

TEST_F(VersionsTest, AChangeClosesTheCurrentVersionTodayAndStoresTheNewOne)
{
    addExtension("100", "A");
    UnitFields f = readVersions(db, UnitKind::Extensions, "100").front();
    f.group = "B";
    f.room = "12";
    EXPECT_EQ(changeVersion(db, UnitKind::Extensions, "100", f, today), VersionChange::Done);
    EXPECT_THAT(valids(UnitKind::Extensions, "100"), ::testing::ElementsAre("3000-01-01:B", "2024-03-15:A"));
    EXPECT_EQ(readVersions(db, UnitKind::Extensions, "100").front().room, "12");

    // One change a day: a second would give two versions the same end.
    EXPECT_EQ(changeVersion(db, UnitKind::Extensions, "100", f, today), VersionChange::Refused);
    EXPECT_EQ(valids(UnitKind::Extensions, "100").size(), 2u);
}

// The row a window showed may have another place in the table by the time Ok is pressed (another
// user's import filled the table anew): the edit and the change still reach the version shown.
TEST_F(VersionsTest, AnEditReachesTheVersionShownWhenItsRowMovedMeanwhile)
{
    db.execute(R"(INSERT INTO "mellek.dbf" ("Mellek", "Csoport", "Valid") VALUES ('100', 'A', '2024-01-31'),
                  ('100', 'B', '3000-01-01'))");
    const std::vector<UnitFields> shown = readVersions(db, UnitKind::Extensions, "100");
    ASSERT_EQ(shown.front().valid, kCurrentValid);
    const int64_t shownRow = shown.front().rowId;
    // Filled anew in the other order: the current version's old place now holds the older one.
    db.exec(R"(CREATE TEMP TABLE keep AS SELECT * FROM "mellek.dbf" ORDER BY rowid DESC;
               DELETE FROM "mellek.dbf"; INSERT INTO "mellek.dbf" SELECT * FROM keep; DROP TABLE keep)");

    UnitFields f = shown.front();
    f.group = "C";
    updateVersion(db, UnitKind::Extensions, "100", kCurrentValid, f, false, false, shownRow);
    EXPECT_THAT(valids(UnitKind::Extensions, "100"), ::testing::ElementsAre("3000-01-01:C", "2024-01-31:A"));

    f.group = "D";
    EXPECT_EQ(changeVersion(db, UnitKind::Extensions, "100", f, today, shownRow), VersionChange::Done);
    EXPECT_THAT(valids(UnitKind::Extensions, "100"),
                ::testing::ElementsAre("3000-01-01:D", "2024-03-15:C", "2024-01-31:A"));
}

// An edit or a change whose row another user's import removed meanwhile writes nothing and says
// so; of an older site's two current rows it takes the one chosen, and refuses where that one has
// gone from among them.
TEST_F(VersionsTest, AnEditOfARowRemovedMeanwhileSaysSoAndOfDoubledRowsTakesTheOneChosen)
{
    const auto gone = [](auto&& write) {
        try {
            write();
        } catch (const klv::Refused& r) {
            return r.key() + r.detail();
        }
        return std::string("written");
    };
    addExtension("105", "A");
    UnitFields f = readVersions(db, UnitKind::Extensions, "105").front();
    db.exec(R"(DELETE FROM "mellek.dbf" WHERE "Mellek" = '105')");
    f.name = "Új név";
    EXPECT_EQ(gone([&] { updateVersion(db, UnitKind::Extensions, "105", kCurrentValid, f, false, false, f.rowId); }),
              "@cUnitGone: 105");
    EXPECT_EQ(gone([&] { changeVersion(db, UnitKind::Extensions, "105", f, today, f.rowId); }), "@cUnitGone: 105");
    EXPECT_EQ(gone([&] { deleteVersion(db, UnitKind::Extensions, "105", Date{2024, 1, 31}); }), "@cUnitGone: 105");
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Mellek" = '105')"), "0") << "not made again";

    addExtension("100", "A");
    klv::testing::execAsOlderSite(
        site, "mellek.dbf",
        R"(INSERT INTO "mellek.dbf" ("Mellek", "Csoport", "Valid") VALUES ('100', 'B', '3000-01-01'))");
    const auto edit = [&](const UnitFields& loaded, const std::string& group) {
        UnitFields typed = loaded;
        typed.group = group;
        return gone([&] {
            updateVersion(db, UnitKind::Extensions, "100", kCurrentValid, typed, false, false, loaded.rowId, &loaded);
        });
    };
    const auto groups = [this] {
        return one(site, R"(SELECT group_concat("Csoport", '|') FROM "mellek.dbf" WHERE "Mellek" = '100')");
    };
    std::vector<UnitFields> rows = readVersions(db, UnitKind::Extensions, "100");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(edit(rows[1], "C"), "written");
    EXPECT_EQ(groups(), "A|C") << "the row chosen, not its twin";
    rows = readVersions(db, UnitKind::Extensions, "100");
    // Another program deletes it and writes a row of its own, which takes its place.
    db.execute(R"(DELETE FROM "mellek.dbf" WHERE rowid = :row)", {{"row", rows[1].rowId}});
    klv::testing::execAsOlderSite(
        site, "mellek.dbf",
        R"(INSERT INTO "mellek.dbf" ("Mellek", "Csoport", "Valid") VALUES ('100', 'D', '3000-01-01'))");
    EXPECT_EQ(edit(rows[1], "E"), "@cUnitGone: 100") << "neither the other row nor the new one is taken for it";
    EXPECT_EQ(groups(), "A|D");
    // Filled anew in another order, its place now holding its twin: that is a change where the
    // row stood, and the edit is refused rather than guessed.
    klv::testing::execAsOlderSite(site, "mellek.dbf",
                                  R"(CREATE TEMP TABLE keep AS SELECT * FROM "mellek.dbf" ORDER BY rowid DESC;
                                     DELETE FROM "mellek.dbf"; INSERT INTO "mellek.dbf" SELECT * FROM keep;
                                     DROP TABLE keep)");
    EXPECT_EQ(edit(rows[0], "F"), "@cUnitGone: 100");
    EXPECT_EQ(groups(), "D|A");
    // Filled anew so that its place is empty: the one row that shows what was loaded is the row moved.
    klv::testing::execAsOlderSite(site, "mellek.dbf",
                                  R"(CREATE TEMP TABLE keep AS SELECT * FROM "mellek.dbf" ORDER BY rowid;
                                     DELETE FROM "mellek.dbf"; INSERT INTO "mellek.dbf" (rowid, "Mellek", "Csoport",
                                     "Valid") SELECT 100 + rowid, "Mellek", "Csoport", "Valid" FROM keep;
                                     DROP TABLE keep)");
    rows = readVersions(db, UnitKind::Extensions, "100");
    ASSERT_EQ(rows.size(), 2u);
    const UnitFields moved{rows[1]};
    klv::testing::execAsOlderSite(site, "mellek.dbf", R"(UPDATE "mellek.dbf" SET rowid = rowid + 100)");
    EXPECT_EQ(edit(moved, "F"), "written");
    EXPECT_EQ(groups(), "D|F");
    // Twins alike in every field: the one chosen, changed meanwhile in its place, has no stand-in.
    klv::testing::execAsOlderSite(site, "mellek.dbf",
                                  R"(DELETE FROM "mellek.dbf" WHERE "Csoport" = 'D';
                                     INSERT INTO "mellek.dbf" SELECT * FROM "mellek.dbf" WHERE "Mellek" = '100')");
    rows = readVersions(db, UnitKind::Extensions, "100");
    ASSERT_EQ(rows.size(), 2u);
    db.execute(R"(UPDATE "mellek.dbf" SET "Nev" = 'Más' WHERE rowid = :row)", {{"row", rows[1].rowId}});
    EXPECT_EQ(edit(rows[1], "G"), "@cUnitGone: 100");
    EXPECT_EQ(groups(), "F|F");
}

// A current row an outside writer left without a last day, beside an older version: listed first
// as the current one, edited, and closed by a change.
TEST_F(VersionsTest, ACurrentVersionWithoutALastDayIsShownEditedAndClosed)
{
    db.execute(R"(INSERT INTO "mellek.dbf" ("Mellek", "Csoport", "Valid") VALUES ('100', 'A', NULL),
                  ('100', 'B', '2024-01-31'))");
    UnitFields f = readVersions(db, UnitKind::Extensions, "100").front();
    EXPECT_EQ(f.group, "A");
    f.group = "C";
    updateVersion(db, UnitKind::Extensions, "100", kCurrentValid, f, false, false, f.rowId);
    EXPECT_THAT(valids(UnitKind::Extensions, "100"), ::testing::ElementsAre("3000-01-01:C", "2024-01-31:B"));
    f.group = "D";
    EXPECT_EQ(changeVersion(db, UnitKind::Extensions, "100", f, today, f.rowId), VersionChange::Done);
    EXPECT_THAT(valids(UnitKind::Extensions, "100"),
                ::testing::ElementsAre("3000-01-01:D", "2024-03-15:C", "2024-01-31:B"));
}

TEST_F(VersionsTest, APinChangeKeepsItsNode)
{
    db.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "ID", "Nod", "Valid") VALUES ('1234', 'A', 1, '3000-01-01'))");
    UnitFields f = readVersions(db, UnitKind::Pins, "1234").front();
    changeVersion(db, UnitKind::Pins, "1234", f, today);
    EXPECT_EQ(one(site, R"(SELECT "Nod" FROM "pinkod.dbf" WHERE "Valid" = '3000-01-01')"), "1");
}

TEST_F(VersionsTest, ATrunkChangeWritesTheCostCentreAndCarriesTheTrunkGroupAsText)
{
    db.execute(R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "Csop", "GRP", "Valid")
                  VALUES ('010000000001', '3612345', 'A', 4, '3000-01-01'))");
    UnitFields f = readVersions(db, UnitKind::Trunks, "010000000001").front();
    f.group = "B";
    changeVersion(db, UnitKind::Trunks, "010000000001", f, today);
    EXPECT_EQ(one(site, R"(SELECT "Telszam" || '/' || "Csop" || '/' || "GRP" || '/' || "KodTbl" FROM "pabx4.dbf"
                           WHERE "Valid" = '3000-01-01')"),
              "3612345/B/4/4");
}

TEST_F(VersionsTest, RedatingAnOlderVersionIsRefusedOnADayAnotherVersionEnds)
{
    addExtension("100", "C");
    addExtension("100", "B", "2023-06-30");
    addExtension("100", "A", "2022-12-31");
    EXPECT_EQ(redateVersion(db, UnitKind::Extensions, "100", Date{2022, 12, 31}, Date{2023, 6, 30}),
              VersionChange::Refused);
    EXPECT_EQ(redateVersion(db, UnitKind::Extensions, "100", Date{2023, 6, 30}, kCurrentValid), VersionChange::Refused);
    EXPECT_EQ(redateVersion(db, UnitKind::Extensions, "100", kCurrentValid, Date{2024, 1, 1}), VersionChange::Refused);
    EXPECT_EQ(redateVersion(db, UnitKind::Extensions, "100", Date{2022, 12, 31}, Date{2023, 1, 31}),
              VersionChange::Done);
    EXPECT_THAT(valids(UnitKind::Extensions, "100"),
                ::testing::ElementsAre("3000-01-01:C", "2023-06-30:B", "2023-01-31:A"));
}

TEST_F(VersionsTest, DeletingAnOlderVersionLeavesTheOthers)
{
    addExtension("100", "C");
    addExtension("100", "B", "2023-06-30");
    EXPECT_FALSE(deleteVersion(db, UnitKind::Extensions, "100", kCurrentValid));
    EXPECT_TRUE(deleteVersion(db, UnitKind::Extensions, "100", Date{2023, 6, 30}));
    EXPECT_THAT(valids(UnitKind::Extensions, "100"), ::testing::ElementsAre("3000-01-01:C"));
}

TEST_F(VersionsTest, EditingSeveralUnitsLeavesTheirNamesAndAddresses)
{
    for (const char* key : {"100", "101", "102", "103", "104"})
        addExtension(key, "A", "3000-01-01", std::string("Name ") + key);
    UnitFields f;
    f.group = "B";
    f.fizmod = "C";
    f.impdij = 2;
    f.elof = 50;
    f.room = "7";
    f.nod = 2;
    f.workStart = 3600;
    f.workEnd = 7200;
    for (const char* key : {"100", "101", "102", "103", "104"})
        updateVersion(db, UnitKind::Extensions, key, kCurrentValid, f, true);
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Csoport" = 'B' AND "Fizmod" = 'C' AND
                           "ImpDij" = 2 AND "Elof" = 50 AND "SAP" = '7' AND "Nod" = 2 AND "MIdoBef" = 7200)"),
              "5");
    EXPECT_EQ(one(site, R"(SELECT "Nev" FROM "mellek.dbf" WHERE "Mellek" = '103')"), "Name 103");
}

// The store refuses by the rules the web pages share: nothing written for a new unit without a
// key or with one any version has, nor for a text longer than its column.
TEST_F(VersionsTest, TheStoreRefusesWhatTheRulesOfUnitsRefuse)
{
    addExtension("100", "A", "2023-12-31");
    const std::string rows = R"(SELECT COUNT(*) FROM "mellek.dbf")";
    const std::string before = one(site, rows);
    const auto extension = [](std::string key, std::string name, std::string cim1) {
        UnitFields f;
        f.key = std::move(key);
        f.name = std::move(name);
        f.cim1 = std::move(cim1);
        return f;
    };
    const struct {
        UnitFields fields;
        std::string refusal;
    } cases[] = {
        {extension(" ", "Name", ""), "@cCodeEmpty"},
        {extension("100", "Name", ""), "@cCodeExists: 100"},
        {extension("1234567890123", "Name", ""), "@cTooLong12: 1234567890123"},
        {extension("201", std::string(31, 'n'), ""), "@cTooLong30: " + std::string(31, 'n')},
        {extension("201", "Name", std::string(21, 'c')), "@cTooLong20: " + std::string(21, 'c')},
    };
    for (const auto& c : cases) {
        try {
            insertUnit(db, UnitKind::Extensions, c.fields);
            ADD_FAILURE() << c.fields.key << " stored";
        } catch (const klv::Refused& r) {
            EXPECT_EQ(r.key() + r.detail(), c.refusal);
        }
        EXPECT_EQ(one(site, rows), before);
    }
    EXPECT_THROW(updateVersion(db, UnitKind::Extensions, "100", Date{2023, 12, 31},
                               extension("100", std::string(31, 'n'), ""), false),
                 klv::Refused);
    // With several units the name is not written, so it is not asked about.
    updateVersion(db, UnitKind::Extensions, "100", Date{2023, 12, 31}, extension("100", std::string(31, 'n'), ""),
                  true);
    EXPECT_EQ(one(site, R"(SELECT "Nev" FROM "mellek.dbf" WHERE "Mellek" = '100')"), "Ext 100");
}

TEST_F(VersionsTest, WhatADialogMayStore)
{
    addExtension("100", "A");
    db.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "Valid") VALUES ('1234', '3000-01-01'))");
    struct Case {
        UnitKind kind;
        const char* typed;
        bool isNew;
        bool several;
        const char* own;
        bool may;
    };
    const Case cases[] = {
        {UnitKind::Extensions, "", true, false, "", false},
        {UnitKind::Extensions, "100", true, false, "", false},
        {UnitKind::Extensions, "101", true, false, "", true},
        {UnitKind::Extensions, "100", false, false, "100", true},
        {UnitKind::Extensions, "101", false, false, "100", false},
        {UnitKind::Pins, "9999", false, false, "1234", true},
        {UnitKind::Pins, "1234", false, false, "1234", true},
        {UnitKind::Extensions, "", false, true, "100", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayStore(db, c.kind, c.typed, c.isNew, c.several, c.own), c.may) << c.typed << " new " << c.isNew;
}

}  // namespace
