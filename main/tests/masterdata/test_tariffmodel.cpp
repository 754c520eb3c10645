// The tariff model as its editors keep it: tariff versions, fees as shown and stored, packages
// with their delete and clone, dialling codes, places and the code file, place choices by
// package, charge groups and zone names.
#include "main/tests/masterdata/masterdatafixture.h"

#include "main/core/masterdata/chargegroups.h"
#include "main/core/masterdata/codefile.h"
#include "main/core/masterdata/diallingcodes.h"
#include "main/core/masterdata/packageclone.h"
#include "main/core/masterdata/packagecodes.h"
#include "main/core/masterdata/places.h"
#include "main/core/masterdata/primaryareas.h"
#include "main/core/masterdata/servicepackages.h"
#include "main/core/masterdata/tarifffees.h"
#include "main/core/masterdata/tariffstore.h"
#include "platform/rules/refused.h"
#include "testsupport/rights.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using klv::Date;
using klv::Refused;
using klv::TariffKey;
using klv::TariffStore;
using mdtest::refusal;
using ::testing::ElementsAre;

class TariffModel : public mdtest::MasterDataTest {
protected:
    TariffStore tariffs{shared};

    // Builds base fields that pass every check saveBase makes here: 60-second units, a midnight
    // time limit and "-" as the first-period zone, which firstZoneItem reads as no zone. The id is
    // left empty unless given, so tests that only rename leave the id check alone.
    klv::TariffBase base(const std::string& name, const std::string& id = "")
    {
        klv::TariffBase b;
        b.desr = name;
        b.id = id;
        b.unitLength = 60;
        b.timeLimit = "00:00:00";
        b.firstPeriodZone = "-";
        return b;
    }
};

// Package 7 has no tariffs, so its first one is 1. Package 3 holds numbers 1, 2 and 5, and the new
// one is 6: the highest plus one, so the gap at 3 is not filled. The created row carries the
// default zone pattern, unit length 1, 30 first-period seconds and 3000-01-01, the date that marks
// the current version.
TEST_F(TariffModel, NewTariffsAreNumberedAfterTheHighestOfTheirPackage)
{
    EXPECT_EQ(tariffs.create(klvtest::granted<klv::rights::Dij>(), 7).key.number, 1);
    exec(shared, R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID") VALUES (3, 1, '3000-01-01'),
                    (3, 2, '3000-01-01'), (3, 5, '3000-01-01'))");
    const klv::TariffRow r = tariffs.create(klvtest::granted<klv::rights::Dij>(), 3);
    EXPECT_EQ(r.key.number, 6);
    EXPECT_EQ(one(shared, R"(SELECT "ZONAK", "Egyseghossz", "ELSO_SEC", "VALID" FROM "tblDij.db"
                             WHERE "Szolg_ID" = 3 AND "Pr_ID" = 6)"),
              std::string(klv::kDefaultZones) + "|1|30|3000-01-01");
}

TEST_F(TariffModel, BaseFieldsAreCheckedBeforeAnythingIsWritten)
{
    // Both tariffs belong to package 1, so they are numbered 1 and 2. The checks below therefore
    // hit Pr_ID 2.
    const TariffKey a = tariffs.create(klvtest::granted<klv::rights::Dij>(), 1).key;
    const TariffKey b = tariffs.create(klvtest::granted<klv::rights::Dij>(), 1).key;
    tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), a, base("Helyi", "H1"));
    // The id H1 is already used by tariff a of the same package, so tariff b may not take it.
    EXPECT_EQ(refusal([&] { tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), b, base("Távolsági", "H1")); }),
              "@cIdExists");
    // This call breaks both the name rule and the id rule, and it is refused for the name.
    EXPECT_EQ(refusal([&] { tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), b, base("", "H1")); }), "@cNoName")
        << "the name is checked first";
    klv::TariffBase wrongTime = base("Távolsági", "B1");
    // There are no minutes 60 or hours 25 in this format, so 25:00 is refused.
    // FirstPeriodZoneAndTimeLimitTexts shows that two parts are read as hours and minutes.
    wrongTime.timeLimit = "25:00";
    EXPECT_EQ(refusal([&] { tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), b, wrongTime); }), "@cTimeLimit");
    klv::TariffBase noUnits = base("Távolsági", "B1");
    noUnits.unitLength = 0;
    EXPECT_EQ(refusal([&] { tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), b, noUnits); }), "@cUnitLength");
    // After four refusals, the DESR of tariff 2 is still NULL. Each check must therefore run
    // before any column of the row is written.
    EXPECT_EQ(one(shared, R"(SELECT COALESCE("DESR", '-') FROM "tblDij.db" WHERE "Pr_ID" = 2)"), "-");

    klv::TariffBase ok = base("Távolsági", "B1");
    // A one-digit hour is accepted here, and below it is stored padded as 01:02:03.
    ok.timeLimit = "1:02:03";
    ok.imod = 2;
    ok.firstPeriod = true;
    ok.firstPeriodSeconds = 60;
    // Item 3 of the first-zone list is stored as the text "2": items count from 1 and zone digits
    // from 0. It comes back as ELSO_DIJ 2, and the flag firstPeriod is stored as ELSO_IMP 1.
    ok.firstPeriodZone = klv::firstZoneStored(3);
    ok.chargeGroup = 4;
    tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), b, ok);
    EXPECT_EQ(one(shared, R"(SELECT "DESR", "ID", "Egyseghossz", "IMOD", "ITIME", "ELSO_IMP", "ELSO_SEC", "ELSO_DIJ",
                             "DIJCSOP" FROM "tblDij.db" WHERE "Pr_ID" = 2)"),
              "Távolsági|B1|60|2|01:02:03|1|60|2|4");
    // Reading the version back gives the stored text, not the list item it was made from.
    EXPECT_EQ(tariffs.version(b)->firstPeriodZone, "2");
}

