// What the cumulative-list window shows of a list (order, tree navigation, row filter), its
// settings file and its saved ".gnl" lists.

#include "main/core/cumulative/cumulativeview.h"
#include "main/core/cumulative/gnlfile.h"
#include "main/core/cumulative/gongysettings.h"
#include "platform/dbase/dbasewriter.h"
#include "testsupport/python.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace klv;
using namespace klv::cumulative;

namespace {

// A structure row whose code is also its ktgh, linked to its parent node by code.
CumulativeRow node(const std::string& code, const std::string& parent, int64_t strl, int64_t trx, double net)
{
    CumulativeRow r;
    r.exp = kStructureRow;
    r.egyseg = r.ktgh = code;
    r.nev = "Node " + code;
    r.parent = parent;
    r.strl = strl;
    r.trx = trx;
    r.ossz = net;
    return r;
}

// A unit row placed in node at. All its calls are local at 60 s each, so LOCDB equals its count
// and the total's local seconds are 60 × 9 = 540.
CumulativeRow unit(const std::string& code, const std::string& name, const std::string& at, int64_t strl, int64_t trx,
                   double net, int64_t count)
{
    CumulativeRow r;
    r.egyseg = code;
    r.nev = name;
    r.ktgh = r.parent = at;
    r.strl = strl;
    r.trx = trx;
    r.ossz = net;
    r.db = count;
    r.dir[kLocal] = {count, net, 60 * count};
    return r;
}

// K1 > K11 with units; K2 with one unit; the total. Stored out of display order.
std::vector<CumulativeRow> tree()
{
    // 2550 = 1050 + 1500 and 9 = 2 + 3 + 4. ktgh is cleared so the total belongs to no node.
    CumulativeRow total = unit(kTotalCode, "Mind összesen", "", 0, kTotalTrx, 2550, 9);
    total.exp = kTotalRow;
    total.ktgh.clear();
    // rows() keeps this stored order, so below index 2 is K1 and index 3 is K11.
    return {total,
            unit("102", "O'Brien", "K2", 1, 5, 1500, 4),
            node("K1", "------", 0, 0, 1050),
            node("K11", "K1", 1, 0, 1000),
            unit("111", "Anna", "K11", 2, 0, 1000, 3),
            unit("101", "Béla", "K1", 1, 2, 50, 2),
            node("K2", "------", 0, 5, 1500)};
}

std::vector<std::string> codes(const std::vector<const CumulativeRow*>& rows)
{
    std::vector<std::string> out;
    for (const CumulativeRow* r : rows)
        out.push_back(r->egyseg);
    return out;
}

TEST(CumulativeView, OrderedByTrxThenLevelTheTotalLast)
{
    CumulativeView v;
    v.setRows(tree());
    // In (trx, strl) order: K1 (0,0), K11 (0,1), 111 (0,2), 101 (2,1), K2 (5,0), 102 (5,1), then
    // the total.
    EXPECT_EQ(codes(v.shown()), (std::vector<std::string>{"K1", "K11", "111", "101", "K2", "102", kTotalCode}));
    v.setOrder(SortOrder::Sum);  // within the same trx and level only
    EXPECT_EQ(codes(v.shown()).back(), kTotalCode);
}

TEST(CumulativeView, NavigatesTheTree)
{
    CumulativeView v;
    v.setRows(tree());
    const std::vector<CumulativeRow>& rows = v.rows();
    v.levelTop();
    // The top level shows only the node rows and the total.
    EXPECT_EQ(codes(v.shown()), (std::vector<std::string>{"K1", "K11", "K2", kTotalCode}));
    v.stepIn(rows[2]);  // K1: its subtree
    EXPECT_EQ(codes(v.shown()), (std::vector<std::string>{"K1", "K11", "111", "101"}));
    // Stepping into the node already shown returns to the node view.
    v.stepIn(rows[2]);  // the same row again: back to the nodes
    EXPECT_EQ(v.state(), ViewState::Nodes);
    v.stepIn(rows[3]);  // K11
    EXPECT_EQ(codes(v.shown()), (std::vector<std::string>{"K11", "111"}));
    v.levelUp(rows[3]);  // up to K11's parent
    EXPECT_EQ(v.currentNode(), "K1");
    EXPECT_EQ(codes(v.shown()).size(), 4u);
    v.extractAll();
    EXPECT_EQ(v.shown().size(), rows.size());

    // A loop in the parents ends the walk up instead of running for ever.
    std::vector<CumulativeRow> loop{node("A", "B", 0, 0, 0), node("B", "A", 0, 1, 0), unit("1", "x", "A", 1, 0, 0, 0)};
    v.setRows(loop);
    v.stepIn(v.rows()[1]);
    // From B the walk reaches A, A's unit 1, and then B again, where it stops, so each row is
    // shown once.
    EXPECT_EQ(codes(v.shown()), (std::vector<std::string>{"A", "1", "B"}));
}

TEST(CumulativeView, RowFilterComparesTextsAndNumbers)
{
    struct Case {
        std::vector<RowCondition> filter;
        std::vector<std::string> kept;
    } cases[] = {
        {{{"OSSZ", ">", "1000"}}, {"K1", "K2", "102", kTotalCode}},
        {{{"NEV", "=", "O'Brien"}}, {"102"}},
        {{{"LOCDB", "<", "3"}, {"EGYSEG", "<>", "101"}}, {"K1", "K11", "K2"}},
        {{{"LOCDB", "=", "3"}}, {"111"}},
        {{{"DB", "=", "many"}}, {}},  // not a number: no row
        {{}, {"K1", "K11", "111", "101", "K2", "102", kTotalCode}},
    };
    // K11 at exactly 1000 fails "> 1000". All conditions of a filter must hold: LOCDB < 3 keeps
    // the nodes (0) and 101 (2), then EGYSEG <> 101 drops 101.
    for (const Case& c : cases) {
        CumulativeView v;
        v.setRows(tree());
        v.setFilter(c.filter);
        EXPECT_EQ(codes(v.shown()), c.kept) << (c.filter.empty() ? "" : c.filter[0].column);
    }
}

TEST(GongySettingsFile, DefaultsRoundTripAndForeignLines)
{
    klv::testing::TempFolder tmp;
    const std::string path = tmp.path() + "GONGY.INI";
    // With no file, defaults are used and fromFile stays false.
    const GongySettings missing = GongySettings::read(path);
    EXPECT_FALSE(missing.fromFile);
    EXPECT_EQ(missing.listKind, 0);
    EXPECT_EQ(missing.defaultProfile, "Default");

    std::ofstream(path) << "GType=9\r\nGFontSize=big\r\nGSubScr=1\r\nGSubTip=1\r\nKerekNetto=I\r\nSorrend=7\r\n"
                           "GPaperOrient=P\r\nDefProf=Havi\r\nOther=kept\r\n";
    GongySettings s = GongySettings::read(path);
    EXPECT_EQ(s.listKind, 9);
    EXPECT_EQ(s.fontSize, 10);
    EXPECT_TRUE(s.subscriptionFees);
    EXPECT_EQ(s.feeSource, 1);
    EXPECT_TRUE(s.roundNet);
    EXPECT_EQ(s.order, SortOrder::None);
    EXPECT_FALSE(s.landscape);
    EXPECT_EQ(s.defaultProfile, "Havi");
    s.order = SortOrder::Count;
    // Writing keeps the unknown line Other=kept, which reads back in otherLines.
    s.write(path);
    const GongySettings again = GongySettings::read(path);
    EXPECT_EQ(again.order, SortOrder::Count);
    EXPECT_EQ(again.defaultProfile, "Havi");
    ASSERT_EQ(again.otherLines.size(), 1u);
    EXPECT_EQ(again.otherLines[0].second, "kept");
    // Count appends db after the fixed TRX, STRL order.
    EXPECT_EQ(orderClause(SortOrder::None), "ORDER BY TRX, STRL");
    EXPECT_EQ(orderClause(SortOrder::Count), "ORDER BY TRX, STRL, db");
}

TEST(GnlFile, SavedRowsOpenAgainAndForeignListsToo)
{
    klv::testing::TempFolder tmp;
    CumulativeView v;
    v.setRows(tree());
    v.levelTop();
    const std::string path = tmp.path() + "marc.gnl";
    writeGnlFile(v.shown(), path, 27);

    // Only the four shown rows are written. The parent, the kind and the total's local seconds
    // survive the round trip.
    const std::vector<CumulativeRow> back = readGnlFile(path);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].egyseg, "K1");
    EXPECT_EQ(back[0].parent, "------");
    EXPECT_EQ(back[0].exp, kStructureRow);
    EXPECT_EQ(back[3].trx, kTotalTrx);
    EXPECT_EQ(back[3].ossz, 2550);
    EXPECT_EQ(back[3].dir[kLocal].seconds, 540);

    const auto run = klv::testing::runPython("import sys, dbfread\n"
                                             "t = dbfread.DBF(sys.argv[1])\n"
                                             "for r in t: print(r['EGYSEG'], r['OSSZ'], r['AFA'], r['BRT'])\n",
                                             {path});
    // AFA = OSSZ × 27 / 100 and BRT = OSSZ + AFA: 1050 → 283.5 → 1333.5.
    EXPECT_EQ(run.output,
              "K1 1050.0 283.5 1333.5\nK11 1000.0 270.0 1270.0\nK2 1500.0 405.0 1905.0\n"
              "++++++++ 2550.0 688.5 3238.5\n");

    // A list of another program with fewer columns: what it lacks reads as empty.
    const std::string other = tmp.path() + "batch.gnl";
    {
        // The foreign file has only four of the list's columns.
        DbaseWriter w(other, {{"EGYSEG", 'C', 12, 0}, {"NEV", 'C', 30, 0}, {"OSSZ", 'N', 20, 4}, {"EXP", 'C', 1, 0}});
        w.addRow();
        w.setText(0, "101");
        w.setText(1, "Béla");
        w.setNumber(2, 12.5);
        w.setText(3, "1");
        w.commit();
    }
    const std::vector<CumulativeRow> foreign = readGnlFile(other);
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_EQ(foreign[0].nev, "Béla");
    EXPECT_EQ(foreign[0].ossz, 12.5);
    // The absent DB column reads as 0, and EXP "1" makes the row a unit.
    EXPECT_EQ(foreign[0].db, 0);
    EXPECT_TRUE(foreign[0].isUnit());
}

}  // namespace
