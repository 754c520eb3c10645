// The master data of a site as its editors keep it: the trunk-group tree and its ports, account
// codes, band discounts, the customer-number register with its categories; and the holiday
// calendar and exchange layouts of the shared folder.
#include "main/tests/masterdata/masterdatafixture.h"
#include "testsupport/tablerows.h"

#include "main/core/masterdata/accountcodes.h"
#include "main/core/masterdata/banddiscounts.h"
#include "main/core/masterdata/customernumbers.h"
#include "main/core/masterdata/exchangelayoutstore.h"
#include "main/core/masterdata/holidaycalendar.h"
#include "main/core/masterdata/trunkgroups.h"
#include "main/core/masterdata/trunkports.h"
#include "platform/rules/refused.h"
#include "testsupport/rights.h"

#include <gmock/gmock.h>

namespace {

using klv::Refused;
using klv::TrunkGroup;
using mdtest::refusal;
using ::testing::ElementsAre;

// Builds groups with only id and parent set, so the tree functions can be checked in memory
// without a database.
std::vector<TrunkGroup> chain(std::initializer_list<std::pair<int, int>> idParent)
{
    std::vector<TrunkGroup> out;
    for (const auto& [id, parent] : idParent) {
        TrunkGroup g;
        g.id = id;
        g.parent = parent;
        out.push_back(g);
    }
    return out;
}

class SiteMasterData : public mdtest::MasterDataTest {};

TEST_F(SiteMasterData, GroupTreeWalksEndEvenOnLoopsInTheData)
{
    // 0 top; 1, 2 below it; 3 below 1; 4 and 5 parents of each other; 6 its own parent.
    const auto groups = chain({{0, -1}, {1, 0}, {2, 0}, {3, 1}, {4, 5}, {5, 4}, {6, 6}});
    // `wouldMakeCycle(groups, g, p)` asks whether p may become g's parent. Group 3 is below 1, so
    // 1 under 3 is refused.
    EXPECT_TRUE(klv::wouldMakeCycle(groups, 1, 3)) << "under its own descendant";
    EXPECT_TRUE(klv::wouldMakeCycle(groups, 1, 1));
    // Group 2 is not below 3, so 3 may move under it.
    EXPECT_FALSE(klv::wouldMakeCycle(groups, 3, 2));
    // The walk up from 4 circles between 4 and 5 and never reaches 2. It still ends, and reports a
    // cycle.
    EXPECT_TRUE(klv::wouldMakeCycle(groups, 2, 4)) << "a walk into a loop ends";
    // Only groups on a loop are listed, in id order. Groups 0 to 3 form a proper tree.
    EXPECT_THAT(klv::groupsOnCycles(groups), ElementsAre(4, 5, 6));

    // Group 0, whose parent is -1, is the only root. Groups 4, 5 and 6 hang on no root and are
    // left out.
    const std::vector<klv::TrunkGroupNode> tree = klv::groupTree(groups);
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_EQ(tree[0].children.size(), 2u);
    // The first child of the root is group 1, and its one child is group 3.
    EXPECT_EQ(tree[0].children[0].children[0].group.id, 3);
    // 7 is a root with 8 below it. The second row puts 7 under 8, but 7 is not entered twice, so
    // building ends with one root.
    EXPECT_TRUE(klv::groupTree(chain({{7, -1}, {8, 7}, {7, 8}})).size() == 1u) << "a group met twice is not descended";
}

TEST_F(SiteMasterData, GroupsAreSavedWithoutLoopsAndDeletedOnlyWhenEmpty)
{
    klv::TrunkGroups groups(site);
    // Returns false: the site already has its root, id 0. That root has a child when group 0's
    // removal is refused below.
    EXPECT_FALSE(groups.ensureRoot(klvtest::granted<klv::rights::CoGroup>(), "Telephely", 1, "061"));
    TrunkGroup a;
    // `nextId()` gives 1 here and 2 for `b`, as the row read back below shows.
    a.id = groups.nextId();
    a.parent = 0;
    a.name = "Kimenő";
    a.package = 2;
    a.tieLine = true;
    a.dayMax = 5000;
    a.prefix = "0696";
    groups.save(klvtest::granted<klv::rights::CoGroup>(), a, true);
    TrunkGroup b = a;
    b.id = groups.nextId();
    b.parent = a.id;
    b.name = "Alcsoport";
    groups.save(klvtest::granted<klv::rights::CoGroup>(), b, true);
    // All columns in table order: id 2, parent 1, name, package 2, then `tieLine` stored as 1,
    // `dayMax` 5000 and prefix 0696.
    EXPECT_EQ(one(site, R"(SELECT * FROM "cogrp.db" WHERE "id" = 2)"), "2|1|Alcsoport|2|1|0|0|5000|0|0|0696");

    // Group 1 under its own child 2 would close a loop.
    a.parent = b.id;
    EXPECT_EQ(refusal([&] { groups.save(klvtest::granted<klv::rights::CoGroup>(), a, false); }), "@cCycle");
    EXPECT_EQ(refusal([&] { groups.setParent(klvtest::granted<klv::rights::CoGroup>(), 1, 2); }), "@cCycle");
    // Parent -1 makes group 2 a top group. No loop can follow, so the move is accepted.
    groups.setParent(klvtest::granted<klv::rights::CoGroup>(), 2, -1);
    EXPECT_EQ(groups.byId(2)->parent, -1);

    // A port row in group 2 makes that group in use.
    exec(site, R"(INSERT INTO "pabx4.dbf" ("Port", "GRP", "Valid") VALUES ('p1', 2, '3000-01-01'))");
    EXPECT_EQ(refusal([&] { groups.remove(klvtest::granted<klv::rights::CoGroup>(), 2); }), "@cGroupInUse")
        << "a group with ports";
    // Group 0 still has group 1 below it.
    EXPECT_EQ(refusal([&] { groups.remove(klvtest::granted<klv::rights::CoGroup>(), 0); }), "@cGroupInUse")
        << "a group with child groups";
    // Group 1 lost its child when group 2 moved to the top, so it can now go.
    groups.remove(klvtest::granted<klv::rights::CoGroup>(), 1);
    EXPECT_FALSE(groups.byId(1));

    // Deleting every top row takes the root and group 2.
    exec(site, R"(DELETE FROM "cogrp.db" WHERE "parent" = -1)");
    // With no root left, `ensureRoot` writes one with id 0 and returns true.
    EXPECT_TRUE(groups.ensureRoot(klvtest::granted<klv::rights::CoGroup>(), "Telephely", 3, "0622"));
    EXPECT_EQ(one(site, R"(SELECT "name", "id_szolg", "prk" FROM "cogrp.db" WHERE "id" = 0)"), "Telephely|3|0622");
}

TEST_F(SiteMasterData, PortsMoveAndGoWithEveryVersionAndAreFoundLiterally)
{
    // Port 010002 has no group, 010001 has an ended version and a current one, and 010003 has
    // group -1.
    exec(site, R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "Imp", "TMin", "levon", "TMax", "Elofiz", "GRP", "Valid")
                  VALUES ('010002', '12345', 0, 0, 0, 600, 0, NULL, '3000-01-01'),
                         ('010001', '1_234', 1, 5, 2, 3600, 100, 1, '2024-01-31'),
                         ('010001', '1_234', 1, 5, 2, 3600, 150, 1, '3000-01-01'),
                         ('010003', '5555', 0, 0, 0, 600, 0, -1, '3000-01-01'))");
    klv::TrunkGroups groups(site);
    // Groups NULL and -1 both count under 0. Group 1 counts both versions of 010001.
    EXPECT_EQ(groups.portCounts(), (std::map<int, int>{{0, 2}, {1, 2}})) << "every version counts";
    klv::TrunkPorts ports(site);
    ASSERT_EQ(ports.current(1).size(), 1u);
    // 150 is the subscription on the current row, the one valid to 3000-01-01.
    EXPECT_EQ(ports.current(1)[0].subscription, 150);
    EXPECT_EQ(ports.current(0).size(), 2u) << "ports without a group are the default group's";

