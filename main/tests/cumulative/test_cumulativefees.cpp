// Subscription fees of the cumulative list against the value limit, as the window asks for the
// list: the fees are spread over every unit row by its share of the charges (or given per unit)
// before the limit drops the units without a fee, then the grand total and the tree roll-up
// follow. Every figure below is worked out by hand.

#include "cumulativetesting.h"

#include "main/core/cumulative/cumulativelist.h"
#include "main/core/cumulative/desktoprequest.h"

using namespace klv;
using namespace klv::cumulative;
using cumulativetest::Call;

namespace {

// Two cost centres, four extensions (103 and 104 with fees 200 and 300: 500 in all), two PINs,
// two trunk groups under the site's root with ports whose fees make 1000. Four calls whose
// charges make 500.00; the value limit is 50.
class CumulativeFees : public cumulativetest::CumulativeSite {
protected:
    CumulativeFees()
    {
        addCostCentre("K1", "Kereskedelem", "------");
        addCostCentre("K2", "Műszak", "------");
        addExtension("102", "Béla", "K1", 0);
        addExtension("103", "Cili", "K2", 200);
        addExtension("104", "Dani", "K2", 300);
        addPin("P1", "Pál", "K1");
        addPin("P2", "Piri", "K2");
        addTrunkGroup(1, 0, "Külső");
        addTrunkGroup(2, 0, "Belső");
        addPort("T1", "061111111", 1, 595);
        addPort("T2", "062222222", 2, 400);
        addPort("T3", "063333333", 2, 5);
        addCall(Call("101", {2024, 3, 4}, 49.99).withPin("P1").withCo("T1"));
        addCall(Call("102", {2024, 3, 5}, 150).withDk("M1").withPin("P1").withCo("T1"));
        addCall(Call("103", {2024, 3, 6}, 299.99).withPin("P2").withCo("T2"));
        addCall(Call("104", {2024, 3, 7}, 0.02).withDk("N1").withPin("P2").withCo("T3"));
        setPeriod({{2024, 3, 1}, {}}, {{2024, 3, 31}, Time::fromHms(23, 59, 59)});
    }

