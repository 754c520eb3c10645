// The cumulative list computation against a small organisation whose totals are worked out by
// hand: a three-level cost-centre tree, an extension that moved inside the period, PIN and
// account calls, trunk groups, fees and a mobile owner with two devices.

#include "cumulativetesting.h"
#include "testsupport/tablerows.h"

#include "main/core/cumulative/cumulativelist.h"
#include "main/core/cumulative/cumulativeprofile.h"

#include <cmath>

using namespace klv;
using namespace klv::cumulative;
using cumulativetest::Call;

namespace {

// Every call below falls in March 2024, the month that request() lists by default.
const Date kMar(int day) { return Date{2024, 3, day}; }

// One expected row: kind, code, node, level, order, count, net total, fee.
struct Expected {
    const char* exp;
    const char* egyseg;
    const char* ktgh;
    int strl;
    // In every case below the grand total row has trx 999999999, kind "2" and code "++++++++".
    int trx;
    int db;
    double ossz;
    double elof;
};

class CumulativeList : public cumulativetest::CumulativeSite {
protected:
    // Versions of one extension share a code. The version with an end date holds calls up to that
    // day and the undated one holds the later calls, so 101's calls of 10 March fall to K11 and
    // those of 20 and 25 March fall to K111.
    CumulativeList()
    {
        // The default group (blank code) is made by the table check.
        addCostCentre("K1", "Kereskedelem", "------");
        addCostCentre("K11", "Bolt", "K1");
        addCostCentre("K111", "Pénztár", "K11");
        addCostCentre("K2", "Műszak", "------");

        // 101 moved from K11 to K111 on 15 March.
        addExtension("101", "Anna", "K11", 500, kMar(15));
        addExtension("101", "Anna", "K111", 1000);
        addExtension("102", "Béla", "K2", 0);
        addExtension("103", "Cili", "K1", 200);
        addExtension("104", "Dani", "K11", 0);
        addExtension("105", "Ede", "", 0);
        // 199's version ended on 31 January, before the period, and none of the lists below shows
        // it.
        addExtension("199", "Régi", "K2", 0, Date{2024, 1, 31});

        addPin("P7", "Pál", "K2");
        addPin("P8", "Piri", "K11");
        addAccount("A1", "Projekt 1");
        addAccount("A2", "Projekt 2");
        addAccount("A3", "Projekt 3");

        addTrunkGroup(1, 0, "Külső");
        addTrunkGroup(2, 1, "Mobil vonalak");
        // P1 has two fee versions, 400 until 29 February and 600 after it; only the current 600
        // reaches the trunk fees below.
        addPort("P1", "061234567", 1, 400, Date{2024, 2, 29});
        addPort("P1", "061234567", 1, 600);
        addPort("P2", "067654321", 2, 400);

        // Calls without a direction code are the local ones: they alone pass when only the local
        // direction is on. M1 counts as mobile, and N1 and B1 give 101's later version one
        // domestic and one international call.
        addCall(Call("101", kMar(10), 10).withDur(60).withCo("P1"));
        // "M" marks a private call, whose 20 goes to magan; unmarked calls and "I" count as
        // official (hivat).
        addCall(Call("101", kMar(10), 20).withDk("M1").withDur(120).withOfficial("M").withCo("P1"));
        addCall(Call("101", kMar(20), 100).withDk("N1").withDur(300).withCo("P1"));
        addCall(Call("101", kMar(25), 30).withDk("B1").withDur(90).withOfficial("I").withCo("P1"));
        addCall(Call("102", kMar(5), 5).withDur(30).withCo("P2"));
        // chargeAbove is 0, so this call is left out and 102 counts 5 calls, not 6.
        addCall(Call("102", kMar(6), 0).withDur(20));  // no charge
        addCall(Call("104", kMar(7), 4.99).withDur(10));
        addCall(Call("105", kMar(8), 7).withDk("M1").withDur(40));
        // 300 still gets its own row in the flat lists. It has no place in the cost-centre tree,
        // which is why those totals are 3 lower: 637.99.
        addCall(Call("300", kMar(9), 3).withDur(15));  // unknown extension
        addCall(Call("102", kMar(11), 8).withDur(45).withPin("P7"));
        addCall(Call("104", kMar(12), 50).withDk("N1").withDur(60).withOfficial("M").withPin("P8"));
        // P9 is no known PIN, yet the Pins list still gives it a row of its own.
        addCall(Call("105", kMar(12), 1).withDur(5).withPin("P9"));  // unknown PIN
        addCall(Call("102", kMar(14), 300).withDur(100).withAcc("A1"));
        addCall(Call("102", kMar(14), 100).withDk("M1").withDur(50).withAcc("A2"));
        addCall(Call("102", kMar(15), 2).withDur(10).withAcc("A3"));
    }