    // The underscore matches the literal '_' in '1_234'. As a LIKE wildcard it would match 12345
    // as well.
    ASSERT_TRUE(ports.find("_"));
    EXPECT_EQ(ports.find("_")->port, "010001") << "the typed '_' is no wildcard";
    EXPECT_EQ(ports.find("_")->group, 1);
    EXPECT_FALSE(ports.find("%"));
    // '555' finds port 010003. Its stored group -1 reads back as group 0.
    EXPECT_EQ(ports.find("555")->group, 0);

    // Moving by port name takes both versions of 010001, so group 7 then holds two rows.
    ports.move(klvtest::granted<klv::rights::CoGroup>(), {"010001"}, 7);
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "pabx4.dbf" WHERE "GRP" = 7)"), "2");
    std::vector<klv::ShownUnit> chosen;
    for (const klv::TrunkPort& p : ports.current(7))
        chosen.push_back({p.port, p.rowId, p.number});
    for (const klv::TrunkPort& p : ports.current(0))
        if (p.port == "010002")
            chosen.push_back({p.port, p.rowId, p.number});
    // `remove()` returns the shown units it left in place. An empty result means every chosen port
    // went with all its versions, leaving only 010003.
    EXPECT_TRUE(ports.remove(klvtest::granted<klv::rights::CoGroup>(), chosen).empty());
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "pabx4.dbf")"), "1");
}