TEST_F(TariffModel, FirstPeriodZoneAndTimeLimitTexts)
{
    // The mapping is item n to digit n-1, with item 0 stored as "-". firstZoneItem inverts it and
    // also takes an empty text as item 0.
    EXPECT_EQ(klv::firstZoneStored(0), "-");
    EXPECT_EQ(klv::firstZoneStored(1), "0");
    EXPECT_EQ(klv::firstZoneStored(10), "9");
    EXPECT_EQ(klv::firstZoneItem("-"), 0);
    EXPECT_EQ(klv::firstZoneItem(""), 0);
    EXPECT_EQ(klv::firstZoneItem("0"), 1);
    EXPECT_EQ(klv::firstZoneItem("9"), 10);
    // Three parts read as h:m:s, so 0:01:30 is 90 seconds. Two parts read as hours and minutes:
    // 12:30 is 12*3600 + 30*60 = 45000.
    EXPECT_EQ(klv::timeLimitSeconds("0:01:30"), 90);
    EXPECT_EQ(klv::timeLimitSeconds("12:30"), 45000);
    // These are refused: empty text, one part, four parts, letters, minutes of 60, and an empty
    // part between two colons.
    for (const char* wrong : {"", "12", "1:2:3:4", "aa:00", "10:60:00", "1::2"})
        EXPECT_EQ(klv::timeLimitSeconds(wrong), std::nullopt) << wrong;
    // 3723 seconds is 1 h, 2 min and 3 s, and each part is shown with two digits.
    EXPECT_EQ(klv::timeLimitText(3723), "01:02:03");
}

TEST_F(TariffModel, FeesShownAndStoredInEachDisplay)
{
    using klv::FeeDisplay;
    // A comma is taken as the decimal point. Any text left over refuses the whole entry rather
    // than reading a prefix.
    EXPECT_EQ(klv::typedFee("12,5"), 12.5);
    EXPECT_EQ(klv::typedFee("12.5x"), std::nullopt);
    // Net per minute with 30-second units: 12 a minute is 6 a unit.
    EXPECT_DOUBLE_EQ(klv::storedUnitFee(12, FeeDisplay::NetPerMinute, 30, 27), 6);
    // The last argument acts as a percentage on top of the net amount. Gross 12.7 a minute / 1.27
    // = 10 net a minute, and 30-second units halve that to 5 a unit.
    EXPECT_DOUBLE_EQ(klv::storedUnitFee(12.7, FeeDisplay::GrossPerMinute, 30, 27), 5);
    EXPECT_DOUBLE_EQ(klv::storedUnitFee(12.7, FeeDisplay::Unit, 30, 27), 12.7);
    // A connection fee has no unit length, so only the percentage is taken off: 12.7 / 1.27 = 10.
    EXPECT_DOUBLE_EQ(klv::storedConnectionFee(12.7, FeeDisplay::GrossPerMinute, 27), 10);
    // Display reverses storage and uses four decimals. 6 a unit at 30 s is 12 a minute, and 5 net
    // becomes 10 a minute, then 12.7 gross.
    EXPECT_EQ(klv::shownUnitFee(6, FeeDisplay::NetPerMinute, 30, 27), "12.0000");
    EXPECT_EQ(klv::shownUnitFee(5, FeeDisplay::GrossPerMinute, 30, 27), "12.7000");
    // A per-minute display cannot be derived without a unit length, so it shows "None". The Unit
    // display needs no length and still shows the stored value.
    EXPECT_EQ(klv::shownUnitFee(5, FeeDisplay::NetPerMinute, 0, 27), "None");
    EXPECT_EQ(klv::shownUnitFee(5, FeeDisplay::Unit, 0, 27), "5.0000");
    EXPECT_EQ(klv::shownConnectionFee(10, FeeDisplay::GrossPerMinute, 27), "12.7000");
}

TEST_F(TariffModel, FeesOfATariffWithoutUnitsKeepItsUnitFees)
{
    // This is the only tariff of package 1, so it alone is in tblDij.db, which the unqualified
    // queries below rely on.
    const TariffKey k = tariffs.create(klvtest::granted<klv::rights::Dij>(), 1).key;
    std::array<double, 10> a{}, i{};
    a[1] = 10;
    i[1] = 3;
    tariffs.saveFees(klvtest::granted<klv::rights::Dij>(), k, a, i);
    // The unit length is set to 0 behind the store's back. The next save then meets a tariff
    // without units.
    exec(shared, R"(UPDATE "tblDij.db" SET "Egyseghossz" = 0)");
    a[1] = 20;
    tariffs.saveFees(klvtest::granted<klv::rights::Dij>(), k, a, std::array<double, 10>{});
    EXPECT_EQ(one(shared, R"(SELECT "A1", "I1" FROM "tblDij.db")"), "20|3");
}

