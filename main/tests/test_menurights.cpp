// Menu rights: the entries of a menu, the rule that applies menu.db rows for a level, and the
// table that is rebuilt when the menu changes.
#include "main/core/users/menurights.h"

#include "main/core/users/commandpaths.h"
#include "main/core/users/commandrights.h"
#include "main/core/users/logincheck.h"
#include "main/core/users/mainmenu.h"

#include "platform/store/database.h"
#include "testsupport/rights.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using klv::MenuRightRow;
using klv::MenuShape;
using klv::MenuSwitch;

MenuShape shape() { return MenuShape{{{"&File", {"A", "-", "B"}}, {"&Lists", {"C", "D", "E", "F"}}, {"&Single", {}}}}; }

MenuRightRow row(int item, int sub, std::initializer_list<int> deniedLevels = {})
{
    MenuRightRow r{item, sub, {}};
    r.levels.fill(true);
    for (int level : deniedLevels)
        r.levels[static_cast<size_t>(level - 1)] = false;
    return r;
}

TEST(MenuRights, EntriesSkipSeparatorsButCountTheirPositions)
{
    const auto rows = klv::defaultMenuRows(shape());
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].item, 0);
    EXPECT_EQ(rows[0].subItem, 1);
    EXPECT_EQ(rows[1].item, 0);
    EXPECT_EQ(rows[1].subItem, 3);
    EXPECT_EQ(rows[6].item, 2);
    EXPECT_EQ(rows[6].subItem, 0);
    for (const auto& r : rows)
        for (bool allowed : r.levels)
            EXPECT_TRUE(allowed);
    EXPECT_EQ(klv::menuEntryCount(shape()), 7);
}

TEST(MenuRights, RuleByLevel)
{
    const std::vector<MenuRightRow> rows{
        row(0, 1, {3}),   // sub-item 0 of File
        row(0, 3, {}),    // sub-item 2 of File
        row(3, 0, {3}),   // no fourth main item: skipped
        row(-1, 0, {3}),  // skipped
        row(1, 9, {3}),   // more than its four sub-items: the main item itself
        row(2, 0, {3}),
    };
    const std::vector<MenuSwitch> level3 = klv::menuRightsRule(shape(), rows, 3);
    const std::vector<MenuSwitch> expected3{{0, 0, false}, {0, 2, true}, {1, -1, false}, {2, -1, false}};
    EXPECT_EQ(level3, expected3);
    const std::vector<MenuSwitch> level4 = klv::menuRightsRule(shape(), rows, 4);
    const std::vector<MenuSwitch> expected4{{0, 0, true}, {0, 2, true}, {1, -1, true}, {2, -1, true}};
    EXPECT_EQ(level4, expected4);
    EXPECT_TRUE(klv::menuRightsRule(shape(), rows, 0).empty());
    EXPECT_TRUE(klv::menuRightsRule(shape(), rows, 255).empty());
}

TEST(MenuRights, CaptionWithoutItsFirstAccelerator)
{
    EXPECT_EQ(klv::withoutAccelerator("&Fájl"), "Fájl");
    EXPECT_EQ(klv::withoutAccelerator("A && B"), "A & B");
    EXPECT_EQ(klv::withoutAccelerator("Import"), "Import");
}

TEST(MenuRightsTable, RebuiltOnlyWhenTheMenuChanged)
{
    klv::testing::TempFolder tmp;
    klv::Database db(tmp.path());
    klv::createMenuTable(db);
    EXPECT_TRUE(klv::syncMenuTable(klvtest::granted<klv::rights::PasswSet>(), db, shape()));
    klv::setMenuRight(klvtest::granted<klv::rights::PasswSet>(), db, 1, 5, false);
    EXPECT_FALSE(klv::syncMenuTable(klvtest::granted<klv::rights::PasswSet>(), db, shape()))
        << "same entry count: kept as it is";
    auto rows = klv::readMenuRows(db);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_FALSE(rows[1].levels[4]);
    EXPECT_TRUE(rows[1].levels[3]);
    EXPECT_TRUE(rows[0].levels[4]);

    MenuShape grown = shape();
    grown.mains[2].subs = {"G", "H"};
    EXPECT_TRUE(klv::syncMenuTable(klvtest::granted<klv::rights::PasswSet>(), db, grown));
    rows = klv::readMenuRows(db);
    ASSERT_EQ(rows.size(), 8u);
    for (const auto& r : rows)
        for (bool allowed : r.levels)
            EXPECT_TRUE(allowed);
}