// A port an older site holds twice as current (written past the table's rule): the row chosen goes
// alone, the port's other rows stay; a row changed or deleted since it was listed stays and is said.
TEST_F(SiteMasterData, OfAPortsDoubledCurrentRowsOnlyTheOneChosenGoes)
{
    // Port 010001 gets an ended row and a current row, and port 010002 gets a current row.
    exec(site, R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "GRP", "Valid") VALUES ('010001', '111', 1, '2024-01-31'),
                  ('010001', '111', 1, '3000-01-01'), ('010002', '222', 1, '3000-01-01'))");
    // Rows with NULL Valid count as current. Each port then has two current rows.
    klv::testing::execAsOlderSite(site, "pabx4.dbf",
                                  R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "GRP", "Valid")
                                     VALUES ('010001', '999', 1, NULL), ('010002', '222', 1, NULL))");
    klv::TrunkPorts ports(site);
    const std::vector<klv::TrunkPort> shown = ports.current(1);
    // Four current rows: 010001 with 111 and with 999, and 010002 twice.
    ASSERT_EQ(shown.size(), 4u);
    const auto rowsLeft = [this] {
        return rows(site, R"(SELECT "Port" || '/' || "Telszam" || '/' || COALESCE("Valid", '-') FROM "pabx4.dbf"
                             ORDER BY rowid)");
    };
    // The second 010001, shown with 999; another program changed the first 010002 meanwhile.
    exec(site, R"(UPDATE "pabx4.dbf" SET "Telszam" = '223' WHERE rowid = 3)");
    // The 999 row of 010001 goes. The first 010002 row no longer shows '222', so it stays and
    // comes back in the result.
    const std::vector<klv::ShownUnit> gone = ports.remove(
        klvtest::granted<klv::rights::CoGroup>(),
        {{shown[1].port, shown[1].rowId, shown[1].number}, {shown[2].port, shown[2].rowId, shown[2].number}});
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].key, "010002");
    // Both rows of 010001 with 111 remain, and both 010002 rows remain, one changed.
    EXPECT_EQ(rowsLeft(),
              (std::vector<std::string>{"010001/111/2024-01-31", "010001/111/3000-01-01", "010002/223/3000-01-01",
                                        "010002/222/-"}));
    // A port with one current row goes with every version.
    const std::vector<klv::TrunkPort> now = ports.current(1);
    // 010001 now has one current row, and 010002 has two.
    ASSERT_EQ(now.size(), 3u);
    // Removing the only current row of 010001 takes its ended version as well.
    EXPECT_TRUE(
        ports.remove(klvtest::granted<klv::rights::CoGroup>(), {{now[0].port, now[0].rowId, now[0].number}}).empty());
    EXPECT_EQ(rowsLeft(), (std::vector<std::string>{"010002/223/3000-01-01", "010002/222/-"}));
}