TEST_F(TariffModel, ZonesAreSetByHourAndDayKind)
{
    const TariffKey k = tariffs.create(klvtest::granted<klv::rights::Dij>(), 1).key;
    // Hour columns run from 1 to 24 and map to hour-1 in the pattern. Column 9 on day kind 1 sets
    // index 8, and the whole updated pattern is returned.
    const std::string z = tariffs.setZone(klvtest::granted<klv::rights::Dij>(), k, 1, 9, '3');  // workday, hour 8
    EXPECT_EQ(z[8], '3');
    // Day kind 2 starts 24 places in, so column 24 lands at index 24 + 23 = 47, the last of 48.
    tariffs.setZone(klvtest::granted<klv::rights::Dij>(), k, 2, 24, '9');  // holiday, hour 23
    const std::string stored = one(shared, R"(SELECT "ZONAK" FROM "tblDij.db")");
    EXPECT_EQ(stored.substr(8, 1), "3");
    EXPECT_EQ(stored.substr(47, 1), "9");
    // Day kind 3 has no part in the 48-place pattern. The call returns the stored pattern
    // unchanged.
    EXPECT_EQ(tariffs.setZone(klvtest::granted<klv::rights::Dij>(), k, 3, 1, '5'), stored)
        << "outside the hours nothing changes";

    exec(shared, R"(UPDATE "tblDij.db" SET "ZONAK" = '11')");
    // The stored pattern "11" is first padded to 48 places with '0'. Index 0 is then set to 2, and
    // the second 1 stays.
    EXPECT_EQ(tariffs.setZone(klvtest::granted<klv::rights::Dij>(), k, 1, 1, '2'), "21" + std::string(46, '0'))
        << "a short pattern is padded with zeros";
}

TEST_F(TariffModel, ClosingAVersionKeepsACopyAndRefusesOverlaps)
{
    const TariffKey k = tariffs.create(klvtest::granted<klv::rights::Dij>(), 1).key;
    tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), k, base("Helyi", "H1"));
    // Closing copies the current row as a dated version carrying every field, name, id, zones and
    // first-period seconds included. The 3000-01-01 row remains the current one.
    tariffs.closeVersion(klvtest::granted<klv::rights::Dij>(), 1, k.number, {2024, 6, 30});
    EXPECT_THAT(rows(shared, R"(SELECT "VALID", "DESR", "ID", "ZONAK", "ELSO_SEC" FROM "tblDij.db" ORDER BY "VALID")"),
                ElementsAre("2024-06-30|Helyi|H1|" + std::string(klv::kDefaultZones) + "|0",
                            "3000-01-01|Helyi|H1|" + std::string(klv::kDefaultZones) + "|0"));
    // A second close on the same date would give two versions with one key.
    EXPECT_EQ(refusal([&] {
                  tariffs.closeVersion(klvtest::granted<klv::rights::Dij>(), 1, k.number, {2024, 6, 30});
              }),
              "@cValidExists");
    // A close date earlier than the latest closed version is refused, as versions must stay in
    // date order.
    EXPECT_EQ(refusal([&] {
                  tariffs.closeVersion(klvtest::granted<klv::rights::Dij>(), 1, k.number, {2024, 5, 31});
              }),
              "@cValidOrder");
    // The current marker date cannot be used for a close, as the current row already holds it.
    EXPECT_EQ(
        refusal([&] { tariffs.closeVersion(klvtest::granted<klv::rights::Dij>(), 1, k.number, klv::kCurrentValid); }),
        "@cValidExists");
    tariffs.closeVersion(klvtest::granted<klv::rights::Dij>(), 1, k.number, {2024, 12, 31});
    // Versions come newest first, so the current row leads and the closed dates follow in
    // descending order.
    const std::vector<klv::TariffRow> v = tariffs.versions(1, k.number);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].key.valid, klv::kCurrentValid);
    EXPECT_EQ(v[1].key.valid, (Date{2024, 12, 31}));
    EXPECT_EQ(v[2].key.valid, (Date{2024, 6, 30}));

    // deleteVersion removes just the one keyed row. deleteTariff below removes every version of
    // the number.
    tariffs.deleteVersion(klvtest::granted<klv::rights::Dij>(), v[1].key);
    EXPECT_EQ(tariffs.versions(1, k.number).size(), 2u);
    tariffs.deleteTariff(klvtest::granted<klv::rights::Dij>(), 1, k.number);
    EXPECT_TRUE(tariffs.versions(1, k.number).empty());
}

TEST_F(TariffModel, ARowWithoutValidIsTheCurrentVersionAndReadingLeavesItAlone)
{
    // This row is written with no VALID, as a row without a date.
    exec(shared, R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "DESR", "Egyseghossz") VALUES (1, 1, 'Régi', 60))");
    // Such a row counts as both a current tariff and a version.
    ASSERT_THAT(tariffs.currentTariffs(1), ::testing::SizeIs(1));
    ASSERT_EQ(tariffs.versions(1, 1).size(), 1u);
    // Reading it did not fill in VALID, so the column is still NULL.
    EXPECT_EQ(one(shared, R"(SELECT COALESCE("VALID", 'none') FROM "tblDij.db")"), "none");
    // A key with the current marker finds and updates the undated row.
    tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), {1, 1, klv::kCurrentValid}, base("Új név"));
    EXPECT_EQ(one(shared, R"(SELECT "DESR" FROM "tblDij.db")"), "Új név");
}

class Packages : public mdtest::MasterDataTest {
protected:
    klv::ServicePackages store{shared};
};

