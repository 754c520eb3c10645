// The cost-centre tree: the default group, building the tree, moving and deleting groups,
// filing units under groups.

#include "deptfixture.h"
#include "testsupport/tablerows.h"

#include "plugins/dept/core/grouptree.h"

#include <gmock/gmock.h>

using namespace klv::dept;
using ::testing::ElementsAre;

namespace {

// Each test works on the fixture's site database; tree() renders buildGroupTree through shape() so
// a whole tree can be compared as one string.
class GroupTreeTest : public depttest::DeptFixture {
protected:
    klv::Database db{site};

    // The tree as "code(count)[children]" texts, depth first.
    static std::string shape(const GroupTree& nodes)
    {
        std::string out;
        for (const GroupNode& n : nodes) {
            // The default group has an empty code and is written as "*"; each node shows its unit
            // count, and children follow in brackets, recursively.
            out += (out.empty() ? "" : " ") + (n.kod.empty() ? std::string("*") : n.kod) + "(" + std::to_string(n.count)
                + ")";
            if (!n.children.empty())
                out += "[" + shape(n.children) + "]";
        }
        return out;
    }

    std::string tree(UnitKind kind = UnitKind::Extensions) { return shape(buildGroupTree(db, kind)); }
    std::string parentOf(const std::string& kod)
    {
        return one(site, R"(SELECT "Parent" FROM "csoport.dbf" WHERE "Kod" = :k)", {{"k", kod}});
    }
};

TEST_F(GroupTreeTest, TheTableLibrarysRootRowBecomesTheTopLevelDefaultGroup)
{
    // The fixture's table already holds the code-less root row, whose Parent is kRootMark, so
    // nothing is added and false is returned.
    EXPECT_FALSE(ensureDefaultGroup(db, "Központ"));
    EXPECT_EQ(one(site, R"(SELECT "Parent" FROM "csoport.dbf" WHERE "Kod" IS NULL)"), kRootMark);
    EXPECT_EQ(tree(), "*(0)");
}

TEST_F(GroupTreeTest, AMissingDefaultGroupIsAddedAfterTheSite)
{
    db.exec(R"(DELETE FROM "csoport.dbf")");
    addGroup("A", "", "Sales");
    // With the table emptied, a default group is added, named from the argument, with Fizmod K and
    // N_lim_max 0; A, whose parent is blank, then hangs under it.
    EXPECT_TRUE(ensureDefaultGroup(db, "Központ"));
    EXPECT_EQ(one(site, R"(SELECT "Nev" || '/' || "Fizmod" || '/' || "N_lim_max" FROM "csoport.dbf"
                           WHERE "Kod" IS NULL)"),
              "Központ/K/0");
    EXPECT_EQ(tree(), "*(0)[A(0)]");
    EXPECT_TRUE(notifier.texts().empty());
}

TEST_F(GroupTreeTest, ARowThatIsItsOwnParentBecomesATopLevelRowWithoutCode)
{
    addGroup("S", "S", "Self");
    ensureDefaultGroup(db, "Központ");
    // Two code-less rows with parent '------' result: the default row and the former self-parented
    // S.
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "csoport.dbf" WHERE "Kod" IS NULL AND "Parent" = '------')"), "2");
}

TEST_F(GroupTreeTest, ThreeLevelsWithTheCountsOfTheShownKind)
{
    ensureDefaultGroup(db, "Központ");
    addGroup("A", "", "Sales");
    addGroup("A1", "A", "Sales north");
    addGroup("A11", "A1", "Sales north shop");
    addGroup("B", "", "Office");
    addExtension("100", "A1");
    addExtension("101", "A1");
    addExtension("101", "A", "2023-01-31");  // an older version does not count
    addExtension("102", "");
    db.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "ID", "Valid") VALUES ('1234', 'B', '3000-01-01'))");
    // Only current versions are counted, so the older 101 under A adds nothing; 102 with a blank
    // group counts under the default group, and pins are counted separately, giving B(1).
    EXPECT_EQ(tree(), "*(1)[A(0)[A1(2)[A11(0)]] B(0)]");
    EXPECT_EQ(tree(UnitKind::Pins), "*(0)[A(0)[A1(0)[A11(0)]] B(1)]");
}

TEST_F(GroupTreeTest, RowsThatNameEachOtherOrTheRootMarkCannotMakeTheTreeEndless)
{
    ensureDefaultGroup(db, "Központ");
    addGroup("A", "", "Sales");
    addGroup("X", "Y", "Loop x");
    addGroup("Y", "X", "Loop y");
    // Rows an older site may hold, which the table's rules refuse now.
    klv::testing::execAsOlderSite(site, "csoport.dbf",
                                  R"(INSERT INTO "csoport.dbf" ("Kod", "Parent", "Nev") VALUES
                                     ('------', 'A', 'Root mark as a code'), ('D', 'A', 'First D'),
                                     ('D', 'A', 'Second D'))");
    addGroup("DD", "D", "Below D");
    // The rows in a circle hang on nothing that is shown; the mark has no children; a code
    // shared by two rows shows its children once.
    EXPECT_EQ(tree(), "*(0)[A(0)[------(0) D(0)[DD(0)] D(0)]]");
}