TEST_F(SiteMasterData, ImportedGroupLoopsAreFound)
{
    // Groups 1 and 2 are each other's parent, as an import could leave them.
    exec(site, R"(INSERT INTO "cogrp.db" ("id", "parent") VALUES (1, 2), (2, 1))");
    klv::Database db(site);
    try {
        // Must throw `Refused` with key @cCycle and the ids on the loop, joined by ', ', as its
        // detail.
        klv::refuseGroupCycles(db);
        FAIL() << "a loop in the tree is refused";
    } catch (const Refused& r) {
        EXPECT_EQ(r.key(), "@cCycle");
        EXPECT_EQ(r.detail(), "1, 2");
    }
}

// The window changes and deletes the row it shows, also one an older site holds twice or under a
// code with a blank after it, which a comparison by value would not find.
TEST_F(SiteMasterData, AccountCodesByTheRowShown)
{
    klv::AccountCodes accounts(site);
    // IMPDIJ takes a fraction.
    accounts.add(klvtest::granted<klv::rights::Account>(), {"Projekt", "11", 1.5});
    // Rows the table held before its code was kept once: a code twice, a row without a name, a
    // code with a blank after it beside the same code without.
    klv::testing::execAsOlderSite(site, "account.dbf",
                                  R"(INSERT INTO "account.dbf" VALUES ('11', 'Másik', 1), ('22', NULL, 1),
                                     ('1001 ', 'Régi', 1), ('1001', 'Új', 1))");
    // Finds the rowid of the one row meeting the condition, as the window would hold it.
    const auto row = [this](const char* where) {
        return std::stoll(one(site, std::string(R"(SELECT rowid FROM "account.dbf" WHERE )") + where));
    };
    // Codes are matched whole: '1' matches neither '11' nor '1001'.
    EXPECT_TRUE(accounts.codeExists("11"));
    EXPECT_FALSE(accounts.codeExists("1"));
    // The row chosen by rowid changes to the free code 12, and one row is reported changed.
    EXPECT_EQ(
        accounts.modify(klvtest::granted<klv::rights::Account>(), row(R"("NEV" = 'Projekt')"), {"Projekt A", "12", 2}),
        1);
    // '1001 ' is this row's own code, so keeping it clashes with nothing, although 'Új' holds
    // '1001'.
    EXPECT_EQ(accounts.modify(klvtest::granted<klv::rights::Account>(), row(R"("NEV" = 'Régi')"),
                              {"Régi javítva", "1001 ", 3}),
              1)
        << "a row keeps its code as it stands";
    // Trimmed, the code becomes the '1001' of the 'Új' row.
    EXPECT_EQ(refusal([&] {
                  accounts.modify(klvtest::granted<klv::rights::Account>(), row(R"("NEV" = 'Régi javítva')"),
                                  {"Régi javítva", "1001", 3});
              }),
              "@cCodeExists")
        << "its code put right is another row's";
    // The row without a name is chosen by rowid, since it has no name to match by value.
    EXPECT_EQ(accounts.remove(klvtest::granted<klv::rights::Account>(), row(R"("NEV" IS NULL)")), 1);
    EXPECT_EQ(accounts.remove(klvtest::granted<klv::rights::Account>(), row(R"("NEV" = 'Régi javítva')")), 1);
    // Codes order as text: '1001' < '11' < '12'.
    EXPECT_THAT(rows(site, R"(SELECT "NEV", "KOD", "IMPDIJ" FROM "account.dbf" ORDER BY "KOD")"),
                ElementsAre("Új|1001|1", "Másik|11|1", "Projekt A|12|2"));
    // A decimal comma is read as a point. Text that is not a number gives nullopt.
    EXPECT_EQ(klv::typedNumber("1,25"), 1.25);
    EXPECT_EQ(klv::typedNumber("x"), std::nullopt);
}