TEST_F(Packages, ProvidersWithPackagesStay)
{
    // Providers are numbered from 1 in order of creation.
    const int p = store.addProvider(klvtest::granted<klv::rights::Szolg>(), "Első");
    EXPECT_EQ(p, 1);
    EXPECT_EQ(store.addProvider(klvtest::granted<klv::rights::Szolg>(), "Második"), 2);
    // The package made here is package 1, as deletePackage(1) below shows. Its provider now has a
    // package.
    store.insertPackage(klvtest::granted<klv::rights::Szolg>(), store.nextPackageId(), "Alap", "12", p);
    EXPECT_TRUE(store.providerHasPackages(p));
    EXPECT_EQ(refusal([&] { store.deleteProvider(klvtest::granted<klv::rights::Szolg>(), p); }), "@cProviderInUse");
    // The id 2 is new, so this refusal comes from the name "Alap", which is already taken.
    EXPECT_EQ(refusal([&] { store.insertPackage(klvtest::granted<klv::rights::Szolg>(), 2, "Alap", "", p); }),
              "@cPackageExists");
    // A package must name a provider. An unnamed one is refused even with a fresh id and name.
    EXPECT_EQ(
        refusal([&] { store.insertPackage(klvtest::granted<klv::rights::Szolg>(), 2, "Másik", "", std::nullopt); }),
        "@cNoProvider");
    store.deletePackage(klvtest::granted<klv::rights::Szolg>(), 1);
    EXPECT_FALSE(store.providerHasPackages(p));
    store.deleteProvider(klvtest::granted<klv::rights::Szolg>(), p);
    // Only "Második" is left once the provider without packages is deleted.
    EXPECT_EQ(store.providers().size(), 1u);
}

TEST_F(Packages, DeletingAPackageTakesEverythingOfItsOwnUnlessOthersBorrowItsTariffs)
{
    exec(shared, R"(INSERT INTO "szolg.db" VALUES (1, 'Alap', NULL), (2, 'Kölcsönző', NULL))");
    exec(shared, R"(INSERT INTO "szolgx.db" VALUES (1, 1), (1, 2))");
    // The csomag.db columns are Hely_ID, SP_ID, Hely_ID_Mod, PR_Kod and Sp_mod, as the clone test
    // reads them back. Package 2's row has Sp_mod 1, so it takes its tariff from package 1.
    exec(shared, R"(INSERT INTO "csomag.db" VALUES (10, 1, 10, '1', 1), (11, 2, 11, '1', 1))");
    exec(shared, R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID") VALUES (1, 1, '2024-01-31'),
                    (1, 1, '3000-01-01'))");
    // The refusal names the borrowing package in its detail, so the user can see who holds the
    // tariffs.
    try {
        store.deletePackage(klvtest::granted<klv::rights::Szolg>(), 1);
        FAIL() << "a package whose tariffs another package uses is kept";
    } catch (const Refused& r) {
        EXPECT_EQ(r.key(), "@cPackageInUse");
        EXPECT_EQ(r.detail(), "Kölcsönző");
    }
    // Both versions of the tariff survive the refused delete.
    EXPECT_EQ(one(shared, R"(SELECT COUNT(*) FROM "tblDij.db")"), "2");

    // Removing the borrower's place row frees package 1 for deletion.
    exec(shared, R"(DELETE FROM "csomag.db" WHERE "SP_ID" = 2)");
    store.deletePackage(klvtest::granted<klv::rights::Szolg>(), 1);
    // The counts join to "0011". Package 1's two tariffs and its csomag row are gone, and one
    // szolgx row and one szolg row, those of package 2, remain.
    EXPECT_EQ(one(shared, R"(SELECT (SELECT COUNT(*) FROM "tblDij.db") || (SELECT COUNT(*) FROM "csomag.db")
                             || (SELECT COUNT(*) FROM "szolgx.db") || (SELECT COUNT(*) FROM "szolg.db"))"),
              "0011");
}

TEST_F(Packages, AreasOfTheProviderAndTheirMove)
{
    exec(shared, R"(INSERT INTO "szolg.db" VALUES (1, 'Alap', NULL), (2, 'Másik', NULL))");
    exec(shared, R"(INSERT INTO "szolgx.db" VALUES (1, 1), (2, 2))");
    exec(shared, R"(INSERT INTO "helynev.db" VALUES (10, 'Győr'), (11, 'Pápa'))");
    klv::PrimaryAreas areas(shared);
    // An area is code, place and a third field. The code must be unique across all areas, whatever
    // the other two fields hold.
    areas.add(klvtest::granted<klv::rights::Primer>(), {"96", 10, 1});
    areas.add(klvtest::granted<klv::rights::Primer>(), {"89", 11, 1});
    EXPECT_EQ(refusal([&] { areas.add(klvtest::granted<klv::rights::Primer>(), {"96", 11, 2}); }), "@cAreaExists");
    EXPECT_EQ(store.areasOf(1).size(), 2u);
    // Package 1 alone holds areas here, so it cannot be deleted. Package 2, with none, can.
    EXPECT_FALSE(store.canDeletePackage(1)) << "the only package of a provider that serves areas";
    EXPECT_TRUE(store.canDeletePackage(2));
    // moveArea works by place: every area of place 11 gets 2 as its third field.
    store.moveArea(klvtest::granted<klv::rights::Szolg>(), 11, 2);
    ASSERT_EQ(store.areasOf(2).size(), 1u);
    EXPECT_EQ(store.areasOf(2)[0].name, "Pápa");
    // modify is keyed by the code "96" and sets both other fields, so "96" now matches "89" in
    // place and third field.
    areas.modify(klvtest::granted<klv::rights::Primer>(), {"96", 11, 2});
    EXPECT_THAT(rows(shared, R"(SELECT * FROM "Primer.db" ORDER BY "Prk")"), ElementsAre("89|11|2", "96|11|2"));
    areas.remove(klvtest::granted<klv::rights::Primer>(), "89");
    EXPECT_EQ(areas.codes(), std::vector<std::string>{"96"});
}