TEST_F(GroupTreeTest, SortingByNameOrCodeAndBackToTableOrder)
{
    ensureDefaultGroup(db, "Központ");
    addGroup("C", "", "alpha");
    addGroup("A", "", "Gamma");
    addGroup("B", "", "beta");
    GroupTree t = buildGroupTree(db, UnitKind::Extensions);
    // The flag sorts descending when true. ByName ignores case here: alpha, beta, Gamma. None
    // restores table order whatever the flag, and the default group stays on top.
    sortGroupTree(t, GroupSort::ByName, false);
    EXPECT_EQ(shape(t), "*(0)[C(0) B(0) A(0)]");
    sortGroupTree(t, GroupSort::ByCode, true);
    EXPECT_EQ(shape(t), "*(0)[C(0) B(0) A(0)]");
    sortGroupTree(t, GroupSort::ByCode, false);
    EXPECT_EQ(shape(t), "*(0)[A(0) B(0) C(0)]");
    sortGroupTree(t, GroupSort::None, true);
    EXPECT_EQ(shape(t), "*(0)[C(0) A(0) B(0)]");
    EXPECT_EQ(findGroup(t, "B")->nev, "beta");
    EXPECT_EQ(findGroup(t, "")->nev, "Központ");
    EXPECT_EQ(findGroup(t, "Q"), nullptr);
}

TEST_F(GroupTreeTest, AGroupMovesUnlessTheMoveWouldCloseACircle)
{
    ensureDefaultGroup(db, "Központ");
    addGroup("A", "", "Sales");
    addGroup("A1", "A", "North");
    addGroup("A11", "A1", "Shop");
    addGroup("B", "", "Office");

    // A moved group takes its subtree along, so A11 moves with A1.
    EXPECT_EQ(moveGroup(db, "A1", "B"), GroupMove::Moved);
    EXPECT_EQ(parentOf("A1"), "B");
    EXPECT_EQ(tree(), "*(0)[A(0) B(0)[A1(0)[A11(0)]]]");

    EXPECT_EQ(moveGroup(db, "B", "A11"), GroupMove::Refused);  // its own grandchild
    EXPECT_EQ(moveGroup(db, "B", "B"), GroupMove::Refused);
    EXPECT_EQ(moveGroup(db, "", "A"), GroupMove::Refused);  // the default group stays the root
    EXPECT_EQ(moveGroup(db, "A", kRootMark), GroupMove::Refused);
    EXPECT_EQ(parentOf("B"), "");  // blank: under the default group

    // Moving to the empty code puts A11 directly under the default group and out of A1.
    EXPECT_EQ(moveGroup(db, "A11", ""), GroupMove::Moved);
    EXPECT_EQ(tree(), "*(0)[A(0) A11(0) B(0)[A1(0)]]");
}

TEST_F(GroupTreeTest, ADeletedGroupHandsItsUnitsAndSubgroupsToItsParent)
{
    ensureDefaultGroup(db, "Központ");
    addGroup("A", "", "Sales");
    addGroup("A1", "A", "North");
    addGroup("A11", "A1", "Shop");
    addExtension("100", "A1");
    addExtension("100", "A1", "2022-12-31");
    db.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "ID", "Valid") VALUES ('1234', 'A1', '3000-01-01'))");
    db.execute(R"(INSERT INTO "pabx4.dbf" ("Port", "Csop", "Valid") VALUES ('010000000001', 'A1', '2023-05-01'))");

    // A1's units in every version, its pin and its trunk all go to A, and A11 becomes A's child;
    // A(1) counts only the current extension.
    EXPECT_TRUE(deleteGroup(db, "A1"));
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Csoport" = 'A')"), "2");
    EXPECT_EQ(one(site, R"(SELECT "ID" FROM "pinkod.dbf")"), "A");
    EXPECT_EQ(one(site, R"(SELECT "Csop" FROM "pabx4.dbf")"), "A");
    EXPECT_EQ(tree(), "*(0)[A(1)[A11(0)]]");
}

TEST_F(GroupTreeTest, ADeletedTopGroupHandsEverythingToTheDefaultGroup)
{
    ensureDefaultGroup(db, "Központ");
    addGroup("T", kRootMark, "Second top");
    addGroup("T1", "T", "Below it");
    addExtension("100", "T");
    EXPECT_EQ(tree(), "*(0) T(1)[T1(0)]");

    // T was a second top-level group, so its unit goes to the default group (Csoport NULL) and
    // T1's parent becomes blank.
    EXPECT_TRUE(deleteGroup(db, "T"));
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Csoport" IS NULL)"), "1");
    EXPECT_EQ(parentOf("T1"), "");
    EXPECT_EQ(tree(), "*(1)[T1(0)]");
}

TEST_F(GroupTreeTest, TheDefaultGroupIsNeverDeleted)
{
    ensureDefaultGroup(db, "Központ");
    EXPECT_FALSE(deleteGroup(db, ""));
    EXPECT_TRUE(hasDefaultGroup(db));
}

TEST_F(GroupTreeTest, UnitsDroppedOnAGroupMoveInEveryVersion)
{
    ensureDefaultGroup(db, "Központ");
    addGroup("A", "", "Sales");
    addGroup("B", "", "Office");
    for (const char* key : {"100", "101", "102"}) {
        addExtension(key, "A");
        addExtension(key, "A", "2022-06-30");
    }
    addExtension("103", "A");
    // All versions of the listed keys move, 6 rows in all, but the tree counts only current ones,
    // so B(3); moving 103 to "" files it under the default group.
    moveUnits(db, UnitKind::Extensions, {"100", "101", "102"}, "B");
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Csoport" = 'B')"), "6");
    EXPECT_EQ(tree(), "*(0)[A(1) B(3)]");
    moveUnits(db, UnitKind::Extensions, {"103"}, "");
    EXPECT_EQ(tree(), "*(1)[A(0) B(3)]");
}

}  // namespace