TEST_F(SiteMasterData, BandDiscountsByName)
{
    klv::BandDiscounts discounts(site);
    // Package 0 is refused as no package.
    EXPECT_EQ(refusal([&] {
                  discounts.add(klvtest::granted<klv::rights::DisCount>(), {"Nincs", 0, {}});
              }),
              "@cNoPackage");
    discounts.add(klvtest::granted<klv::rights::DisCount>(), {"Sáv", 2, {1000, 100, 500, 50}});
    // A second rule under the same name is allowed.
    discounts.add(klvtest::granted<klv::rights::DisCount>(), {"Sáv", 3, {1, 1, 1, 1}});
    // Every row of the name is changed, and the count of rows changed is returned.
    EXPECT_EQ(discounts.modify(klvtest::granted<klv::rights::DisCount>(), "Sáv", {"Új sáv", 2, {2000, 10, 0, 0}}), 2)
        << "two rules of one name change together";
    ASSERT_EQ(discounts.all().size(), 2u);
    // The second row took the new start of range too.
    EXPECT_EQ(discounts.all()[1].rule.startRange, 2000);
    EXPECT_EQ(discounts.remove(klvtest::granted<klv::rights::DisCount>(), "Új sáv"), 2);
}

TEST_F(SiteMasterData, HolidaysWrittenWhenAYearWithoutAnyIsOpened)
{
    klv::HolidayCalendar calendar(shared);
    // `year()` only reads, so 2024 stays unstored.
    EXPECT_FALSE(calendar.year(2024).stored) << "reading alone writes nothing";
    // Opening a year that has no holidays writes the default set, 111 days for 2024.
    klv::HolidayYear y = calendar.open(klvtest::granted<klv::rights::Holiday>(), 2024);
    EXPECT_TRUE(y.stored);
    EXPECT_EQ(y.days.size(), 111u);
    const std::string count2024 = R"(SELECT COUNT(*) FROM "tblHld.db" WHERE "Hld" LIKE '2024-%')";
    EXPECT_EQ(one(shared, count2024), "111");

    // Toggling removes a stored day. Toggling 1 November adds it, so the count stays 111.
    calendar.toggle(klvtest::granted<klv::rights::Holiday>(), {2024, 3, 15});  // a default holiday becomes a workday
    calendar.toggle(klvtest::granted<klv::rights::Holiday>(), {2024, 11, 1});
    y = calendar.open(klvtest::granted<klv::rights::Holiday>(), 2024);
    // A year that has holidays is read as stored, not filled with defaults again.
    EXPECT_EQ(y.days.size(), 111u) << "a year with holidays is opened as it is";
    EXPECT_FALSE(y.days.count({2024, 3, 15}));
    EXPECT_TRUE(y.days.count({2024, 11, 1}));
    EXPECT_EQ(one(shared, count2024), "111");

    // Every holiday gone: the next opening writes the default set again.
    exec(shared, R"(DELETE FROM "tblHld.db")");
    // With the table empty, opening writes the defaults again, 15 March among them.
    EXPECT_EQ(calendar.open(klvtest::granted<klv::rights::Holiday>(), 2024).days.count({2024, 3, 15}), 1u);
    EXPECT_EQ(one(shared, count2024), "111");

    exec(shared, R"(INSERT INTO "tblHld.db" VALUES ('2026-05-01'), ('2026-05-01'))");
    // Both copies of the doubled date are deleted, so no copy is left marking it as a holiday.
    calendar.toggle(klvtest::granted<klv::rights::Holiday>(), {2026, 5, 1});
    EXPECT_EQ(one(shared, R"(SELECT COUNT(*) FROM "tblHld.db" WHERE "Hld" = '2026-05-01')"), "0")
        << "a date stored twice goes at once";
    // 29 February 2023 does not exist, so the toggle writes nothing and 2023 stays unstored.
    calendar.toggle(klvtest::granted<klv::rights::Holiday>(), {2023, 2, 29});  // no such day
    EXPECT_FALSE(calendar.year(2023).stored);
}

