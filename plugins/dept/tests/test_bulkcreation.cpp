// Bulk creation of numbered units: keys from the typed pattern, the site's defaults, only the
// missing keys, and the requests that create nothing.

#include "deptfixture.h"

#include "plugins/dept/core/bulkcreation.h"

#include <gmock/gmock.h>

using namespace klv::dept;

namespace {

// Each test gets the site and shared databases; create() returns how many units createUnits added
// for the range, pattern and defaults.
class BulkTest : public depttest::DeptFixture {
protected:
    klv::Database db{site};
    klv::Database sharedDb{shared};
    // Members are initialised in declaration order, so sharedDb must stay declared above defaults;
    // the defaults are read once per test for kSiteId and reused by every create().
    BulkDefaults defaults = readBulkDefaults(sharedDb, kSiteId);

    int create(UnitKind kind, const std::string& from, const std::string& to, const std::string& pattern)
    {
        return createUnits(db, BulkRequest{kind, from, to, pattern}, defaults);
    }
};

TEST_F(BulkTest, ExtensionKeysAreThePatternFollowedByTheNumber)
{
    // The range is inclusive, so 100..200 gives 101 keys, each the pattern "1" in front of the
    // number: 100 becomes 1100 and 200 becomes 1200.
    EXPECT_EQ(create(UnitKind::Extensions, "100", "200", "1"), 101);
    EXPECT_EQ(one(site, R"(SELECT MIN("Mellek") || '..' || MAX("Mellek") FROM "mellek.dbf")"), "1100..1200");
    // The other columns come from the site's defaults; Csoport stays NULL, shown as '-', so new
    // extensions are filed under no group.
    EXPECT_EQ(one(site, R"(SELECT "Nev" || '/' || "Fizmod" || '/' || "ImpDij" || '/' || "Elof" || '/' || "Nod" || '/'
                           || "Valid" || '/' || COALESCE("Csoport", '-') FROM "mellek.dbf" WHERE "Mellek" = '1150')"),
              "1150/A/2/10/1/3000-01-01/-");
}

TEST_F(BulkTest, APercentSignIsTextNotAFormat)
{
    // The pattern is copied literally, so 1..2 gives the keys "%s%n1" and "%s%n2".
    EXPECT_EQ(create(UnitKind::Extensions, "1", "2", "%s%n"), 2);
    EXPECT_EQ(one(site, R"(SELECT "Mellek" FROM "mellek.dbf" ORDER BY rowid)"), "%s%n1");
}

TEST_F(BulkTest, PinCodesArePaddedToThePatternsLength)
{
    // A four-character pattern pads each number to four digits: 7 becomes 0007 and 12 becomes
    // 0012, six keys in all.
    EXPECT_EQ(create(UnitKind::Pins, "7", "12", "0000"), 6);
    EXPECT_EQ(one(site, R"(SELECT group_concat("Kod", ' ') FROM "pinkod.dbf")"), "0007 0008 0009 0010 0011 0012");
    EXPECT_EQ(one(site, R"(SELECT "Fizmod" || '/' || "ImpDij" FROM "pinkod.dbf")"), "C/3");
}

TEST_F(BulkTest, TrunkPortsAreTheNodeAndTenDigits)
{
    // Here the empty pattern is unused; each port is the site's node text followed by the number
    // in ten digits, e.g. 1 becomes 01 + 0000000001.
    EXPECT_EQ(create(UnitKind::Trunks, "1", "3", ""), 3);
    EXPECT_EQ(one(site, R"(SELECT group_concat("Port", ' ') FROM "pabx4.dbf")"),
              "010000000001 010000000002 010000000003");
    EXPECT_EQ(one(site, R"(SELECT "Telszam" || '/' || "Imp" || '/' || "TMin" || '/' || "TMax" || '/' || "levon" || '/'
                           || "Elofiz" || '/' || "GRP" FROM "pabx4.dbf" ORDER BY rowid)"),
              "010000000001/1/20/3600/5/100/0");
}

TEST_F(BulkTest, ExistingKeysInAnyVersionAreLeftAlone)
{
    // 1101 exists only as an older version and 1103 as the current one; both still count as taken.
    addExtension("1101", "A", "2022-01-31");
    addExtension("1103", "A");
    // 1100..1104 are five keys, of which 1101 and 1103 are skipped, so 3 are created and the table
    // then holds 2 + 3 = 5 rows.
    EXPECT_EQ(create(UnitKind::Extensions, "100", "104", "1"), 3);
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf")"), "5");
}

TEST_F(BulkTest, RequestsThatCreateNothing)
{
    struct Case {
        UnitKind kind;
        const char* from;
        const char* to;
        const char* pattern;
        BulkProblem problem;
    };
    // The limit is 10000 units: 1..10000 passes while 1..10001 is TooMany, and the whole 32-bit
    // range is TooMany too. A leading space in from is accepted.
    const Case cases[] = {
        {UnitKind::Extensions, "x", "10", "", BulkProblem::BadFrom},
        {UnitKind::Extensions, "1", "1.5", "", BulkProblem::BadTo},
        {UnitKind::Extensions, "10", "9", "", BulkProblem::ToBelowFrom},
        {UnitKind::Extensions, "1", "10001", "", BulkProblem::TooMany},
        {UnitKind::Extensions, "-2147483648", "2147483647", "", BulkProblem::TooMany},
        {UnitKind::Pins, "1", "2", "0000000000000", BulkProblem::KeyTooLong},
        {UnitKind::Extensions, "1", "100", "ABCDEFGHIJK", BulkProblem::KeyTooLong},
        {UnitKind::Extensions, " 1", "10000", "", BulkProblem::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkBulkRequest(BulkRequest{c.kind, c.from, c.to, c.pattern}, defaults), c.problem)
            << c.from << ".." << c.to << " " << c.pattern;
    // A request that fails the check returns 0 and writes no row.
    EXPECT_EQ(create(UnitKind::Extensions, "10", "9", ""), 0);
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf")"), "0");
}

TEST_F(BulkTest, AMissingSiteRowGivesTheStartingDefaults)
{
    // Site 999 has no row in the shared database, so the starting defaults apply; with them the
    // trunk key is just the ten-digit number.
    const BulkDefaults d = readBulkDefaults(sharedDb, 999);
    EXPECT_EQ(d.extFizmod, "K");
    EXPECT_EQ(d.coMint, 30);
    EXPECT_EQ(d.coMaxt, 999999);
    EXPECT_EQ(bulkKey(UnitKind::Trunks, "", d.nodeText, 5), "0000000005");
}

}  // namespace