    // Builds the default request: the whole of March up to 23:59:59, only calls with a charge, and
    // the site and total row names.
    CumulativeRequest request(ListKind kind)
    {
        CumulativeRequest r;
        r.kind = kind;
        r.siteFolder = site;
        r.periodStart = {kMar(1), {}};
        r.periodEnd = {kMar(31), Time::fromHms(23, 59, 59)};
        r.periodLabel = periodLabel(r.periodStart, r.periodEnd);
        r.calls.chargeAbove = 0.0;  // only calls with a charge
        // Only the Pins list names its no-code row; the Accounts list leaves the blank row
        // unnamed.
        r.noCodeName = isPinKind(kind) && kind == ListKind::Pins ? "Kód nélküli" : "";
        r.siteName = "Központ";
        r.totalName = "Mind összesen";
        // Per-version fees are asked for only in the Extensions list.
        r.versionFees = kind == ListKind::Extensions;
        return r;
    }

    // Each run opens its own Database on the site folder. The computed list is also stored in
    // GONGY.DBF, where the parameterised test reads it back through db.
    CumulativeResult run(const CumulativeRequest& r)
    {
        Database work(site);
        return runCumulativeList(work, r);
    }

    // The sizes are checked first, so a missing row stops the test before the loop indexes past
    // the end. SCOPED_TRACE names the row index and code, and money is compared to within 1e-9.
    static void expectRows(const std::vector<CumulativeRow>& rows, const std::vector<Expected>& expected)
    {
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].egyseg);
            const Expected& e = expected[i];
            EXPECT_EQ(rows[i].exp, e.exp);
            EXPECT_EQ(rows[i].egyseg, e.egyseg);
            EXPECT_EQ(rows[i].ktgh, e.ktgh);
            EXPECT_EQ(rows[i].strl, e.strl);
            EXPECT_EQ(rows[i].trx, e.trx);
            EXPECT_EQ(rows[i].db, e.db);
            EXPECT_NEAR(rows[i].ossz, e.ossz, 1e-9);
            EXPECT_NEAR(rows[i].elof, e.elof, 1e-9);
        }
    }
};

struct KindCase {
    const char* name;
    ListKind kind;
    std::vector<Expected> rows;
};

class CumulativeKinds : public CumulativeList, public ::testing::WithParamInterface<KindCase> {};