TEST_F(SiteMasterData, RegisterListFiltersTheTypedTextLiterally)
{
    // Category 1 'Partner' supplies the category name in the list.
    exec(site, R"(INSERT INTO "TSZCS.DBF" ("NEV", "KOD", "MEGJ") VALUES ('Partner', 1, 'Szállítók'))");
    klv::CustomerRegister reg(site);
    // The fourth field is the category and the last is the type. The filters below pick rows by
    // these two.
    reg.add(klvtest::granted<klv::rights::Numbers>(), {"0612345", "Kovács", "Pest", 1, true});
    reg.add(klvtest::granted<klv::rights::Numbers>(), {"0696111", "Kov%", "", 0, false});
    reg.add(klvtest::granted<klv::rights::Numbers>(), {"0696222", "", "", 0, true});

    // Runs the view's query with its bound parameters and returns 'number:category name'. A row
    // without a category shows an empty category name.
    const auto list = [&](const klv::RegisterView& view) {
        klv::Params p;
        const std::string sql = klv::registerQuery(view, p);
        klv::Database db(site);
        klv::Statement st = db.prepare(sql);
        st.bindAll(p);
        std::vector<std::string> out;
        while (st.next())
            out.push_back(st.field("TELSZAM").text() + ":" + st.field("CSOPNEV").text());
        return out;
    };
    const auto byName = [](const char* name) {
        klv::RegisterView v;
        v.name = name;
        return v;
    };
    klv::RegisterView privates, partners, nameOrder;
    privates.type = false;
    partners.category = 1;
    nameOrder.order = klv::RegisterOrder::Name;
    // An empty view lists every number in number order.
    EXPECT_THAT(list({}), ElementsAre("0612345:Partner", "0696111:", "0696222:"));
    EXPECT_THAT(list(byName("Kov%")), ElementsAre("0696111:")) << "% is a letter of the name, no wildcard";
    EXPECT_THAT(list(byName("kovács")), ElementsAre("0612345:Partner")) << "letter case aside";
    // A filter of blanks matches only the row whose name is empty.
    EXPECT_THAT(list(byName("  ")), ElementsAre("0696222:"));
    EXPECT_THAT(list(privates), ElementsAre("0696111:"));
    EXPECT_THAT(list(partners), ElementsAre("0612345:Partner"));
    // Name order puts '' first, then 'Kov%' before 'Kovács', because '%' sorts before 'á'.
    EXPECT_THAT(list(nameOrder), ElementsAre("0696222:", "0696111:", "0612345:Partner"));
}