TEST_F(Packages, CloningCopiesPlaceChoicesAndCurrentTariffsOnly)
{
    // Package 1 has two place rows. The second has Sp_mod 3, a tariff of package 3.
    exec(shared, R"(INSERT INTO "csomag.db" VALUES (10, 1, 10, '1', 1), (11, 1, 12, '4', 3))");
    // Tariff 1 has a closed 2024 version and a current one. Tariff 2 has only an undated row.
    exec(shared, R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID", "DESR", "I1") VALUES
                    (1, 1, '2024-01-31', 'Régi', 1), (1, 1, '3000-01-01', 'Helyi', 2), (1, 2, NULL, 'Más', 3))");
    std::vector<std::pair<int, int>> steps;
    klv::clonePackage(klvtest::granted<klv::rights::Szolg>(), shared, 1, 5,
                      [&](int pass, int percent) { steps.emplace_back(pass, percent); });
    // Rows that used package 1's own tariffs (Sp_mod 1) now use the clone's (Sp_mod 5). The row
    // borrowing from package 3 keeps 3.
    EXPECT_THAT(rows(shared, R"(SELECT * FROM "csomag.db" WHERE "SP_ID" = 5 ORDER BY "Hely_ID")"),
                ElementsAre("10|5|10|1|5", "11|5|12|4|3"));
    // Only current versions are copied, so 'Régi' stays behind. The undated row arrives dated with
    // the current marker.
    EXPECT_THAT(rows(shared, R"(SELECT "Pr_ID", "VALID", "DESR", "I1" FROM "tblDij.db" WHERE "Szolg_ID" = 5
                                ORDER BY "Pr_ID")"),
                ElementsAre("1|3000-01-01|Helyi|2", "2|3000-01-01|Más|3"));
    // There are two passes, each reporting progress per row. With two place rows and two current
    // tariffs, each pass reports 50 and then 100.
    EXPECT_THAT(steps, ElementsAre(std::pair{0, 50}, std::pair{0, 100}, std::pair{1, 50}, std::pair{1, 100}));
}

class Codes : public mdtest::MasterDataTest {
protected:
    klv::DiallingCodes codes{shared};
};

TEST_F(Codes, KindsOrdersAndPlacesMadeOnTheWay)
{
    // Each add makes the named place if no place of that name exists. Four codes with four names
    // make four places.
    codes.add(klvtest::granted<klv::rights::TavKod>(), "2", "Budapest");
    codes.add(klvtest::granted<klv::rights::TavKod>(), "0696", "Győr");
    codes.add(klvtest::granted<klv::rights::TavKod>(), "0036", "Külföld");
    codes.add(klvtest::granted<klv::rights::TavKod>(), "06", "Belföld");
    EXPECT_EQ(one(shared, R"(SELECT COUNT(*) FROM "helynev.db")"), "4");
    codes.add(klvtest::granted<klv::rights::TavKod>(), "0694", "Győr");
    EXPECT_EQ(one(shared, R"(SELECT COUNT(*) FROM "helynev.db")"), "4") << "an existing place is reused";
    using Lines = std::vector<std::string>;
    const auto codesOf = [this](klv::CodeKind kind, klv::CodeOrder order) {
        Lines out;
        for (const klv::CodeLine& l : codes.lines(kind, order))
            out.push_back(l.code);
        return out;
    };
    // Code order is plain text order, so "2" sorts after every code that starts with "0".
    EXPECT_EQ(codesOf(klv::CodeKind::All, klv::CodeOrder::Code), (Lines{"0036", "06", "0694", "0696", "2"}));
    // Going by these results, a code not starting with "0" is local, "06…" codes are national and
    // "0036" is international.
    EXPECT_EQ(codesOf(klv::CodeKind::Local, klv::CodeOrder::Code), (Lines{"2"}));
    // Name order follows the place: Belföld, then the two Győr codes.
    EXPECT_EQ(codesOf(klv::CodeKind::National, klv::CodeOrder::Name), (Lines{"06", "0694", "0696"}));
    EXPECT_EQ(codesOf(klv::CodeKind::International, klv::CodeOrder::Code), (Lines{"0036"}));
    codes.setPlace(klvtest::granted<klv::rights::TavKod>(), "0694", "Tata");
    // Index 1 of national codes in code order is "0694", now moved to the new place Tata.
    EXPECT_EQ(codes.lines(klv::CodeKind::National, klv::CodeOrder::Code)[1].place, "Tata");
    EXPECT_EQ(refusal([&] { codes.add(klvtest::granted<klv::rights::TavKod>(), "2", "Budapest"); }), "@cCodeExists");

    klv::Places places(shared);
    // The Database lives only inside the lambda, so it is closed again before the Places calls
    // below.
    const int budapest = *[&] {
        klv::Database db(shared);
        return klv::findPlace(db, "Budapest");
    }();
    // A place that a dialling code still uses cannot be removed.
    EXPECT_EQ(refusal([&] { places.remove(klvtest::granted<klv::rights::TavKod>(), budapest); }), "@cHasznalt");
    codes.remove(klvtest::granted<klv::rights::TavKod>(), "2");
    places.remove(klvtest::granted<klv::rights::TavKod>(), budapest);
    // Five places existed (four names plus Tata). Removing Budapest leaves 4.
    EXPECT_EQ(places.all().size(), 4u);
}