// Pins: the no-code row is 640.99 − 8 − 50 − 1 = 581.99 over 11 calls. CostCentrePins holds only
// P7 and P8, which are in the tree: 8 + 50 = 58. Accounts: the no-account row is 640.99 − 300 −
// 100 − 2 = 238.99. TrunkGroups counts only the five calls with a port: P1 = 10 + 20 + 100 + 30 =
// 160 and P2 = 5. Group 1 holds group 2 and P1, and group 0 holds group 1.
const std::vector<KindCase>& kindCases()
{
    // Extensions: 102 = 5 + 8 + 300 + 100 + 2 = 415, giving 14 calls and 640.99 in all. In the
    // cost-centre tree each node sums its subtree: K11 = 130 + 30 + 54.99 = 214.99. K1 adds 103,
    // which is listed with no calls, and 105, which has no cost centre, sits in the blank group.
    static const std::vector<KindCase> cases = {
        {"Extensions",
         ListKind::Extensions,
         {
             // Each version counts the calls of its window; the fee is the unit's once.
             {"1", "101", "", 0, 0, 2, 30, 0},
             {"1", "101", "", 0, 0, 2, 130, 1000},
             {"1", "102", "", 0, 0, 5, 415, 0},
             {"1", "104", "", 0, 0, 2, 54.99, 0},
             {"1", "105", "", 0, 0, 2, 8, 0},
             {"1", "300", "", 0, 0, 1, 3, 0},
             {"2", "++++++++", "", 0, 999999999, 14, 640.99, 1000},
         }},
        {"CostCentreExtensions",
         ListKind::CostCentreExtensions,
         {
             {"0", "", "", 0, 0, 2, 8, 0},
             {"1", "105", "", 1, 0, 2, 8, 0},
             {"0", "K1", "K1", 0, 1, 6, 214.99, 0},
             {"0", "K11", "K11", 1, 1, 6, 214.99, 0},
             {"0", "K111", "K111", 2, 1, 2, 130, 0},
             {"1", "101", "K111", 3, 1, 2, 130, 0},
             {"1", "101", "K11", 2, 3, 2, 30, 0},
             {"1", "104", "K11", 2, 3, 2, 54.99, 0},
             {"1", "103", "K1", 1, 5, 0, 0, 0},
             {"0", "K2", "K2", 0, 6, 5, 415, 0},
             {"1", "102", "K2", 1, 6, 5, 415, 0},
             {"2", "++++++++", "", 0, 999999999, 13, 637.99, 0},
         }},
        {"Pins",
         ListKind::Pins,
         {
             {"1", "", "", 0, 0, 11, 581.99, 0},
             {"1", "P7", "", 0, 0, 1, 8, 0},
             {"1", "P8", "", 0, 0, 1, 50, 0},
             {"1", "P9", "", 0, 0, 1, 1, 0},
             {"2", "++++++++", "", 0, 999999999, 14, 640.99, 0},
         }},
        {"CostCentrePins",
         ListKind::CostCentrePins,
         {
             {"0", "", "", 0, 0, 0, 0, 0},
             {"0", "K1", "K1", 0, 1, 1, 50, 0},
             {"0", "K11", "K11", 1, 1, 1, 50, 0},
             {"0", "K111", "K111", 2, 1, 0, 0, 0},
             {"1", "P8", "K11", 2, 3, 1, 50, 0},
             {"0", "K2", "K2", 0, 6, 1, 8, 0},
             {"1", "P7", "K2", 1, 6, 1, 8, 0},
             {"2", "++++++++", "", 0, 999999999, 2, 58, 0},
         }},
        {"Accounts",
         ListKind::Accounts,
         {
             {"1", "", "", 0, 0, 11, 238.99, 0},
             {"1", "A1", "", 0, 0, 1, 300, 0},
             {"1", "A2", "", 0, 0, 1, 100, 0},
             {"1", "A3", "", 0, 0, 1, 2, 0},
             {"2", "++++++++", "", 0, 999999999, 14, 640.99, 0},
         }},
        {"TrunkGroups",
         ListKind::TrunkGroups,
         {
             {"0", "0", "0", 0, 0, 5, 165, 0},
             {"0", "1", "1", 1, 0, 5, 165, 0},
             {"0", "2", "2", 2, 0, 1, 5, 0},
             {"1", "P2", "2", 3, 0, 1, 5, 0},
             {"1", "P1", "1", 2, 2, 4, 160, 0},
             {"2", "++++++++", "", 0, 999999999, 5, 165, 0},
         }},
    };
    return cases;
}

TEST_P(CumulativeKinds, SumsEveryKindAsWorkedOutByHand)
{
    const KindCase& c = GetParam();
    const CumulativeResult result = run(request(c.kind));
    expectRows(result.rows, c.rows);

    // The table holds what was computed, the period label on every row.
    const std::vector<CumulativeRow> stored = readCumulativeTable(db, "GONGY.DBF");
    expectRows(stored, c.rows);
    for (const CumulativeRow& r : stored)
        EXPECT_EQ(r.datum, "2024.03.01 - 2024.03.31 23:59:59");

    // The grand total is the sum of the unit rows.
    double units = 0;
    int64_t count = 0;
    for (const CumulativeRow& r : stored)
        if (r.isUnit()) {
            units += r.ossz;
            count += r.db;
        }
    EXPECT_NEAR(stored.back().ossz, units, 1e-9);
    EXPECT_EQ(stored.back().db, count);
}