// The window edits and deletes the row it shows: an older site may hold a number twice, or with a
// blank after it that a comparison by value would not find.
TEST_F(SiteMasterData, RegisterEditsTheRowShown)
{
    // The older rows hold 061 twice, 062 once without a name and once as 'C', and '063 ' with a
    // trailing blank.
    klv::testing::execAsOlderSite(
        site, "UGYFEL.DBF",
        R"(INSERT INTO "UGYFEL.DBF" VALUES ('061', 'A', 'régi', 0, 1), ('061', 'B', 'régi', 0, 1),
                                     ('062', NULL, NULL, 0, 1), ('062', 'C', NULL, 0, 1), ('063 ', 'D', NULL, 0, 1))");
    const auto row = [this](const char* where) {
        return std::stoll(one(site, std::string(R"(SELECT rowid FROM "UGYFEL.DBF" WHERE )") + where));
    };
    klv::CustomerRegister reg(site);
    // Only row A changes, to category 2 and type false. Its twin B keeps 'régi'.
    EXPECT_EQ(reg.update(klvtest::granted<klv::rights::Numbers>(), row(R"("NEV" = 'A')"), {"061", "A", "új", 2, false}),
              1)
        << "the row shown, not its twin";
    // The nameless 062 row goes, and 'C' stays.
    EXPECT_EQ(reg.remove(klvtest::granted<klv::rights::Numbers>(), row(R"("NEV" IS NULL)")), 1);
    EXPECT_EQ(reg.update(klvtest::granted<klv::rights::Numbers>(), row(R"("NEV" = 'D')"), {"063 ", "Dé", "", 0, true}),
              1)
        << "a number with a blank after it keeps it, the rest changes";
    // The row shown, as the window showed it: another program made it another number meanwhile.
    EXPECT_EQ(reg.remove(klvtest::granted<klv::rights::Numbers>(), row(R"("NEV" = 'B')"), std::string("060")), 0);
    // The row's number is 061, not the '060' shown, so nothing is changed.
    EXPECT_EQ(reg.update(klvtest::granted<klv::rights::Numbers>(), row(R"("NEV" = 'B')"), {"061", "X", "", 0, true},
                         std::string("060")),
              0);
    // Setting type by number reaches every row of 062. Only 'C' is left, and it becomes 0.
    reg.setType(klvtest::granted<klv::rights::Numbers>(), {"062"}, false);
    // Both rows of 061 and the row of 062 take category 5, while '063 ' keeps 0.
    reg.setCategory(klvtest::granted<klv::rights::Numbers>(), {"061", "062"}, 5);
    EXPECT_THAT(rows(site, R"(SELECT * FROM "UGYFEL.DBF" ORDER BY "TELSZAM", "NEV")"),
                ElementsAre("061|A|új|5|0", "061|B|régi|5|1", "062|C|-|5|0", "063 |Dé|-|0|1"));
}

TEST_F(SiteMasterData, LookupNamesOnlyForMatchingLineCounts)
{
    exec(site, R"(INSERT INTO "UGYFEL.DBF" VALUES ('1', 'Egy', NULL, 0, 1), ('2', 'Kettő', NULL, 0, 1),
                  ('3', 'Három', NULL, 0, 1))");
    klv::CustomerRegister reg(site);
    // Three numbers and one name differ in count, so nothing is written and `last` stays empty.
    EXPECT_EQ(reg.writeLookupNames(klvtest::granted<klv::rights::Numbers>(), "1\r\n2\r\n3\r\n", "Első\r\n").last,
              std::nullopt);
    EXPECT_EQ(reg.writeLookupNames(klvtest::granted<klv::rights::Numbers>(), "1\r\n2\r\n3\r\n", "").last, std::nullopt);
    // The counts match. The empty second line leaves 'Kettő' as it was, and `last` is '3', the
    // last number written.
    EXPECT_EQ(
        reg.writeLookupNames(klvtest::granted<klv::rights::Numbers>(), "1\r\n2\r\n3\r\n", "Első\r\n\r\nHarmadik\r\n")
            .last,
        "3");
    EXPECT_THAT(rows(site, R"(SELECT "NEV" FROM "UGYFEL.DBF" ORDER BY "TELSZAM")"),
                ElementsAre("Első", "Kettő", "Harmadik"));

    // A name longer than the register's name column goes in shortened, visibly, and is reported;
    // one that fits exactly is whole.
    std::string huge;
    // The name grows past 12000 bytes, far beyond the column.
    while (huge.size() < 12000)
        huge += "Árvíztűrő Tükörfúrógép ";
    const std::string fits = "Ötven Ödön és Társa Kft., Győr";  // 30 characters
    // The long name goes to number 1 and the 30-character name to number 2.
    const klv::LookupNamesWritten w =
        reg.writeLookupNames(klvtest::granted<klv::rights::Numbers>(), "1\r\n2\r\n", huge + "\r\n" + fits + "\r\n");
    // Only number 1 is reported, with the column width of 30.
    EXPECT_EQ(w.shortened, std::vector<std::string>{"1"});
    EXPECT_EQ(w.width, 30);
    // 29 characters of the long name plus '…' make 30 characters, counted as letters, not bytes.
    // The fitting name is stored whole.
    EXPECT_THAT(rows(site, R"(SELECT "NEV" FROM "UGYFEL.DBF" ORDER BY "TELSZAM")"),
                ElementsAre("Árvíztűrő Tükörfúrógép Árvízt…", fits, "Harmadik"));
}

