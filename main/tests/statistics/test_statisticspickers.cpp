// What the statistics pickers offer: units per kind (current versions only, in their order),
// the called-number patterns, and the trunk-group tree, also when the tree is damaged.

#include "statisticstesting.h"

#include "main/core/statistics/statisticsunits.h"

using namespace klv;
using namespace klv::statistics;

namespace {

class Pickers : public statisticstest::StatSite {};

// Keeps only the codes, so the order of the units can be compared without their names.
std::vector<std::string> codes(const std::vector<StatUnit>& units)
{
    std::vector<std::string> out;
    for (const StatUnit& u : units)
        out.push_back(u.code);
    return out;
}

TEST_F(Pickers, UnitsOfEachKindAreTheCurrentOnesInTheirOrder)
{
    addExtension("102", "Béla");
    addExtension("101", "Anna");
    // Its single row has a past VALID date, so it is left out. The others keep the default
    // 3000-01-01.
    addExtension("103", "Régi", "2020-12-31");  // an old version only: not offered
    addTrunk("T2", 1, "", 1, 0, "555-2");
    addTrunk("T1", 1, "", 1, 0, "555-1");
    addCostCentre("K2", "Adó");
    addCostCentre("K1", "Zene");
    Database db(site);
    for (int kind : {kExtOutgoing, kExtIncoming, kExtAnswer})
        EXPECT_EQ(loadStatUnits(db, kind), (std::vector<StatUnit>{{"101", "Anna"}, {"102", "Béla"}})) << kind;
    for (int kind : {kCoIncoming, kCoOutgoing})
        EXPECT_EQ(loadStatUnits(db, kind), (std::vector<StatUnit>{{"T1", "555-1"}, {"T2", "555-2"}})) << kind;
    // Cost centres by name, the default group (blank code) among them.
    const std::vector<StatUnit> centres = loadStatUnits(db, kCostCentres);
    // Besides K1 and K2 there is a third, the default group, and the list is sorted by name, so
    // Adó comes first and Zene last.
    ASSERT_EQ(centres.size(), 3u);
    EXPECT_EQ(centres.front(), (StatUnit{"K2", "Adó"}));
    EXPECT_EQ(centres.back(), (StatUnit{"K1", "Zene"}));
    for (int kind : {kCallTypes, kCallNumbers, kTrunkGroup})
        EXPECT_TRUE(loadStatUnits(db, kind).empty()) << kind;
}

TEST(CallPatterns, EachSearchOptionShapesThePattern)
{
    const struct {
        PatternMatch match;
        const char* pattern;
    } cases[] = {{PatternMatch::Exact, "0036"},
                 {PatternMatch::StartsWith, "0036%"},
                 {PatternMatch::Contains, "%0036%"},
                 {PatternMatch::EndsWith, "%0036"}};
    for (const auto& c : cases) {
        EXPECT_EQ(callPattern("0036", c.match), c.pattern);
        // patternCore removes the % marks again and gives back the bare number.
        EXPECT_EQ(patternCore(c.pattern), "0036");
    }
    // An empty number with StartsWith becomes "%" alone.
    EXPECT_EQ(callPattern("", PatternMatch::StartsWith), "%");
}

TEST_F(Pickers, TrunkGroupTreeStartsBelowTheRootAndSkipsSelfParents)
{
    addGroup(1, 0, "Budapest");
    addGroup(2, 0, "Anyaság");
    addGroup(11, 1, "Buda");
    addGroup(12, 1, "Pest");
    addGroup(111, 11, "Óbuda");
    addGroup(5, 5, "Önmaga");  // its own parent: nobody's child
    addGroup(7, 8, "Kör A");   // a cycle apart from the root: never reached
    addGroup(8, 7, "Kör B");
    addGroup(23, 2, "Ág");
    Database db(site);
    // The top level holds the children of id 0, sorted by name, so Anyaság comes before Budapest
    // although it was added later.
    const std::vector<TrunkGroupNode> top = loadTrunkGroupTree(db);
    // Group 5 and the 7/8 cycle hang below no reached node, so only the two real top groups
    // appear.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "Anyaság");
    EXPECT_EQ(top[1].name, "Budapest");
    ASSERT_EQ(top[1].children.size(), 2u);
    EXPECT_EQ(top[1].children[0].name, "Buda");
    ASSERT_EQ(top[1].children[0].children.size(), 1u);
    EXPECT_EQ(top[1].children[0].children[0].name, "Óbuda");
    EXPECT_EQ(top[1].children[1].name, "Pest");
    ASSERT_EQ(top[0].children.size(), 1u);
    EXPECT_EQ(top[0].children[0].name, "Ág");
}

TEST_F(Pickers, TrunkGroupPortsAreTheCurrentPortsOfTheGroup)
{
    addTrunk("P2", 3);
    addTrunk("P1", 3);
    addTrunk("P9", 4);
    Database db(site);
    // Group 3's ports come sorted by code; P9 of group 4 is left out.
    EXPECT_EQ(codes(trunkGroupPorts(db, 3)), (std::vector<std::string>{"P1", "P2"}));
}

}  // namespace