    CumulativeResult run(ListKind kind, int feeSource, bool roundNet)
    {
        DesktopChoices c;
        c.kind = kind;
        c.siteFolder = site;
        c.profile.ertekh = 50;
        c.profile.nodes = {1};
        c.settings.subscriptionFees = true;
        c.settings.feeSource = feeSource;
        c.settings.roundNet = roundNet;
        c.settings.order = SortOrder::Unit;
        c.totalName = "Mind összesen";
        Database work(site);
        return runCumulativeList(work, desktopRequest(work, c));
    }
};

// One row: kind, code, level, count, net total, fee.
struct Row {
    const char* exp;
    const char* egyseg;
    int strl;
    int db;
    double ossz;
    double elof;
};

struct FeeCase {
    const char* name;
    ListKind kind;
    int feeSource;  // 0 trunk ports (1000), 1 extensions (500)
    bool roundNet;  // ossz of every row to a whole number, each on its own
    double fee101;  // extension 101's own fee
    std::vector<Row> rows;
};

const std::vector<FeeCase>& feeCases()
{
    static const std::vector<FeeCase> cases = {
        // Shares of 1000 by 49.99, 150, 299.99, 0.02 of 500: 99.98 -> 100.0, 300.0,
        // 599.98 -> 600.0, 0.04 -> 0.0. 101 keeps its share under the limit; 104's share
        // (which replaces its own fee) is 0, so it goes.
        {"ExtensionsTrunkFeesSpread",
         ListKind::Extensions,
         0,
         false,
         0,
         {
             {"1", "101", 0, 1, 49.99, 100.0},
             {"1", "102", 0, 1, 150, 300.0},
             {"1", "103", 0, 1, 299.99, 600.0},
             {"2", "++++++++", 0, 3, 499.98, 1000.0},
         }},
        // Per unit: 101 (49.99 without a fee) goes, 104 (0.02 with 300) stays.
        {"ExtensionsOwnFees",
         ListKind::Extensions,
         1,
         false,
         0,
         {
             {"1", "102", 0, 1, 150, 0},
             {"1", "103", 0, 1, 299.99, 200},
             {"1", "104", 0, 1, 0.02, 300},
             {"2", "++++++++", 0, 3, 450.01, 500},
         }},
        // The same 101 with a fee of 0.01 stays.
        {"ExtensionsOwnFeeOfOneCent",
         ListKind::Extensions,
         1,
         false,
         0.01,
         {
             {"1", "101", 0, 1, 49.99, 0.01},
             {"1", "102", 0, 1, 150, 0},
             {"1", "103", 0, 1, 299.99, 200},
             {"1", "104", 0, 1, 0.02, 300},
             {"2", "++++++++", 0, 4, 500, 500.01},
         }},
        // The shares of the first case rolled up: K1 49.99 + 150 = 199.99 with 400.0, K2 299.99
        // with 600.0; each row rounded on its own: 49.99 -> 50, 199.99 -> 200, 499.98 -> 500.
        {"CostCentreExtensionsTrunkFeesSpreadRounded",
         ListKind::CostCentreExtensions,
         0,
         true,
         0,
         {
             {"0", "", 0, 0, 0, 0},
             {"0", "K1", 0, 2, 200, 400.0},
             {"1", "101", 1, 1, 50, 100.0},
             {"1", "102", 1, 1, 150, 300.0},
             {"0", "K2", 0, 1, 300, 600.0},
             {"1", "103", 1, 1, 300, 600.0},
             {"2", "++++++++", 0, 3, 500, 1000.0},
         }},
        // Per unit as in the second case: K1 150 with 0, K2 299.99 + 0.02 = 300.01 with 500.
        {"CostCentreExtensionsOwnFees",
         ListKind::CostCentreExtensions,
         1,
         false,
         0,
         {
             {"0", "", 0, 0, 0, 0},
             {"0", "K1", 0, 1, 150, 0},
             {"1", "102", 1, 1, 150, 0},
             {"0", "K2", 0, 2, 300.01, 500},
             {"1", "103", 1, 1, 299.99, 200},
             {"1", "104", 1, 1, 0.02, 300},
             {"2", "++++++++", 0, 3, 450.01, 500},
         }},
        // P1 199.99 and P2 300.01 of 500; shares of 1000: 399.98 -> 400.0, 600.02 -> 600.0.
        {"CostCentrePinsTrunkFeesSpread",
         ListKind::CostCentrePins,
         0,
         false,
         0,
         {
             {"0", "", 0, 0, 0, 0},
             {"0", "K1", 0, 2, 199.99, 400.0},
             {"1", "P1", 1, 2, 199.99, 400.0},
             {"0", "K2", 0, 2, 300.01, 600.0},
             {"1", "P2", 1, 2, 300.01, 600.0},
             {"2", "++++++++", 0, 4, 500, 1000.0},
         }},
        // Shares of 500: 199.99 -> 200.0, 300.01 -> 300.0; 199.99 and 300.01 rounded to 200, 300.
        {"CostCentrePinsExtensionFeesSpreadRounded",
         ListKind::CostCentrePins,
         1,
         true,
         0,
         {
             {"0", "", 0, 0, 0, 0},
             {"0", "K1", 0, 2, 200, 200.0},
             {"1", "P1", 1, 2, 200, 200.0},
             {"0", "K2", 0, 2, 300, 300.0},
             {"1", "P2", 1, 2, 300, 300.0},
             {"2", "++++++++", 0, 4, 500, 500.0},
         }},
        // Each port its own fee: T3 (0.02) stays with 5. Group 2: 299.99 + 0.02 with 400 + 5.
        {"TrunkGroupsOwnFees",
         ListKind::TrunkGroups,
         0,
         false,
         0,
         {
             {"0", "0", 0, 4, 500, 1000},
             {"0", "1", 1, 2, 199.99, 595},
             {"1", "T1", 2, 2, 199.99, 595},
             {"0", "2", 1, 2, 300.01, 405},
             {"1", "T2", 2, 1, 299.99, 400},
             {"1", "T3", 2, 1, 0.02, 5},
             {"2", "++++++++", 0, 4, 500, 1000},
         }},
        // Shares of 500: T1 199.99 -> 200.0, T2 299.99 -> 300.0, T3 0.02 -> 0.0 (goes);
        // rounded: 199.99 -> 200, 299.99 -> 300, 499.98 -> 500.
        {"TrunkGroupsExtensionFeesSpreadRounded",
         ListKind::TrunkGroups,
         1,
         true,
         0,
         {
             {"0", "0", 0, 3, 500, 500.0},
             {"0", "1", 1, 2, 200, 200.0},
             {"1", "T1", 2, 2, 200, 200.0},
             {"0", "2", 1, 1, 300, 300.0},
             {"1", "T2", 2, 1, 300, 300.0},
             {"2", "++++++++", 0, 3, 500, 500.0},
         }},
    };
    return cases;
}

class FeesBeforeTheValueLimit : public CumulativeFees, public ::testing::WithParamInterface<FeeCase> {};

TEST_P(FeesBeforeTheValueLimit, AsWorkedOutByHand)
{
    const FeeCase& c = GetParam();
    addExtension("101", "Anna", "K1", c.fee101);
    run(c.kind, c.feeSource, c.roundNet);
    // What the window shows: the stored table.
    const std::vector<CumulativeRow> rows = readCumulativeTable(db, "GONGY.DBF");
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].egyseg);
        const Row& e = c.rows[i];
        EXPECT_EQ(rows[i].exp, e.exp);
        EXPECT_EQ(rows[i].egyseg, e.egyseg);
        EXPECT_EQ(rows[i].strl, e.strl);
        EXPECT_EQ(rows[i].db, e.db);
        EXPECT_NEAR(rows[i].ossz, e.ossz, 1e-9);
        EXPECT_NEAR(rows[i].elof, e.elof, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Hand, FeesBeforeTheValueLimit, ::testing::ValuesIn(feeCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