TEST_F(SiteMasterData, CategoriesAndTheIndexesOfAnImport)
{
    klv::NumberCategories cats(site);
    // `add()` returns the category code it gave, 1 and then 2.
    EXPECT_EQ(cats.add(klvtest::granted<klv::rights::Numbers>(), "Partner", ""), 1);
    EXPECT_EQ(cats.add(klvtest::granted<klv::rights::Numbers>(), "Szállító", "megj"), 2);
    cats.modify(klvtest::granted<klv::rights::Numbers>(), 1, "Partnerek", "fontos");
    EXPECT_EQ(cats.codeOf("Partnerek"), 1);
    cats.remove(klvtest::granted<klv::rights::Numbers>(), 2);
    EXPECT_EQ(cats.all().size(), 1u);

    klv::CustomerRegister reg(site);
    // Two rows of number '5', written past the rules.
    klv::testing::execAsOlderSite(site, "UGYFEL.DBF", R"(INSERT INTO "UGYFEL.DBF" ("TELSZAM") VALUES ('5'), ('5'))");
    // One index is refused because the doubled number prevents a unique index.
    const std::vector<std::string> refused = reg.addImportIndexes(klvtest::granted<klv::rights::Numbers>());
    ASSERT_EQ(refused.size(), 1u) << "two rows of one number allow no unique index";
    klv::Database db(site);
    // The Nev index is not created on this run.
    EXPECT_TRUE(db.indexExists("UGYFEL.DBF", "telsz")) << "the plain index stays";
    EXPECT_FALSE(db.indexExists("UGYFEL.DBF", "Nev"));

    // Deleting the later twin leaves '5' once.
    exec(site, R"(DELETE FROM "UGYFEL.DBF" WHERE rowid = (SELECT MAX(rowid) FROM "UGYFEL.DBF"))");
    // Now every index is made, the Nev index among them.
    EXPECT_TRUE(reg.addImportIndexes(klvtest::granted<klv::rights::Numbers>()).empty());
    EXPECT_TRUE(db.indexExists("UGYFEL.DBF", "Nev"));
    // The unique index now refuses a second '5' as a database error.
    EXPECT_THROW(exec(site, R"(INSERT INTO "UGYFEL.DBF" ("TELSZAM") VALUES ('5'))"), klv::DbError);
}

TEST_F(SiteMasterData, ExchangeLayoutsInUseFollowRenamesAndStay)
{
    klv::ExchangeLayoutStore layouts(shared);
    layouts.insert(klvtest::granted<klv::rights::Sites>(), "Régi", klv::emptyLayoutValues());
    // A site row names the layout, so the layout is in use.
    exec(shared, R"(INSERT INTO "SYS.DBF" ("SysName", "TIPUS", "Sys_ID") VALUES ('Központ', 'Régi', 0))");
    // Renaming the layout also rewrites the TIPUS of every site that names it.
    layouts.rename(klvtest::granted<klv::rights::Sites>(), "Régi", "Új");
    EXPECT_EQ(one(shared, R"(SELECT "TIPUS" FROM "SYS.DBF")"), "Új");
    EXPECT_THAT(layouts.sitesUsing("Új"), ElementsAre("Központ"));
    // A layout in use is not removed, and it stays listed.
    EXPECT_THROW(layouts.remove(klvtest::granted<klv::rights::Sites>(), "Új"), klv::LayoutInUse);
    EXPECT_EQ(layouts.names().size(), 1u);
    // Once no site names the layout, it can be removed.
    exec(shared, R"(UPDATE "SYS.DBF" SET "TIPUS" = 'Más')");
    layouts.remove(klvtest::granted<klv::rights::Sites>(), "Új");
    EXPECT_TRUE(layouts.names().empty());
}

}  // namespace