// Each instance is named after its case, e.g.
// Hand/CumulativeKinds.SumsEveryKindAsWorkedOutByHand/Pins.
INSTANTIATE_TEST_SUITE_P(Hand, CumulativeKinds, ::testing::ValuesIn(kindCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CumulativeList, DirectionsAndPrivateChargesOfAUnitVersion)
{
    const CumulativeResult result = run(request(ListKind::Extensions));
    const CumulativeRow& before = result.rows[0];  // 101 until 15 March
    EXPECT_EQ(before.dir[kLocal].count, 1);
    EXPECT_DOUBLE_EQ(before.dir[kLocal].charge, 10);
    EXPECT_EQ(before.dir[kLocal].seconds, 60);
    EXPECT_EQ(before.dir[kMobile].count, 1);
    EXPECT_EQ(before.dir[kMobile].seconds, 120);
    EXPECT_EQ(before.dur, 180);
    // The 20 marked "M" is private; the unmarked 10 counts as official.
    EXPECT_DOUBLE_EQ(before.magan, 20);
    EXPECT_DOUBLE_EQ(before.hivat, 10);
    const CumulativeRow& after = result.rows[1];
    EXPECT_EQ(after.dir[kInternational].count, 1);
    EXPECT_EQ(after.dir[kDomestic].count, 1);
    EXPECT_DOUBLE_EQ(after.hivat, 130);  // "I" counts as official
    // Seconds of charged calls only: 101 (60 + 120, then 300 + 90), 102 (30 + 45 + 100 + 50 + 10,
    // without the 20 s uncharged call), 104 (10 + 60), 105 (40 + 5) and 300 (15), 935 in all.
    EXPECT_EQ(result.rows.back().dur, 180 + 390 + 235 + 70 + 45 + 15);
}

TEST_F(CumulativeList, SwitchedOffDirectionsAndCallKindsCountNothing)
{
    CumulativeRequest r = request(ListKind::Extensions);
    r.calls.directions = {true, false, false, false};  // local only
    r.calls.priv = false;
    CumulativeResult result = run(r);
    // The eight calls without a direction code are 101's 10; 102's 5, 8, 300 and 2; 104's 4.99;
    // 105's 1; and 300's 3. None of them is marked private.
    EXPECT_EQ(result.rows.back().db, 8);  // the local calls that are not private
    EXPECT_EQ(result.rows.back().dir[kMobile].count, 0);

    // With official, private and unknown all off, nothing passes even though the local direction
    // is still on.
    r.calls.official = r.calls.priv = r.calls.unknown = false;
    result = run(r);
    EXPECT_EQ(result.rows.back().db, 0);
    EXPECT_EQ(result.rows.back().ossz, 0);
}

TEST_F(CumulativeList, ProfileNodesAndTrunkGroupsLimitTheCalls)
{
    addCall(Call("102", kMar(16), 1000).withNod("2"));
    addCall(Call("102", kMar(16), 70).withNod(""));
    CumulativeRequest r = request(ListKind::Extensions);
    r.calls.nodes = std::vector<int>{1};
    EXPECT_DOUBLE_EQ(run(r).rows.back().ossz, 640.99 + 70);  // node 2 left out, no node passes

    r.calls.chosenTrunkGroups = {2};  // port P2 only
    // The only call through P2 is 102's call of 5 on 5 March.
    EXPECT_DOUBLE_EQ(run(r).rows.back().ossz, 5);
    r.calls.profileTrunkGroups = {1};  // and P1: no port is in both
    EXPECT_EQ(run(r).rows.back().db, 0);
}

TEST_F(CumulativeList, ValueLimitKeepsUnitsWithAFee)
{
    CumulativeRequest r = request(ListKind::Extensions);
    r.valueLimit = 8.01;
    const CumulativeResult result = run(r);
    // 104 (54.99) stays; 105 (8), 300 (3) go; 101's first version (30) stays.
    std::vector<std::string> codes;
    for (const CumulativeRow& row : result.rows)
        codes.push_back(row.egyseg);
    EXPECT_EQ(codes, (std::vector<std::string>{"101", "101", "102", "104", "++++++++"}));
    // The total is rebuilt from the rows kept, 629.99, so dropped units add nothing to it.
    EXPECT_DOUBLE_EQ(result.rows.back().ossz, 30 + 130 + 415 + 54.99);
}

TEST_F(CumulativeList, ExtensionFeesPerUnitCountOncePerExtension)
{
    CumulativeRequest r = request(ListKind::Extensions);
    r.subscriptionFees = true;
    r.feeSource = FeeSource::Extensions;
    r.everyExtensionVersion = true;
    r.valueLimit = 10;
    // 105 (8) and 300 (3) are under 10 with no fee, so they go and 11 calls remain; 1200 = 101's
    // 1000 + 103's 200; 199 is absent since its version ended in January.
    const CumulativeResult result = run(r);
    // Every version is listed; those under the limit without a fee go. 101 has two version
    // rows but its fee of 1000 is on its current row only; 103 keeps its fee with no calls.
    expectRows(result.rows,
               {
                   {"1", "101", "", 0, 0, 2, 30, 0},
                   {"1", "101", "", 0, 0, 2, 130, 1000},
                   {"1", "102", "", 0, 0, 5, 415, 0},
                   {"1", "103", "", 0, 0, 0, 0, 200},
                   {"1", "104", "", 0, 0, 2, 54.99, 0},
                   {"2", "++++++++", "", 0, 999999999, 11, 629.99, 1200},
               });
}

TEST_F(CumulativeList, TrunkFeesPerPortAndRolledUpTheTree)
{
    CumulativeRequest r = request(ListKind::TrunkGroups);
    r.subscriptionFees = true;
    r.feeSource = FeeSource::TrunkPorts;
    const CumulativeResult result = run(r);
    // P1's current fee only; the groups carry the fees of their ports.
    std::vector<double> fees;
    for (const CumulativeRow& row : result.rows)
        fees.push_back(row.elof);
    // In row order: the root, group 1, group 2, P2, P1 and the total. Group 2 carries P2's 400,
    // group 1 carries 400 + P1's 600, and the root and the total carry 1000.
    EXPECT_EQ(fees, (std::vector<double>{1000, 1000, 400, 400, 600, 1000}));
    // The root row takes siteName; group rows take their trunk group names.
    EXPECT_EQ(result.rows[0].nev, "Központ");
    EXPECT_EQ(result.rows[1].nev, "Külső");
}

TEST_F(CumulativeList, SpreadFeesShareEveryUnitBeforeTheValueLimit)
{
    CumulativeRequest r = request(ListKind::Accounts);
    r.subscriptionFees = true;
    r.feeSource = FeeSource::TrunkPorts;  // 600 + 400 of the current ports
    r.valueLimit = 10;
    const CumulativeResult result = run(r);
    // Charges 238.99 + 300 + 100 + 2 = 640.99; each share of 1000 to 0.1, half up:
    // 372.845 -> 372.8, 468.026 -> 468.0, 156.009 -> 156.0, 3.120 -> 3.1. A3 (2) is under the
    // limit but keeps its share, so it stays.
    expectRows(result.rows,
               {
                   {"1", "", "", 0, 0, 11, 238.99, 372.8},
                   {"1", "A1", "", 0, 0, 1, 300, 468.0},
                   {"1", "A2", "", 0, 0, 1, 100, 156.0},
                   {"1", "A3", "", 0, 0, 1, 2, 3.1},
                   {"2", "++++++++", "", 0, 999999999, 14, 640.99, 999.9},
               });
}

TEST_F(CumulativeList, SpreadFeesInProportionToTheCharges)
{
    // The call table is emptied, so only the two calls below count.
    db.exec("DELETE FROM \"gyujto.dbf\"");
    addCall(Call("102", kMar(14), 300).withAcc("A1"));
    addCall(Call("102", kMar(14), 100).withAcc("A2"));
    CumulativeRequest r = request(ListKind::Accounts);
    r.subscriptionFees = true;
    r.feeSource = FeeSource::TrunkPorts;
    CumulativeResult result = run(r);
    // Every call has an account, so no no-account row is listed: A1, A2 and the total.
    ASSERT_EQ(result.rows.size(), 3u);
    // Shares follow the charges 300 : 100 of 400, so 750 and 250.
    EXPECT_DOUBLE_EQ(result.rows[0].elof, 750.0);
    EXPECT_DOUBLE_EQ(result.rows[1].elof, 250.0);

    // No charges at all: nothing to spread by.
    db.exec("UPDATE \"gyujto.dbf\" SET N_VAL = 0");
    // Resetting chargeAbove lets the now zero-charge calls be counted, leaving a charge total of 0
    // to spread by.
    r.calls.chargeAbove.reset();
    result = run(r);
    EXPECT_DOUBLE_EQ(result.rows.back().elof, 0);
}

TEST_F(CumulativeList, MobileOwnerWithTwoDevicesGetsTheirSumOnce)
{
    addDevice("101", "+36301111111", "M");
    addDevice("101", "+36302222222", "M");
    addDevice("101", "+36302222222", "M");  // listed twice, billed once
    addDevice("P7", "+36303333333", "P");
    addMobileBill("+36301111111", {kMar(3), Time::fromHms(10, 0, 0)}, 100);
    // 12:00 on 31 March lies inside a period ending at 23:59:59; the 1 April bill lies after it.
    addMobileBill("+36301111111", {kMar(31), Time::fromHms(12, 0, 0)}, 50);
    addMobileBill("+36302222222", {kMar(20), {}}, 25);
    addMobileBill("+36302222222", {Date{2024, 4, 1}, Time::fromHms(0, 0, 1)}, 999);  // after the period
    addMobileBill("+36303333333", {kMar(20), {}}, 11);

    CumulativeRequest r = request(ListKind::Extensions);
    r.mobileCosts = true;
    const CumulativeResult result = run(r);
    EXPECT_EQ(result.rows[0].mobil, "");  // 101's older version
    EXPECT_EQ(result.rows[0].mobNd, 0);
    EXPECT_EQ(result.rows[1].mobil, "+36301111111,+36302222222");
    // 100 + 50 + 25 = 175. The second number is counted once despite its two device rows, and the
    // numbers are joined with commas.
    EXPECT_DOUBLE_EQ(result.rows[1].mobNd, 175);
    EXPECT_DOUBLE_EQ(result.rows.back().mobNd, 175);  // the PIN's device is not an extension's
    // Mobile bills leave the net total unchanged.
    EXPECT_DOUBLE_EQ(result.rows.back().ossz, 640.99);

    r.kind = ListKind::Pins;
    r.noCodeName = "Kód nélküli";
    // In the Pins list only P7's device counts: 11.
    EXPECT_DOUBLE_EQ(run(r).rows.back().mobNd, 11);
}

TEST_F(CumulativeList, RoundedNetTotalsAndMaskedPins)
{
    CumulativeRequest r = request(ListKind::Pins);
    r.roundNet = true;
    r.maskPins = true;
    const CumulativeResult result = run(r);
    EXPECT_DOUBLE_EQ(result.rows[0].ossz, 582);  // 581.99
    EXPECT_DOUBLE_EQ(result.rows.back().ossz, 641);
    // The direction charges stay unrounded; only the net total is rounded.
    EXPECT_DOUBLE_EQ(result.rows[0].dir[kLocal].charge + result.rows[0].dir[kMobile].charge
                         + result.rows[0].dir[kDomestic].charge + result.rows[0].dir[kInternational].charge,
                     581.99);
    // Every row but the last, the grand total, is masked.
    for (size_t i = 0; i + 1 < result.rows.size(); ++i)
        EXPECT_EQ(result.rows[i].maszk, "*");
    EXPECT_EQ(result.rows[0].nev, "Kód nélküli");
}

TEST_F(CumulativeList, TreeCyclesAreReportedAndNeverWalked)
{
    addCostCentre("X1", "Hurok 1", "X2");
    addCostCentre("X2", "Hurok 2", "X1");
    // The top mark as a code, as an older site may hold it.
    klv::testing::execAsOlderSite(
        site, "CSOPORT.DBF", "INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) VALUES ('------', 'Önmaga', '------')");
    addCostCentre("S1", "Saját szülő", "S1");
    addExtension("106", "Feri", "X1", 0);
    addCall(Call("106", kMar(4), 9));
    const CumulativeResult result = run(request(ListKind::CostCentreExtensions));
    // Cycles are reported in this order: the X1–X2 loop, the self-parented top mark, then S1.
    EXPECT_EQ(result.treeCycles, (std::vector<std::vector<std::string>>{{"X1", "X2"}, {"------"}, {"S1"}}));
    // The tree is listed as before, the self-parented top row once.
    int topMarks = 0;
    for (const CumulativeRow& row : result.rows) {
        // 106 sits in X1, which is on a loop, so it is never listed and its 9 stays out of the
        // total, which is still 637.99.
        EXPECT_NE(row.egyseg, "106");
        topMarks += row.egyseg == "------" ? 1 : 0;
    }
    EXPECT_EQ(topMarks, 1);
    EXPECT_DOUBLE_EQ(result.rows.back().ossz, 637.99);
}

TEST_F(CumulativeList, AJobTreeKeepsItsNodesAndCalledUnits)
{
    CumulativeRequest r = request(ListKind::CostCentreExtensions);
    r.calledUnitsOnly = true;
    r.keepNodes = std::set<std::string>{"K11"};
    r.splitOfficial = false;
    r.topOrder = TopOrder::ByName;
    r.totalName = "Mindösszesen:";
    const CumulativeResult result = run(r);
    // Only K11 and the units directly in it remain; K111 and 101's later version under it are
    // gone. The total is 30 + 54.99 = 84.99 over 4 calls, and with splitOfficial off, magan stays
    // 0.
    expectRows(result.rows,
               {
                   {"0", "K11", "K11", 1, 0, 4, 84.99, 0},
                   {"1", "101", "K11", 2, 2, 2, 30, 0},
                   {"1", "104", "K11", 2, 2, 2, 54.99, 0},
                   {"2", "++++++++", "", 0, 999999999, 4, 84.99, 0},
               });
    EXPECT_EQ(result.rows.back().nev, "Mindösszesen:");
    EXPECT_EQ(result.rows.back().magan, 0);
}

TEST_F(CumulativeList, AVersionEndingAfterThePeriodStillHoldsItsCalls)
{
    // Listed in February after the move of 15 March: the version that ends then holds them.
    addCall(Call("101", Date{2024, 2, 20}, 40));
    CumulativeRequest r = request(ListKind::CostCentreExtensions);
    r.periodStart = {Date{2024, 2, 1}, {}};
    r.periodEnd = {Date{2024, 2, 29}, Time::fromHms(23, 59, 59)};
    // 70 = the 40 of 20 February + 101's 10 and 20 of 10 March. Those lie outside the period but
    // inside the version's window.
    const CumulativeResult result = run(r);
    bool found = false;
    for (const CumulativeRow& row : result.rows)
        if (row.egyseg == "101" && row.ktgh == "K11") {
            found = true;
            EXPECT_DOUBLE_EQ(row.ossz, 70);  // every call of the table in its window
        }
    EXPECT_TRUE(found);
}

TEST_F(CumulativeList, CancelLeavesACompleteListOfWhatWasCounted)
{
    CumulativeCallbacks cb;
    // Cancellation is asked for at every check, yet the rows counted so far still end with a grand
    // total.
    cb.cancelRequested = [] { return true; };
    Database work(site);
    const CumulativeResult result = runCumulativeList(work, request(ListKind::CostCentreExtensions), cb);
    EXPECT_TRUE(result.cancelled);
    ASSERT_FALSE(result.rows.empty());
    EXPECT_EQ(result.rows.back().egyseg, "++++++++");
}

TEST_F(CumulativeList, AProfileWithoutSiteRowsGetsOneRowPerSite)
{
    Database sh(shared);
    // Two sites are given, with node values '1' and 'x'.
    sh.exec("INSERT INTO \"SYS.DBF\" (SysName, Nod) VALUES ('Első', '1'), ('Második', 'x')");
    sh.exec("INSERT INTO \"filter.db\" (Profile, Prof_ID, Nemzetk, Belfold, Mobil, Helyi, Hiv, Mag, Ism, Pin, Tema, "
            "Ertekh, TMOB) VALUES ('Hívások', 5, 1, 0, 1, 1, 1, 0, 1, 0, 1, 12.5, 1)");
    sh.exec("INSERT INTO \"filtco.db\" (Prof_ID, cogrp) VALUES (5, 2), (5, 1)");
    // Profile 5 has no site rows, so one is added per site and true is returned; the second call
    // finds them and returns false.
    EXPECT_TRUE(ensureProfileNodes(sh, 5));
    EXPECT_FALSE(ensureProfileNodes(sh, 5));  // it has them now

    const auto p = readCumulativeProfile(sh, 5);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "Hívások");
    EXPECT_FALSE(p->belfold);
    EXPECT_FALSE(p->mag);
    EXPECT_FALSE(p->pin);
    EXPECT_DOUBLE_EQ(p->ertekh, 12.5);
    EXPECT_TRUE(p->tmob);
    // The site whose node is 'x' is read back as -1.
    EXPECT_EQ(p->nodes, (std::vector<int>{1, -1}));
    // Trunk groups come back in the order they were stored: 2, then 1.
    EXPECT_EQ(p->trunkGroups, (std::vector<int>{2, 1}));
    // An unknown profile id reads as empty.
    EXPECT_FALSE(readCumulativeProfile(sh, 6));
}