// The code file has no quotes, so a place name with ";" could not be read back: no way of making
// a place gives one.
TEST_F(Codes, APlaceNameCannotHoldASemicolon)
{
    klv::Places places(shared);
    const int gyor = places.add(klvtest::granted<klv::rights::TavKod>(), "Győr");
    // Making a place, renaming it, adding a code with a new place and repointing a code each meet
    // the same rule.
    const std::function<void()> makers[] = {
        [&] { places.add(klvtest::granted<klv::rights::TavKod>(), "Győr; Moson"); },
        [&] { places.rename(klvtest::granted<klv::rights::TavKod>(), gyor, "Győr;Moson"); },
        [&] { codes.add(klvtest::granted<klv::rights::TavKod>(), "0696", "Győr;Moson"); },
        [&] { codes.setPlace(klvtest::granted<klv::rights::TavKod>(), "0696", ";"); },
    };
    for (const auto& make : makers)
        EXPECT_EQ(refusal(make), "@cPlaceSemicolon");
    // The rename was refused too, so the place keeps its name. No code was written.
    EXPECT_THAT(rows(shared, R"(SELECT "Hely" FROM "helynev.db")"), ElementsAre("Győr"));
    EXPECT_THAT(rows(shared, R"(SELECT * FROM "kodok.db")"), ::testing::IsEmpty());
}

// A place without a name names no call, and a name longer than its column would be stored cut
// while the window shows it whole: no way of making or naming a place takes either.
TEST_F(Codes, APlaceNameIsNeitherBlankNorLongerThanItsColumn)
{
    klv::Places places(shared);
    const int gyor = places.add(klvtest::granted<klv::rights::TavKod>(), "Győr");
    codes.add(klvtest::granted<klv::rights::TavKod>(), "0696", "Győr");
    // The name is 36 characters and the column takes 30.
    const std::string longName = "Győr-Moson-Sopron vármegye székhelye";  // 36 characters
    const struct {
        std::function<void()> make;
        std::string key;
    } cases[] = {
        {[&] { places.add(klvtest::granted<klv::rights::TavKod>(), ""); }, "@cPlaceEmpty"},
        {[&] { places.add(klvtest::granted<klv::rights::TavKod>(), "   "); }, "@cPlaceEmpty"},
        {[&] { places.rename(klvtest::granted<klv::rights::TavKod>(), gyor, ""); }, "@cPlaceEmpty"},
        {[&] { codes.add(klvtest::granted<klv::rights::TavKod>(), "0699", ""); }, "@cPlaceEmpty"},
        {[&] { codes.setPlace(klvtest::granted<klv::rights::TavKod>(), "0696", " "); }, "@cPlaceEmpty"},
        {[&] { places.add(klvtest::granted<klv::rights::TavKod>(), longName); }, "@cTooLong"},
        {[&] { places.rename(klvtest::granted<klv::rights::TavKod>(), gyor, longName); }, "@cTooLong"},
        {[&] { codes.add(klvtest::granted<klv::rights::TavKod>(), "0699", longName); }, "@cTooLong"},
        {[&] { codes.add(klvtest::granted<klv::rights::TavKod>(), "06123456789012345", "Győr"); },
         "@cTooLong"},  // 17 characters of 16
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.make), c.key);
    EXPECT_THAT(rows(shared, R"(SELECT "Hely" FROM "helynev.db")"), ElementsAre("Győr"));
    // The code 0696 still points at place 1, so setPlace with a blank name changed nothing.
    EXPECT_THAT(rows(shared, R"(SELECT "KOD" || '|' || "Hely_ID" FROM "kodok.db")"), ElementsAre("0696|1"));
    // At 30 characters the name is taken, though ő and é make it 32 bytes in UTF-8. Length is
    // therefore counted in characters. It gets id 2, after Győr.
    EXPECT_EQ(places.add(klvtest::granted<klv::rights::TavKod>(), "Győr-Moson-Sopron megye székhe"), 2)
        << "30 characters fit";
}