// The rights of a command as the program asks them where it runs: an entry by menu.db at levels
// 1 to 10 (a sub-item also needs its main item), everything at full access, nothing before a
// login; a name that is no entry is a fault of the program.
TEST(CommandRightsOfALevel, ReadFromMenuDbAtEachQuestion)
{
    klv::testing::TempFolder tmp;
    klv::Database db(tmp.path());
    klv::createMenuTable(db);
    const MenuShape shape = klv::mainMenuShape();
    klv::rebuildMenuTable(klvtest::granted<klv::rights::PasswSet>(), db, shape);
    const auto rows = klv::defaultMenuRows(shape);
    const auto rowOf = [&](std::string_view entry) {
        const auto at = klv::menuEntryPosition(entry);
        for (size_t r = 0; r < rows.size(); ++r)
            if (at && rows[r].item == at->item && rows[r].subItem - 1 == at->sub)
                return static_cast<int>(r);
        ADD_FAILURE() << entry;
        return 0;
    };
    klv::setMenuRight(klvtest::granted<klv::rights::PasswSet>(), db, rowOf("mnuGraph"), 3, false);
    // A hand-made row that switches the whole lists menu off for level 4.
    db.execute(R"(INSERT INTO "menu.db" ("Item", "SubItem", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10")
                  VALUES (:i, 99, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1))",
               {{"i", klv::menuEntryPosition("mnuBrowse")->item}});

    struct Case {
        int level;
        const char* entry;
        bool allowed;
    };
    const Case cases[] = {
        {3, "mnuGraph", false},  {3, "mnuCalled", true},  {2, "mnuGraph", true},
        {4, "mnuBrowse", false}, {4, "mnuOutgo", false},  {3, "mnuBrowse", true},
        {255, "mnuGraph", true}, {0, "mnuCalled", false}, {11, "mnuCalled", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(klv::CommandRights(tmp.path(), c.level).allows(c.entry), c.allowed) << c.level << " " << c.entry;

    // The table's paths answer to their entries: the charts button to the charts command.
    EXPECT_EQ(klv::rightsEntry(klv::kMainWindow, "btnCharts"), "mnuGraph");
    EXPECT_FALSE(klv::CommandRights(tmp.path(), 3).allowsPath(klv::kMainWindow, "btnCharts"));
    EXPECT_EQ(klv::menuEntryOf("mnuCoRep"), "mnuOutgo");
    EXPECT_EQ(klv::menuEntryOf("mnuCharts"), "");
    EXPECT_THROW(klv::CommandRights(tmp.path(), 3).allows("mnuCharts"), std::logic_error);
    EXPECT_THROW(klv::rightsEntry(klv::kMainWindow, "btnNowhere"), std::logic_error);
}

// A guarded write takes a proof that only the rights check makes, and only of the entry (or one
// of the entries) that guards it.
static_assert(!std::is_default_constructible_v<klv::RightProof<klv::rights::Numbers>>);
static_assert(!std::is_convertible_v<klv::RightProof<klv::rights::Called>, klv::RightProof<klv::rights::Numbers>>);
static_assert(std::is_convertible_v<klv::RightProof<klv::rights::Called>,
                                    klv::RightOf<klv::rights::Numbers, klv::rights::Called>>);
static_assert(!std::is_convertible_v<klv::RightProof<klv::rights::Account>,
                                     klv::RightOf<klv::rights::Numbers, klv::rights::Called>>);

template <class... Entries>
std::vector<std::string> entriesNotInTheMenu()
{
    std::vector<std::string> missing;
    (
        [&] {
            if (!klv::menuEntryPosition(Entries::entry))
                missing.emplace_back(Entries::entry);
        }(),
        ...);
    return missing;
}

// The check makes the proof of an entry exactly where it allows the entry, and every entry that
// guards a store is an entry of the menu.
TEST(CommandRightsOfALevel, AProofOnlyWhereTheLevelHoldsTheEntry)
{
    namespace r = klv::rights;
    EXPECT_EQ((entriesNotInTheMenu<r::Recalc, r::Imp, r::WorkPref, r::PasswSet, r::BatchSet, r::InterCity, r::TavKod,
                                   r::Dij, r::Szolg, r::Hon, r::Primer, r::Sites, r::Struct, r::CoGroup, r::Account,
                                   r::Holiday, r::Numbers, r::DisCount, r::CallData, r::MobEszk, r::Outgo, r::TotalRep,
                                   r::LstDel, r::Hotel, r::Called>()),
              std::vector<std::string>{});

    klv::testing::TempFolder tmp;
    klv::Database db(tmp.path());
    klv::createMenuTable(db);
    klv::rebuildMenuTable(klvtest::granted<r::PasswSet>(), db, klv::mainMenuShape());
    const auto at = klv::menuEntryPosition("mnuNumbers");
    const auto rows = klv::defaultMenuRows(klv::mainMenuShape());
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item == at->item && rows[i].subItem - 1 == at->sub)
            klv::setMenuRight(klvtest::granted<r::PasswSet>(), db, static_cast<int>(i), 3, false);
    EXPECT_FALSE(klv::CommandRights(tmp.path(), 3).prove<r::Numbers>());
    EXPECT_TRUE(klv::CommandRights(tmp.path(), 3).prove<r::Called>());
    EXPECT_TRUE(klv::CommandRights(tmp.path(), 2).prove<r::Numbers>());
    EXPECT_TRUE(klv::CommandRights(tmp.path(), klv::kFullAccess).prove<r::Numbers>());
    EXPECT_FALSE(klv::CommandRights(tmp.path(), klv::kNoAccess).prove<r::Numbers>());
}

}  // namespace
