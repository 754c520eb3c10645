// Menu rights: the entries of a menu, the rule that applies menu.db rows for a level, and the
// table that is rebuilt when the menu changes.
#include "main/core/users/menurights.h"

#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(klv::syncMenuTable(db, shape()));
    klv::setMenuRight(db, 1, 5, false);
    EXPECT_FALSE(klv::syncMenuTable(db, shape())) << "same entry count: kept as it is";
    auto rows = klv::readMenuRows(db);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_FALSE(rows[1].levels[4]);
    EXPECT_TRUE(rows[1].levels[3]);
    EXPECT_TRUE(rows[0].levels[4]);

    MenuShape grown = shape();
    grown.mains[2].subs = {"G", "H"};
    EXPECT_TRUE(klv::syncMenuTable(db, grown));
    rows = klv::readMenuRows(db);
    ASSERT_EQ(rows.size(), 8u);
    for (const auto& r : rows)
        for (bool allowed : r.levels)
            EXPECT_TRUE(allowed);
}

}  // namespace