TEST_F(Codes, CodeFileRoundTripAndAFailedImportChangesNothing)
{
    codes.add(klvtest::granted<klv::rights::TavKod>(), "06", "Belföld");
    codes.add(klvtest::granted<klv::rights::TavKod>(), "0696", "Győr");
    // Code 0099 points at place 77, which does not exist in helynev.db.
    exec(shared, R"(INSERT INTO "kodok.db" VALUES ('0099', 77))");  // a place that is gone
    const std::string file = klv::exportCodeFile(shared);
    // The export is a header line and then one line per code, sorted by code, joined with CRLF.
    // The missing place gives an empty name, while its id 77 is still written.
    EXPECT_EQ(file, "KOD;HELY;HELY_ID\r\n0099;;77\r\n06;Belföld;1\r\n0696;Győr;2\r\n");

    // The export comes back in as it went out: the code of the missing place keeps its id, and
    // no place is made without a name.
    const auto table = [this] {
        // This is a snapshot of codes followed by places, in key order, to compare whole tables
        // before and after an import.
        std::vector<std::string> all = rows(shared, R"(SELECT * FROM "kodok.db" ORDER BY "KOD")");
        for (const std::string& place : rows(shared, R"(SELECT * FROM "helynev.db" ORDER BY "Hely_ID")"))
            all.push_back(place);
        return all;
    };
    const std::vector<std::string> exported = table();
    // The header line is skipped and three code lines are taken. Re-importing its own export
    // changes neither table.
    EXPECT_EQ(klv::importCodeFile(klvtest::granted<klv::rights::TavKod>(), shared, file), 3);
    EXPECT_EQ(table(), exported);
    EXPECT_EQ(klv::exportCodeFile(shared), file);
    // A line without a name takes the place of its id as it stands.
    EXPECT_EQ(klv::importCodeFile(klvtest::granted<klv::rights::TavKod>(), shared, "h\r\n0697;;2\r\n0698;  ;2\r\n"), 2);
    EXPECT_THAT(rows(shared, R"(SELECT k."KOD", h."Hely" FROM "kodok.db" k JOIN "helynev.db" h USING ("Hely_ID"))"),
                ElementsAre("0697|Győr", "0698|Győr"));

    // Two columns: places by name, new ones numbered on; an empty id skips the line.
    EXPECT_EQ(klv::importCodeFile(klvtest::granted<klv::rights::TavKod>(), shared,
                                  "header\n1;Budapest\n0696;Győr\n0620;Mobil;\nno separator\n"),
              2);
    EXPECT_THAT(rows(shared, R"(SELECT k."KOD", k."Hely_ID", h."Hely" FROM "kodok.db" k
                                JOIN "helynev.db" h USING ("Hely_ID") ORDER BY k."KOD")"),
                ElementsAre("0696|2|Győr", "1|3|Budapest"));

    // A file that cannot be taken whole changes nothing, and says which line breaks which rule.
    const std::vector<std::string> kept = table();
    const struct {
        const char* file;
        int line;
        const char* key;
    } bad[] = {
        {"h\r\n5;A;1\r\n5;B;2\r\n", 3, "@cCodeExists"},
        {"h\r\n5;A;x1\r\n", 2, "@cNoPlaceId"},
        {"h\r\n0696;Győr;2\r\n;Győr;5\r\n", 3, "@cCodeEmpty"},
        {"h\r\n  ;Győr\r\n", 2, "@cCodeEmpty"},
        {"h\r\n0696;Győr; Moson;2\r\n", 2, "@cPlaceSemicolon"},
        {"h\r\n0697;  \r\n", 2, "@cPlaceEmpty"},
        // Longer than its column: cut, it would be another code or name than the file's.
        {"h\r\n06123456789012345;Győr;2\r\n", 2, "@cTooLong"},
        {"h\r\n0696;Győr-Moson-Sopron vármegye székhelye;2\r\n", 2, "@cTooLong"},
        {"h\r\n0696;Győr-Moson-Sopron vármegye székhelye\r\n", 2, "@cTooLong"},
        // A place named as another place, letter case aside.
        {"h\r\n0696;budapest;2\r\n", 2, "@cPlaceExists"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.file);
        try {
            klv::importCodeFile(klvtest::granted<klv::rights::TavKod>(), shared, b.file);
            ADD_FAILURE() << "imported";
        } catch (const klv::CodeFileError& e) {
            EXPECT_EQ(e.line(), b.line);
            EXPECT_EQ(e.key(), b.key);
        }
        // After every refused file the snapshot is unchanged, so an import writes all of its lines
        // or none of them.
        EXPECT_EQ(table(), kept);
    }
    try {
        klv::importCodeFile(klvtest::granted<klv::rights::TavKod>(), shared, "h\r\n0696;Győr;2\r\n;Győr;5\r\n");
    } catch (const klv::CodeFileError& e) {
        // The reported line text carries no CRLF.
        EXPECT_EQ(e.lineText(), ";Győr;5");
    }
    // Exactly as long as the columns: taken whole.
    EXPECT_EQ(klv::importCodeFile(klvtest::granted<klv::rights::TavKod>(), shared,
                                  "h\r\n0612345678901234;Győr-Moson-Sopron megye székhe;2\r\n"),
              1);
    // This is the only code left, since the import replaced the table.
    EXPECT_EQ(one(shared, R"(SELECT "KOD" FROM "kodok.db")"), "0612345678901234");
    // Windows-1250 text of an older file.
    klv::importCodeFile(klvtest::granted<klv::rights::TavKod>(), shared, "h\r\n0696;Gy\xF5r;2\r\n");
    EXPECT_EQ(one(shared, R"(SELECT "Hely" FROM "helynev.db" WHERE "Hely_ID" = 2)"), "Győr");
}

class PackageCodes : public mdtest::MasterDataTest {
protected:
    klv::PackageCodes store{shared};