TEST_F(CumulativeList, SettingsWindowProfilesByName)
{
    Database sh(shared);
    CumulativeProfile p;
    p.name = "Havi";
    p.mag = false;
    p.ertekh = 50;
    p.helyIdo = 30;
    p.nodes = {1, 2};
    p.trunkGroups = {3};
    // A new name gets the id above the largest (the "Default" profile has 0).
    EXPECT_EQ(saveCumulativeProfile(sh, p, {2024, 3, 1}), 1);
    auto stored = findCumulativeProfile(sh, "Havi");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->mag);
    EXPECT_EQ(stored->helyIdo, 30);
    EXPECT_EQ(stored->nodes, (std::vector<int>{1, 2}));
    EXPECT_EQ(stored->trunkGroups, (std::vector<int>{3}));
    // Columns the profile does not set are stored with fixed values, and dtKezd holds the date
    // passed to the save.
    Statement fixed = sh.prepare("SELECT NBef, Kimeno, Allo, dtKezd FROM \"filter.db\" WHERE Prof_ID = 1");
    ASSERT_TRUE(fixed.next());
    EXPECT_EQ(fixed.field(0).integer(), 86340);
    EXPECT_TRUE(fixed.field(1).boolean());
    EXPECT_TRUE(fixed.field(2).boolean());
    EXPECT_EQ(fixed.field(3).text(), "2024-03-01 00:00:00");

    // The same name again updates its row; every trunk group left out stores no group row.
    p.mag = true;
    p.nodes = {2};
    p.trunkGroups.clear();
    // Saving the same name again keeps id 1 and replaces its nodes.
    EXPECT_EQ(saveCumulativeProfile(sh, p, {2024, 3, 2}), 1);
    stored = findCumulativeProfile(sh, "Havi");
    EXPECT_TRUE(stored->mag);
    EXPECT_EQ(stored->nodes, (std::vector<int>{2}));
    EXPECT_TRUE(stored->trunkGroups.empty());

    p.name.clear();
    // A profile without a name is refused.
    EXPECT_FALSE(saveCumulativeProfile(sh, p, {2024, 3, 2}));
}

}  // namespace