    // Place 3, Nyugat, has no dialling code and serves only as a shown name. Package 1 has a
    // closed and a current version of tariff 1, and package 2 a current one.
    PackageCodes()
    {
        exec(shared, R"(INSERT INTO "szolg.db" VALUES (1, 'Alap', NULL), (2, 'Kedvező', NULL))");
        exec(shared, R"(INSERT INTO "helynev.db" VALUES (1, 'Győr'), (2, 'Pápa'), (3, 'Nyugat'))");
        exec(shared, R"(INSERT INTO "kodok.db" VALUES ('0696', 1), ('0695', 1), ('0689', 2))");
        exec(shared, R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID", "DESR") VALUES
                        (1, 1, '2024-01-31', 'Régi távolsági'), (1, 1, '3000-01-01', 'Távolsági'),
                        (2, 1, '3000-01-01', 'Olcsó'))");
    }

    // This flattens the lines of a package in code order as "code/place/shown|tariff name|package
    // of the tariff".
    std::vector<std::string> lineTexts(int package)
    {
        std::vector<std::string> out;
        for (const klv::PackageCodeLine& l : store.lines(package, klv::CodeKind::All, klv::PackageCodeOrder::Code))
            out.push_back(l.text() + "|" + l.tariff + "|" + std::to_string(l.tariffPackage));
        return out;
    }
};

TEST_F(PackageCodes, ChoicesByPlaceWithTheirTariffs)
{
    const std::vector<klv::TariffChoice> t = store.tariffs();
    ASSERT_EQ(t.size(), 2u) << "a tariff with versions is offered once";
    EXPECT_EQ(t[0].text(), "Alap -> Távolsági");
    // Adding by place takes every code of Győr, 0695 and 0696. Both are shown as Nyugat with
    // package 1's current tariff.
    store.add(klvtest::granted<klv::rights::TavKod>(), 1, "Győr", "Nyugat", t[0]);
    store.add(klvtest::granted<klv::rights::TavKod>(), 1, "Pápa", "Pápa", std::nullopt);
    EXPECT_THAT(lineTexts(1),
                ElementsAre("0689/Pápa/Pápa||1", "0695/Győr/Nyugat|Távolsági|1", "0696/Győr/Nyugat|Távolsági|1"));
    EXPECT_EQ(one(shared, R"(SELECT "PR_Kod", "Sp_mod" FROM "csomag.db" WHERE "Hely_ID" = 2)"), "0|1")
        << "no tariff: tariff 0 of the package itself";
    // Package 2 has no place rows, so it lists nothing.
    EXPECT_TRUE(lineTexts(2).empty());

    // Only the tariff changed on two lines of one place and one of another.
    const auto lines = store.lines(1, klv::CodeKind::All, klv::PackageCodeOrder::Code);
    // The empty change set alters only the tariff. Three code lines cover two places, and
    // csomag.db holds one row per place, so two rows change to tariff 1 of package 2.
    store.edit(klvtest::granted<klv::rights::TavKod>(), 1, lines, {}, "", "", t[1]);
    EXPECT_THAT(rows(shared, R"(SELECT "Hely_ID", "Hely_ID_Mod", "PR_Kod", "Sp_mod" FROM "csomag.db" ORDER BY 1)"),
                ElementsAre("1|3|1|2", "2|2|1|2"));
    // A new shown name creates its place first.
    klv::PackageCodeChanges shownOnly;
    shownOnly.shownName = true;
    // lines[0] is 0689 of Pápa, the first in code order. The shown name Dunántúl does not exist
    // yet, so it is made and set as Hely_ID_Mod of place 2's row.
    store.edit(klvtest::granted<klv::rights::TavKod>(), 1, {lines[0]}, shownOnly, "", "Dunántúl", t[1]);
    EXPECT_EQ(one(shared, R"(SELECT h."Hely" FROM "csomag.db" c JOIN "helynev.db" h ON h."Hely_ID" = c."Hely_ID_Mod"
                             WHERE c."Hely_ID" = 2)"),
              "Dunántúl");

    // The row is kept per place, so removing 0695 removes Győr's row. 0696 goes with it.
    store.remove(klvtest::granted<klv::rights::TavKod>(), 1, {"0695"});
    EXPECT_THAT(lineTexts(1), ElementsAre("0689/Pápa/Dunántúl|Olcsó|2")) << "every code of the place leaves";
    // Only places that have dialling codes are listed. Nyugat and Dunántúl are left out.
    EXPECT_THAT(store.codePlaceNames(), ElementsAre("Győr", "Pápa"));
}

TEST_F(TariffModel, ChargeGroupsAndZoneNames)
{
    klv::ChargeGroups groups(shared);
    // A fresh database already holds group 0, named "-------".
    ASSERT_EQ(groups.all().size(), 1u);
    EXPECT_EQ(groups.all()[0].name, "-------");
    EXPECT_EQ(groups.add(klvtest::granted<klv::rights::Dij>(), "Mobil", "M01"), 1);
    // Group 0 can be renamed but is still kept. After removing group 1 it is the only group left.
    groups.update(klvtest::granted<klv::rights::Dij>(), 0, "Alap", "");
    groups.remove(klvtest::granted<klv::rights::Dij>(), 1);
    ASSERT_EQ(groups.all().size(), 1u);
    EXPECT_EQ(groups.all()[0].name, "Alap");
    groups.renameZone(klvtest::granted<klv::rights::Dij>(), "3", "Csúcs");
    const auto zones = groups.zones();
    // There are always ten zones. A zone without a set name is shown as "Zona" and its digit.
    ASSERT_EQ(zones.size(), 10u);
    EXPECT_EQ(zones[3].name, "Csúcs");
    EXPECT_EQ(zones[4].name, "Zona 4");
}

}  // namespace
