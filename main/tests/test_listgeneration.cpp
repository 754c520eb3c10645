// List generation: the unit conditions and filters, minimum durations, the two detail limits,
// summary rows, subscription fees, mobile-bill calls, the saved-list files and a cancelled run.
#include "main/core/lists/filteredlist.h"
#include "main/core/lists/listgeneration.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/periodcollection.h"
#include "main/core/lists/savedlists.h"
#include "main/core/lists/unitrowids.h"
#include "main/tests/liststesting.h"

#include "common/clock.h"
#include "platform/fs/diskfull.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "testsupport/rights.h"
#include "testsupport/smalldisk.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using klv::lists::ListGenerator;
using klv::lists::ListRequest;
using klv::lists::ReportUnit;
using klv::lists::UnitKind;
using liststest::Call;
using liststest::hms;

// Records what a run hands to its outputs and stops it when asked to.
class RecordingOutput : public klv::lists::ListOutput {
public:
    struct Shown {
        std::vector<std::string> rows;
        klv::lists::ListInfo info;
        std::vector<std::string> units;
    };
    std::vector<Shown> shown;
    std::vector<std::string> files;
    int cancelAfter = -1;     // units started before the cancel
    int failAtProgress = -1;  // the progress report that fails, counted from 0
    std::function<void(int percent)> onProgress;
    std::string site;

    void showList(const klv::lists::GeneratedList& list) override
    {
        Shown s{{}, list.info, list.unitLines};
        klv::Statement q = list.db.prepare("SELECT EXT, START, N_VAL, DUR, AREA, OFFICIAL FROM \"gyujt2.dbf\" ORDER "
                                           "BY rowid");
        while (q.next())
            s.rows.push_back(q.field(0).text() + "|" + q.field(1).text() + "|" + q.field(2).text() + "|"
                             + q.field(3).text() + "|" + q.field(4).text() + "|" + q.field(5).text());
        shown.push_back(std::move(s));
    }
    void writeListFile(const klv::lists::GeneratedList& list) override { files.push_back(list.baseName); }
    bool cancelled() override { return cancelAfter >= 0 && asked_++ >= cancelAfter; }
    void progress(int percent) override
    {
        if (reported_++ == failAtProgress)
            throw std::runtime_error("the output failed");
        if (onProgress)
            onProgress(percent);
    }

private:
    int asked_ = 0;
    int reported_ = 0;
};

class Generation : public liststest::ListSite {
protected:
    Date day{2023, 9, 4};

    Generation()
    {
        klv::Clock::setNow(DateTime{Date{2023, 9, 30}, Time::fromHms(18, 5, 7)});
        klv::Database(site).exec(klv::layouts::createTableSql("gyujto.dbf", klv::layouts::kCallListRecord));
    }
    ~Generation() override { klv::Clock::setNow(std::nullopt); }

    // A collected outgoing call.
    void collected(const Call& c)
    {
        klv::Database db(site);
        liststest::insertCall(db, "gyujto.dbf", c, true);
    }

    ListRequest request(UnitKind kind, std::vector<ReportUnit> units)
    {
        ListRequest r;
        r.siteFolder = site;
        r.kind = kind;
        r.units = std::move(units);
        r.filters.allo = false;
        r.filters.order1 = 1;
        r.periodStart = DateTime{Date{2023, 9, 1}, Time{}};
        r.periodEnd = DateTime{Date{2023, 9, 30}, Time::fromHms(23, 59, 0)};
        r.windowEnd = Time::fromHms(23, 59, 0);
        return r;
    }

    RecordingOutput run(const ListRequest& r)
    {
        RecordingOutput out;
        out.site = site;
        ListGenerator g(checks, r, &out);
        g.run();
        return out;
    }

    // The EXT|START of the calls of the one list shown (summary rows left out).
    std::vector<std::string> calls(const RecordingOutput& out)
    {
        std::vector<std::string> keys;
        EXPECT_EQ(out.shown.size(), 1u);
        if (out.shown.empty())
            return keys;
        for (const std::string& row : out.shown[0].rows) {
            const std::string start =
                row.substr(row.find('|') + 1, row.find('|', row.find('|') + 1) - row.find('|') - 1);
            if (start != "-1" && start != "-2")
                keys.push_back(row.substr(0, row.find('|')) + "|" + start);
        }
        return keys;
    }
};

TEST_F(Generation, AnExtensionListWithEveryBoxChecked)
{
    collected(Call("100", day, 30).withValue(5).withDk("H1"));
    collected(Call("100", day, 10).withValue(7).withDk("N1").withOfficial("M").withPin("77"));
    collected(Call("200", day, 20).withValue(9).withDk("H1"));
    collected(Call("100", day, 40).withValue(1));  // no tariff id
    const auto out = run(request(UnitKind::Extension, {{"100", "Anna"}}));
    EXPECT_EQ(calls(out), (std::vector<std::string>{"100|10", "100|30", "100|40"}));
    ASSERT_EQ(out.shown.size(), 1u);
    const auto& rows = out.shown[0].rows;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], "|-1|0|0|Értékhatár alatt|") << "the below-limit row, empty at a limit of 0";
    EXPECT_EQ(rows[4], "|-2|13|180|Mind összesen|");
    EXPECT_EQ(out.shown[0].info.lt, "E");
    EXPECT_EQ(out.shown[0].info.unit, "[100] Anna");
    EXPECT_EQ(out.shown[0].info.rs, 3);
    EXPECT_DOUBLE_EQ(out.shown[0].info.ne, 13);
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"gyujt2.dbf\""), "0") << "the work list is emptied after the run";
}

TEST_F(Generation, FiltersOfTheProfile)
{
    collected(Call("1", day, 1).withDk("N1").withOfficial("H"));
    collected(Call("1", day, 2).withDk("B1").withOfficial("M").withPin("5"));
    collected(Call("1", day, 3).withDk("M1").withOfficial("I").withAcc("9"));
    collected(Call("1", day, 4).withDk("H1").withOfficial("I").withNod("02"));
    collected(Call("1", day, 5).withOfficial("I").withNod("01"));  // no tariff id
    struct Case {
        const char* what;
        std::function<void(ListRequest&)> set;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"everything", [](ListRequest&) {}, {"1|1", "1|2", "1|3", "1|4", "1|5"}},
        {"no local calls", [](ListRequest& r) { r.filters.helyi = false; }, {"1|1", "1|2", "1|3"}},
        {"no international calls", [](ListRequest& r) { r.filters.nemzetk = false; }, {"1|2", "1|3", "1|4"}},
        {"no official calls", [](ListRequest& r) { r.filters.hiv = false; }, {"1|2", "1|3", "1|4", "1|5"}},
        {"no private or unknown calls",
         [](ListRequest& r) {
             r.filters.mag = false;
             r.filters.ism = false;
         },
         {"1|1"}},
        {"no PIN calls", [](ListRequest& r) { r.filters.pin = false; }, {"1|1", "1|3", "1|4", "1|5"}},
        {"no account calls", [](ListRequest& r) { r.filters.tema = false; }, {"1|1", "1|2", "1|4", "1|5"}},
        {"site node 2 and calls without a node", [](ListRequest& r) { r.nodes = {2}; }, {"1|1", "1|2", "1|3", "1|4"}},
        {"an unknown order keeps the table order",
         [](ListRequest& r) { r.filters.order1 = 12; },
         {"1|1", "1|2", "1|3", "1|4", "1|5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListRequest r = request(UnitKind::Extension, {{"1", "One"}});
        c.set(r);
        EXPECT_EQ(calls(run(r)), c.expected);
    }
}

TEST_F(Generation, UnitConditionsByKind)
{
    collected(Call("1", day, 1).withCo("T1").withPin("1234").withAcc("A").withExtclass("K1"));
    collected(Call("2", day, 2).withCo("T2").withPin("12%").withAcc("B").withExtclass("K2"));
    collected(Call("12", day, 3).withCo("T2").withExtclass("K3"));
    collected(Call("3", day, 4).withCo("T1").withExtclass("K4"));
    collected(Call("4", day, 5));  // no cost centre
    {
        klv::Database db(site);
        db.exec("DELETE FROM \"CSOPORT.DBF\"");
        db.exec("INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) VALUES ('K1', 'K1', NULL), ('K2', 'K2', 'K1'), "
                "('K3', 'K3', 'K1'), ('K4', 'K4', 'K3'), ('K5', 'K5', 'K9')");
    }
    struct Case {
        const char* what;
        UnitKind kind;
        std::string code;
        bool sub, remap;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"trunk", UnitKind::Trunk, "T1", false, false, {"1|1", "3|4"}},
        {"account", UnitKind::Account, "B", false, false, {"2|2"}},
        {"PIN", UnitKind::Pin, "1234", false, false, {"1|1"}},
        {"cost centre", UnitKind::CostCentre, "K1", false, false, {"1|1"}},
        {"cost centre with its sub-groups", UnitKind::CostCentre, "K1", true, false, {"1|1", "2|2", "12|3", "3|4"}},
        {"the empty cost centre", UnitKind::CostCentre, "", false, false, {"4|5"}},
        {"extension", UnitKind::Extension, "1", false, false, {"1|1"}},
        // The PIN calls of the extension's numbers; "%" in a PIN is no wildcard.
        {"extension with PIN remapping", UnitKind::Extension, "12", false, true, {"1|1", "2|2", "12|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListRequest r = request(c.kind, {{c.code, "x"}});
        r.withSubGroups = c.sub;
        r.cilRemap = c.remap;
        EXPECT_EQ(calls(run(r)), c.expected);
    }
}

TEST_F(Generation, MinimumDurations)
{
    collected(Call("1", day, 1).withDur(9).withDk("N1"));
    collected(Call("1", day, 2).withDur(10).withDk("N1"));
    collected(Call("1", day, 3).withDur(19).withDk("B1"));
    collected(Call("1", day, 4).withDur(29).withDk("M1"));
    collected(Call("1", day, 5).withDur(39).withDk("H1"));
    collected(Call("1", day, 6).withDur(1));  // no tariff id: kept
    ListRequest r = request(UnitKind::Extension, {{"1", "x"}});
    r.filters.nemzIdo = 10;
    r.filters.belfIdo = 20;
    r.filters.mobIdo = 30;
    r.filters.helyIdo = 40;
    EXPECT_EQ(calls(run(r)), (std::vector<std::string>{"1|2", "1|6"}));
}

TEST_F(Generation, DetailLimits)
{
    struct Case {
        const char* what;
        int mode;
        double limit;
        std::vector<double> values;
        bool alike;                     // the calls agree in every field but the price
        std::vector<std::string> kept;  // START of the calls left
        double below;
    };
    const std::vector<Case> cases{
        {"value limit", 0, 1, {0.5, 2, 0.25, 1}, false, {"2", "4"}, 0.75},
        {"maximum merged value", 1, 100, {30, 40, 50}, false, {"3"}, 70},
        // Two calls alike in every field: only one of them fits under the limit.
        {"maximum merged value over equal calls", 1, 45, {30, 30}, true, {"1"}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        klv::Database(site).exec("DELETE FROM \"gyujto.dbf\"");
        int start = 0;
        double sum = 0;
        for (double v : c.values) {
            collected(Call("1", day, c.alike ? 1 : ++start).withValue(v));
            sum += v;
        }
        ListRequest r = request(UnitKind::Extension, {{"1", "x"}});
        r.detailMode = c.mode;
        r.valueLimit = c.limit;
        const auto out = run(r);
        std::vector<std::string> kept;
        for (const std::string& k : calls(out))
            kept.push_back(k.substr(k.find('|') + 1));
        EXPECT_EQ(kept, c.kept);
        const auto& rows = out.shown.at(0).rows;
        const std::string belowRow = rows[rows.size() - 2];
        EXPECT_EQ(std::stod(belowRow.substr(belowRow.find('|', 1) + 1)), c.below);
        EXPECT_DOUBLE_EQ(out.shown[0].info.ne, sum) << "the grand total is the sum of every listed call";
    }
}

TEST_F(Generation, OneListOfSeveralUnitsMergesWhatEachUnitMerged)
{
    collected(Call("1", day, 1).withValue(0.5));
    collected(Call("1", day, 2).withValue(3));
    collected(Call("2", day, 3).withValue(0.25));
    collected(Call("2", day, 4).withValue(4));
    ListRequest r = request(UnitKind::Extension, {{"2", "Bea"}, {"1", "Anna"}});
    r.valueLimit = 1;
    const auto out = run(r);
    EXPECT_EQ(calls(out), (std::vector<std::string>{"2|4", "1|2"}));
    const auto& s = out.shown.at(0);
    EXPECT_EQ(s.rows[2], "|-1|0.75|120|Értékhatár alatt|");
    EXPECT_DOUBLE_EQ(s.info.ne, 7.75);
    EXPECT_EQ(s.info.unit, "[2] Bea") << "the first unit names the list";
    EXPECT_EQ(s.units, (std::vector<std::string>{"[2] Bea", "[1] Anna"}));
}

// A unit handed twice (chosen twice in the window) is one unit: its calls, merged calls and fee
// count once in a list of all units, and it gets one list of its own. A cost centre chosen with
// its sub-groups beside one of them lists the calls of that one once too.
TEST_F(Generation, AUnitChosenTwiceIsListedOnce)
{
    {
        klv::Database db(site);
        db.exec("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid, Elof) VALUES ('1', 'Anna', '3000-01-01', 100), "
                "('2', 'Bea', '3000-01-01', 50)");
        db.exec("DELETE FROM \"CSOPORT.DBF\"");
        db.exec("INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) VALUES ('K1', 'K1', NULL), ('K2', 'K2', 'K1'), "
                "('K3', 'K3', 'K2')");
    }
    collected(Call("1", day, 1).withValue(0.5).withExtclass("K1"));
    collected(Call("1", day, 2).withValue(3).withExtclass("K2"));
    collected(Call("2", day, 3).withValue(0.25).withExtclass("K3"));
    collected(Call("2", day, 4).withValue(4).withExtclass("K3"));
    // Listed as handed, the list would hold 1|2 twice, merge 0.5 twice into 1.25 and total 11.25
    // with a fee of 200.
    ListRequest r = request(UnitKind::Extension, {{"1", "Anna"}, {"2", "Bea"}, {"1 ", "Anna"}});
    r.valueLimit = 1;
    const auto out = run(r);
    EXPECT_EQ(calls(out), (std::vector<std::string>{"1|2", "2|4"}));
    const auto& s = out.shown.at(0);
    EXPECT_EQ(s.rows[2], "|-1|0.75|120|Értékhatár alatt|");
    EXPECT_EQ(s.rows[3], "|-2|7.75|240|Mind összesen|");
    EXPECT_DOUBLE_EQ(s.info.ne, 7.75);
    EXPECT_EQ(s.info.rs, 2);
    EXPECT_DOUBLE_EQ(s.info.elof, 150);
    EXPECT_EQ(s.units, (std::vector<std::string>{"[1] Anna", "[2] Bea"}));

    r.filters.allForm = 1;
    EXPECT_EQ(run(r).shown.size(), 2u) << "one list per unit";

    // K1 with its sub-groups holds K2 and K3; K3 chosen beside it adds nothing.
    ListRequest centres = request(UnitKind::CostCentre, {{"K1", "One"}, {"K3", "Three"}});
    centres.withSubGroups = true;
    centres.valueLimit = 1;
    const auto both = run(centres);
    EXPECT_EQ(calls(both), (std::vector<std::string>{"1|2", "2|4"}));
    EXPECT_DOUBLE_EQ(both.shown.at(0).info.ne, 7.75);
    centres.filters.allForm = 1;
    const auto separate = run(centres);
    ASSERT_EQ(separate.shown.size(), 2u);
    EXPECT_DOUBLE_EQ(separate.shown[1].info.ne, 4.25) << "a list of its own has every call of its unit";
}

TEST_F(Generation, MobileBillCalls)
{
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid, MIdoKezd, MIdoBef) VALUES ('100', 'Anna', "
                   "'3000-01-01', :a, :b)",
                   {{"a", hms(8, 0)}, {"b", hms(17, 0)}});
        db.exec("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO) VALUES ('100', '30 123 4567', "
                "'M', 'I'), ('100', '30 999', 'M', NULL)");
        const auto at = [](int h, int m) { return DateTime{Date{2023, 9, 5}, Time::fromHms(h, m, 0)}.dayNumber(); };
        const std::string insert = "INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, IDOPONT, SZ_EGYS, M_EGYS, HIVOTT_SZ, ORSZAG, "
                                   "IRANY, SZOLGALTAT, NETTO_DIJ, HIVOTT_TIP) VALUES (:dev, :t, :q, :u, :n, :c, :dir, "
                                   ":srv, :fee, :tip)";
        db.execute(insert,
                   {{"dev", "30 123 4567"},
                    {"t", at(10, 0)},
                    {"q", "1:30"},
                    {"u", "p:mp"},
                    {"n", "0612"},
                    {"c", ""},
                    {"dir", "Belföld"},
                    {"srv", "x"},
                    {"fee", 10},
                    {"tip", "H"}});
        db.execute(insert,
                   {{"dev", "30 123 4567"},
                    {"t", at(20, 0)},
                    {"q", "45"},
                    {"u", "mp"},
                    {"n", "0049"},
                    {"c", "Német"},
                    {"dir", "Nemzetközi"},
                    {"srv", "Belföldi hívás a Szegedi körzetbe hívva"},
                    {"fee", 20},
                    {"tip", "H"}});
        db.execute(insert,
                   {{"dev", "30 123 4567"},
                    {"t", at(0, 0)},
                    {"q", "1"},
                    {"u", "db"},
                    {"n", ""},
                    {"c", ""},
                    {"dir", ""},
                    {"srv", "Havidíj"},
                    {"fee", 500},
                    {"tip", "I"}});
        db.execute(insert,
                   {{"dev", "30 999"},
                    {"t", at(11, 0)},
                    {"q", "60"},
                    {"u", "mp"},
                    {"n", "1"},
                    {"c", ""},
                    {"dir", ""},
                    {"srv", ""},
                    {"fee", 99},
                    {"tip", "H"}});  // a device not billed on
    }
    collected(Call("100", day, hms(9, 0)).withValue(1).withDk("H1"));
    ListRequest r = request(UnitKind::Extension, {{"100", "Anna"}});
    r.filters.tmob = true;
    const auto out = run(r);
    ASSERT_EQ(out.shown.size(), 1u);
    const auto& rows = out.shown[0].rows;
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "100|32400|1|60||I");
    EXPECT_EQ(rows[1], "301234567|36000|10|90|Belföld|H");
    EXPECT_EQ(rows[2], "301234567|72000|20|45|Szegedi körzetbe|M") << "after working hours; the place cut";
    EXPECT_EQ(rows[4], "|-1|500||Havidíj|") << "a fee item is a service line";
    EXPECT_EQ(rows[5], "|-2|31|195|Mind összesen|");
    EXPECT_DOUBLE_EQ(out.shown[0].info.ne, 531);
}

TEST_F(Generation, SavedListsOneFilePerUnit)
{
    collected(Call("1", day, 1).withCo("T1").withValue(2));
    collected(Call("1", day, 2).withCo("T2").withValue(3));
    addTrunk("T1", 1, "", 1, 100);
    addTrunk("T2", 1, "", 1, 250);
    ListRequest r = request(UnitKind::Trunk, {{"T1", "First line"}, {"T2", "Second"}});
    r.filters.allo = true;
    r.filters.allForm = 1;
    RecordingOutput out;
    ListGenerator g(checks, r, &out);
    const auto result = g.run();
    ASSERT_EQ(result.savedLists,
              (std::vector<std::string>{"[T1]_First_line_2023-09-30_180507", "[T2]_Second_2023-09-30_180507"}));
    const std::string table = result.savedLists[0];
    klv::Database db = listStore(table);
    const auto info = klv::lists::readListInfo(db, klv::lists::kListInfoTable);
    ASSERT_TRUE(info);
    EXPECT_DOUBLE_EQ(info->elof, 100) << "each list carries its own port's fee";
    klv::Database second = listStore(result.savedLists[1]);
    EXPECT_DOUBLE_EQ(klv::lists::readListInfo(second, klv::lists::kListInfoTable)->elof, 250);
    EXPECT_EQ(info->lt, "C");
    EXPECT_EQ(inList(table, "SELECT group_concat(START, ',') FROM \"list.dbf\""), "1,-1,-2");
    const auto units = klv::readFileBytes(lst + table + ".txt");
    EXPECT_EQ(units.bytes, "[T1] First line\r\n");
    EXPECT_EQ(klv::lists::savedLists(lst).size(), 2u);
}

// Many units' lists come from one pass over the collected calls where the unit kind and the order
// allow it, else from an indexed search per unit; either way each unit gets the list it gets
// alone: the same calls, order, merged calls, bill calls and totals.
TEST_F(Generation, EachOfManyUnitsGetsTheListItGetsAlone)
{
    {
        klv::Database db(site);
        db.exec("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO) VALUES ('1', '30 1', 'M', "
                "'I')");
        const std::string insert = "INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, IDOPONT, SZ_EGYS, M_EGYS, HIVOTT_SZ, "
                                   "NETTO_DIJ, HIVOTT_TIP) VALUES ('30 1', :t, :q, 'mp', '06', 4, 'I')";
        for (const auto& [hour, seconds] : {std::pair{10, "45"}, std::pair{11, "10"}})  // the second one is short
            db.execute(insert,
                       {{"t", DateTime{Date{2023, 9, 6}, Time::fromHms(hour, 0, 0)}.dayNumber()}, {"q", seconds}});
    }
    const Date other{2023, 9, 2};
    std::vector<Call> table{
        Call("1", other, 50).withValue(3.5).withDk("H1").withCo("T1").withAcc("A").withPin("11").withExtclass("K1"),
        Call("2", other, 60).withValue(0.5).withDk("N1").withCo("T2").withAcc("B").withPin("12"),     // merged
        Call("1", day, 10).withValue(2.25).withDk("M1").withDur(15).withCo("T2").withExtclass("K1"),  // short
        Call("2", day, 20).withValue(7).withDk("B2").withCo("T1").withAcc("A").withPin("11").withExtclass("K2"),
        Call("1", day, 30).withValue(1.75).withOfficial("H").withCo("T1").withPin("12"),  // official
        Call("1", day, 40).withValue(4.5).withDk("N2").withCo("T2").withAcc("B").withExtclass("K2"),
        Call("3", day, 50).withValue(9.25).withDk("M2").withDur(120).withCo("T1").withAcc("A").withPin("11"),
        Call("2", Date{2023, 9, 7}, 5).withValue(6).withDk("H1").withCo("T2").withAcc("B").withExtclass("K1"),
    };
    struct Case {
        const char* what;
        UnitKind kind;
        std::vector<std::string> codes;
        int order;
        bool outOfDateOrder;
    };
    const std::vector<Case> cases{
        {"extensions in date order, one without calls", UnitKind::Extension, {"2", "1", "9"}, 1, false},
        {"extensions in table order", UnitKind::Extension, {"1", "2", "3"}, 0, false},
        {"extensions by price", UnitKind::Extension, {"1", "2", "3"}, 2, false},
        {"extensions, collected calls not in date order", UnitKind::Extension, {"1", "2", "3"}, 1, true},
        {"trunks", UnitKind::Trunk, {"T1", "T2"}, 1, false},
        {"cost centres and the empty one", UnitKind::CostCentre, {"K1", "", "K2"}, 1, false},
        {"accounts", UnitKind::Account, {"A", "B"}, 1, false},
        {"PIN codes", UnitKind::Pin, {"11", "12"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        klv::Database(site).exec("DELETE FROM \"gyujto.dbf\"");
        if (c.outOfDateOrder)
            for (auto it = table.rbegin(); it != table.rend(); ++it)
                collected(*it);
        else
            for (const Call& call : table)
                collected(call);
        const auto requestFor = [&](const std::vector<std::string>& codes) {
            std::vector<ReportUnit> units;
            for (const std::string& code : codes)
                units.push_back({code, "U" + code});
            ListRequest r = request(c.kind, units);
            r.filters.allForm = 1;
            r.filters.order1 = c.order;
            r.filters.hiv = false;
            r.filters.mobIdo = 20;
            r.valueLimit = 1;
            return r;
        };
        const auto many = run(requestFor(c.codes));
        ASSERT_EQ(many.shown.size(), c.codes.size());
        size_t listed = 0;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            SCOPED_TRACE(c.codes[i]);
            const auto alone = run(requestFor({c.codes[i]}));
            ASSERT_EQ(alone.shown.size(), 1u);
            EXPECT_EQ(many.shown[i].rows, alone.shown[0].rows);
            EXPECT_EQ(many.shown[i].info.rs, alone.shown[0].info.rs);
            EXPECT_EQ(many.shown[i].info.ne, alone.shown[0].info.ne);
            listed += static_cast<size_t>(many.shown[i].info.rs);
        }
        EXPECT_GE(listed, c.codes.size()) << "the units have calls to compare";
    }
}

// Saved lists of many units are written from one pass over the collected calls, many lists to a
// commit; each must be the very list its unit gets when it is made alone: every field of every
// row, the information row and the units file.
TEST_F(Generation, SavedListsOfManyUnitsAreTheListsEachGetsAlone)
{
    const auto savedList = [&](const std::string& name) {
        std::vector<std::string> rows;
        klv::Database db = listStore(name);
        klv::Statement q = db.prepare("SELECT * FROM \"list.dbf\" ORDER BY rowid");
        while (q.next()) {
            std::string row;
            for (int c = 0; c < q.columnCount(); ++c)
                row += (q.field(c).isNull() ? std::string("~") : q.field(c).text()) + "|";
            rows.push_back(row);
        }
        const auto info = klv::lists::readListInfo(db, klv::lists::kListInfoTable);
        EXPECT_TRUE(info);
        if (info)
            rows.push_back(info->lt + "|" + info->unit + "|" + std::to_string(info->rs) + "|" + std::to_string(info->ne)
                           + "|" + std::to_string(info->elof) + "|" + std::to_string(info->re));
        rows.push_back(klv::readFileBytes(lst + name + ".txt").bytes);
        return rows;
    };
    const Date other{2023, 9, 2};
    // Prices whose sums come out differently when added in another order.
    const std::vector<Call> table{
        Call("1", other, 50).withValue(0.1).withDk("H1").withExtclass("K1"),
        Call("2", other, 60).withValue(0.7).withDk("N1"),            // below the limit of 1
        Call("1", day, 10).withValue(0.2).withDk("M1").withDur(15),  // short
        Call("2", day, 20).withValue(7.3).withDk("B2").withExtclass("K2").withCo("T1"),
        Call("1", day, 30).withValue(0.3).withOfficial("H"),  // official
        Call("1", day, 40).withValue(4.1).withDk("N2").withExtclass("K1"),
        Call("1", day, 40).withValue(1.7).withDk("H1"),  // at the same moment
        Call("2", Date{2023, 9, 7}, 5).withValue(0.6).withDk("H1").withExtclass("K2"),
        Call("1", Date{2023, 9, 8}, 5).withValue(2.3).withDk("H1").withCo("T1"),
    };
    addTrunk("T9", 1);
    struct Case {
        const char* what;
        UnitKind kind;
        std::vector<std::string> codes;
        int order = 1;
        int detailMode = 0;
        bool outOfDateOrder = false;  // a call of unit 1 comes last though it is the earliest
        bool billed = false;          // unit 1 has a device whose bill is merged
    };
    const std::vector<Case> cases{
        {"extensions in date order, one without calls", UnitKind::Extension, {"2", "1", "9"}},
        {"extensions in table order", UnitKind::Extension, {"1", "2"}, 0},
        {"maximum merged value", UnitKind::Extension, {"1", "2"}, 1, 1},
        {"a unit's calls out of date order", UnitKind::Extension, {"1", "2"}, 1, 0, true},
        {"the same, in table order", UnitKind::Extension, {"1", "2"}, 0, 0, true},
        {"cost centres and the empty one", UnitKind::CostCentre, {"K1", "", "K2"}},
        {"a trunk without calls", UnitKind::Trunk, {"T9", "T1"}},
        {"a billed extension", UnitKind::Extension, {"1", "2"}, 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            klv::Database db(site);
            db.exec("DELETE FROM \"gyujto.dbf\"; DELETE FROM \"TESZKOZ.DB\"; DELETE FROM \"TMOBIL.DBF\"");
            if (c.billed) {
                db.exec("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO) VALUES ('1', '30 1', "
                        "'M', 'I')");
                db.execute("INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, IDOPONT, SZ_EGYS, M_EGYS, HIVOTT_SZ, NETTO_DIJ, "
                           "HIVOTT_TIP) VALUES ('30 1', :t, '45', 'mp', '06', 4, 'I')",
                           {{"t", DateTime{Date{2023, 9, 6}, Time::fromHms(10, 0, 0)}.dayNumber()}});
            }
        }
        for (const Call& call : table)
            collected(call);
        if (c.outOfDateOrder)
            collected(Call("1", Date{2023, 9, 1}, 1).withValue(3.9).withDk("H1").withExtclass("K1"));
        const auto requestFor = [&](const std::vector<std::string>& codes) {
            std::vector<ReportUnit> units;
            for (const std::string& code : codes)
                units.push_back({code, "U" + code});
            ListRequest r = request(c.kind, units);
            r.filters.allo = true;
            r.filters.allForm = 1;
            r.filters.order1 = c.order;
            r.filters.hiv = false;
            r.filters.mobIdo = 20;
            r.detailMode = c.detailMode;
            r.valueLimit = c.detailMode == 0 ? 1 : 2.5;
            return r;
        };
        klv::Clock::advanceSeconds(1);
        const auto many = ListGenerator(checks, requestFor(c.codes)).run();
        ASSERT_EQ(many.savedLists.size(), c.codes.size());
        size_t listed = 0;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            SCOPED_TRACE(c.codes[i]);
            klv::Clock::advanceSeconds(1);
            const auto alone = ListGenerator(checks, requestFor({c.codes[i]})).run();
            ASSERT_EQ(alone.savedLists.size(), 1u);
            const auto expected = savedList(alone.savedLists[0]);
            EXPECT_EQ(savedList(many.savedLists[i]), expected);
            listed += expected.size() - 4;  // the summary rows, the information row and the units file
        }
        EXPECT_GE(listed, c.codes.size()) << "the units have calls to compare";
    }
}

// A cancel after many lists keeps every list finished before it, whole, and leaves no table of a
// list it did not finish.
TEST_F(Generation, CancelAfterManyListsKeepsEveryFinishedList)
{
    std::vector<ReportUnit> units;
    for (int i = 1; i <= 130; ++i) {
        collected(Call(std::to_string(i), day, i).withValue(2));
        units.push_back({std::to_string(i), "U" + std::to_string(i)});
    }
    ListRequest r = request(UnitKind::Extension, units);
    r.filters.allo = true;
    r.filters.allForm = 1;
    RecordingOutput out;
    out.cancelAfter = 120;
    const auto result = ListGenerator(checks, r, &out).run();
    EXPECT_TRUE(result.cancelled);
    ASSERT_EQ(result.savedLists.size(), 120u);
    EXPECT_EQ(klv::lists::savedLists(lst).size(), 120u);
    EXPECT_EQ(listStores(), 120u);
    EXPECT_EQ(stagingFolders(), 0u) << "nothing of a list not finished";
    EXPECT_EQ(inList(result.savedLists[119],
                     "SELECT group_concat(COALESCE(EXT, '') || ':' || START, ',') FROM "
                     "\"list.dbf\""),
              "120:120,:-1,:-2");
}

TEST_F(Generation, APinListFileNameNeverHoldsTheCode)
{
    collected(Call("1", day, 1).withPin("987654").withValue(2));
    ListRequest r = request(UnitKind::Pin, {{"987654", "Kis Béla"}});
    r.filters.allo = true;
    r.pinMask = true;
    ListGenerator g(checks, r);
    const auto result = g.run();
    ASSERT_EQ(result.savedLists.size(), 1u);
    const std::string name = result.savedLists[0];
    EXPECT_EQ(name, "[#code#]Kis_Béla_2023-09-30_180507");
    klv::Database db = listStore(name);
    EXPECT_EQ(klv::lists::readListInfo(db, klv::lists::kListInfoTable)->unit, "Kis Béla")
        << "masked PIN codes: the name alone";
    EXPECT_EQ(klv::readFileBytes(lst + name + ".txt").bytes.find("987654"), std::string::npos);
}

// Two PIN holders of one name get a list each, whether one pass finds every unit's calls (table
// order) or each unit is listed alone (value order).
TEST_F(Generation, UnitsOfOneNameEachKeepTheirList)
{
    collected(Call("1", day, 1).withPin("111").withValue(2));
    collected(Call("1", day, 2).withPin("222").withValue(3));
    collected(Call("1", day, 3).withPin("222").withValue(4));
    for (const int order : {0, 2}) {
        SCOPED_TRACE("order " + std::to_string(order));
        ListRequest r = request(UnitKind::Pin, {{"111", "Kis Béla"}, {"222", "kis béla"}});
        r.filters.allo = true;
        r.filters.allForm = 1;
        r.filters.order1 = order;
        r.pinMask = true;
        ListGenerator g(checks, r);
        const auto result = g.run();
        ASSERT_EQ(
            result.savedLists,
            (std::vector<std::string>{"[#code#]Kis_Béla_2023-09-30_180507", "[#code#]kis_béla_2023-09-30_180507_2"}));
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(inList(result.savedLists[i], "SELECT COUNT(*) FROM \"list.dbf\" WHERE START >= 0"),
                      std::to_string(i + 1));
        // The next run of the same second would name its lists apart from these.
        for (const std::string& name : result.savedLists)
            klv::lists::deleteSavedList(klvtest::granted<klv::rights::LstDel>(), lst, name);
    }
}

TEST_F(Generation, CancelBetweenUnits)
{
    for (int i = 1; i <= 5; ++i)
        collected(Call(std::to_string(i), day, i).withValue(1));
    std::vector<ReportUnit> units;
    for (int i = 1; i <= 5; ++i)
        units.push_back({std::to_string(i), "U" + std::to_string(i)});
    ListRequest r = request(UnitKind::Extension, units);
    r.filters.allo = true;
    r.filters.allForm = 1;
    RecordingOutput out;
    out.cancelAfter = 2;  // pressed while the second unit is made
    ListGenerator g(checks, r, &out);
    const auto result = g.run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.savedLists.size(), 2u);
    EXPECT_EQ(listStores(), 2u) << "nothing of a list that was not finished";
    EXPECT_EQ(stagingFolders(), 0u);

    // One list of all units writes nothing when cancelled.
    r.filters.allForm = 0;
    RecordingOutput again;
    again.cancelAfter = 2;
    klv::Clock::advanceSeconds(1);
    ListGenerator g2(checks, r, &again);
    EXPECT_TRUE(g2.run().cancelled);
    EXPECT_EQ(klv::lists::savedLists(lst).size(), 2u);
}

// Copied a few row ids at a time, each unit's table gets the rows its ids name, in their order,
// with the same sums; a code listed twice gets them twice, a code without calls none. A call out
// of date order in a later window is found there.
TEST_F(Generation, RowsCopiedByWindowsAreTheRowsTheirIdsName)
{
    for (int i = 0; i < 10; ++i)
        collected(Call(i % 3 == 1 ? "9" : std::to_string(1 + i % 2), day, 100 * i)
                      .withValue(i % 4 == 0 ? 0.5 : 2 + i)
                      .withDur(i)
                      .withDk("H1")
                      .withCalled("06" + std::to_string(i)));
    klv::Database db(site);
    klv::lists::UnitRowQuery q;
    q.table = "\"gyujto.dbf\"";
    q.unitColumn = "EXT";
    q.condition = "DUR <> 5";
    q.dateOrder = true;
    q.mergeBelow = 1;
    const std::vector<std::string> codes{"2", "1", "7", "2"};
    std::vector<std::string> columns, targets;
    std::string list;
    for (const klv::layouts::Column& c : klv::layouts::kCallListRecord) {
        columns.emplace_back(c.name);
        list += (list.empty() ? "quote(" : " || '|' || quote(") + klv::quoteIdent(c.name) + ")";
    }
    const auto makeTargets = [&] {
        targets.clear();
        for (size_t i = 0; i < codes.size(); ++i) {
            const std::string name = "copy" + std::to_string(i);
            db.exec("DROP TABLE IF EXISTS temp." + name);
            db.exec("CREATE TEMP TABLE "
                    + klv::layouts::createTableSql(name, klv::layouts::kCallListRecord).substr(13));
            targets.push_back("temp." + name);
        }
    };
    const auto rowsOf = [&](const std::string& from) {
        std::vector<std::string> rows;
        klv::Statement st = db.prepare("SELECT " + list + " FROM " + from);
        while (st.next())
            rows.push_back(st.field(0).text());
        return rows;
    };

    const auto byIds = klv::lists::unitRows(db, q, codes);
    ASSERT_TRUE(byIds);
    makeTargets();
    const auto copied = klv::lists::copyUnitRows(db, q, codes, columns, targets, 3);
    ASSERT_TRUE(copied);
    for (size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        const klv::lists::UnitRows& a = (*byIds)[i];
        const klv::lists::UnitRows& b = (*copied)[i];
        std::vector<std::string> expected;
        for (int64_t id : a.ids)
            expected.push_back(rowsOf("\"gyujto.dbf\" WHERE rowid = " + std::to_string(id)).at(0));
        EXPECT_EQ(rowsOf(targets[i] + " ORDER BY rowid"), expected);
        EXPECT_EQ(b.listed, static_cast<int64_t>(a.ids.size()));
        EXPECT_EQ(std::tie(b.belowSum, b.belowDur, b.restSum, b.restDur),
                  std::tie(a.belowSum, a.belowDur, a.restSum, a.restDur));
    }
    EXPECT_EQ((*copied)[0].listed, 2) << "extension 2: its calls but the one of duration 5";
    EXPECT_EQ((*copied)[1].listed, 2) << "extension 1: two of its calls merged";
    EXPECT_EQ((*copied)[2].listed, 0);

    collected(Call("1", day, 50).withDk("H1").withValue(3));
    makeTargets();
    EXPECT_FALSE(klv::lists::copyUnitRows(db, q, codes, columns, targets, 3));
    EXPECT_FALSE(klv::lists::unitRows(db, q, codes));
}

// A failure on either side of the copy, reading a later window or writing one, ends it with the
// error instead of a wait that never ends.
TEST_F(Generation, ACopyThatFailsReportsItsError)
{
    for (int i = 0; i < 10; ++i)
        collected(Call(std::to_string(1 + i % 2), day, 100 * i).withValue(2).withDk("H1"));
    klv::Database db(site);
    klv::lists::UnitRowQuery q;
    q.table = "\"gyujto.dbf\"";
    q.unitColumn = "EXT";
    std::vector<std::string> columns;
    for (const klv::layouts::Column& c : klv::layouts::kCallListRecord)
        columns.emplace_back(c.name);
    db.exec("CREATE TEMP TABLE one (" + klv::layouts::columnList(klv::layouts::kCallListRecord) + ")");
    db.exec("CREATE TEMP TABLE two (" + klv::layouts::columnList(klv::layouts::kCallListRecord)
            + ", CHECK (START < 500))");
    const std::vector<std::string> codes{"1", "2"};

    // abs() of the smallest integer overflows: the read fails at row 7.
    q.condition = "abs(CASE WHEN rowid = 7 THEN -9223372036854775807 - 1 ELSE 0 END) = 0";
    EXPECT_THROW(klv::lists::copyUnitRows(db, q, codes, columns, {"temp.one", "temp.one"}, 2), klv::DbError);

    q.condition = "1";
    EXPECT_THROW(klv::lists::copyUnitRows(db, q, codes, columns, {"temp.one", "temp.two"}, 2), klv::DbError)
        << "extension 2's call at 500 breaks the check";
}

// A failure after some lists of a run are finished keeps them, whole, with their units files,
// and takes back the others.
TEST_F(Generation, AFailureKeepsTheListsFinishedBeforeIt)
{
    std::vector<ReportUnit> units;
    for (int i = 1; i <= 5; ++i) {
        collected(Call(std::to_string(i), day, i).withValue(2));
        units.push_back({std::to_string(i), "U" + std::to_string(i)});
    }
    ListRequest r = request(UnitKind::Extension, units);
    r.filters.allo = true;
    r.filters.allForm = 1;
    RecordingOutput out;
    out.failAtProgress = 3;  // the report of 0 %, then one per list saved: fails after the third
    EXPECT_THROW(ListGenerator(checks, r, &out).run(), std::runtime_error);
    const auto lists = klv::lists::savedLists(lst);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1].info.rs, 1);
    EXPECT_EQ(listStores(), 3u);
    EXPECT_EQ(stagingFolders(), 0u);
    EXPECT_TRUE(klv::readFileBytes(lst + lists[1].name + ".txt").exists);
}

// The list folder fills up while many saved lists are written, whether one pass makes them all
// or each unit's list is made alone: every list there has its units file, the others are not
// there at all, and the error names the lists saved and the units that got none.
TEST_F(Generation, AFullDiskLeavesNoListWithoutItsUnitsFile)
{
    std::vector<ReportUnit> units;
    for (int i = 1; i <= 6; ++i) {
        collected(Call(std::to_string(i), day, i).withValue(2));
        units.push_back({std::to_string(i), "U" + std::to_string(i)});
    }
    klv::testing::SmallDisk disk(lst, "64m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    const auto count = [&](const char* ending) {
        size_t n = 0;
        for (const auto& f : std::filesystem::directory_iterator(lst))
            n += f.path().extension() == ending;
        return n;
    };
    // The programs' own files of the folder (the names' index) are there before the disk fills.
    EXPECT_FALSE(klv::lists::ListNames(lst).find("none"));
    size_t kept = 0;
    for (const int order : {0, 2}) {
        SCOPED_TRACE(order == 0 ? "one pass" : "unit by unit");
        klv::Clock::advanceSeconds(1);
        ListRequest r = request(UnitKind::Extension, units);
        r.filters.allo = true;
        r.filters.allForm = 1;
        r.filters.order1 = order;
        // Room for the staging folder and its lock, the names' index's journal files, two lists of
        // a store and a units file each, and the third list's claim and store: its units file
        // finds the disk full.
        ASSERT_TRUE(disk.limitFiles(2 + 2 + 2 * 2 + 2));
        try {
            ListGenerator(checks, r).run();
            FAIL() << "the run did not meet the full disk";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("No space left on device"));
            const auto* partly = dynamic_cast<const klv::lists::ListsPartlySaved*>(&e);
            EXPECT_TRUE(partly) << "the error names the lists saved and the units that got none";
            if (partly) {
                EXPECT_EQ(partly->saved().size(), 2u);
                EXPECT_EQ(partly->notSaved(), (std::vector<std::string>{"[3] U3", "[4] U4", "[5] U5", "[6] U6"}));
            }
            kept += 2;
        }
        ASSERT_TRUE(disk.limitFiles(1000));
        const auto lists = klv::lists::savedLists(lst);
        EXPECT_EQ(lists.size(), kept);
        for (const auto& list : lists)
            EXPECT_TRUE(klv::readFileBytes(lst + list.name + ".txt").exists) << list.name;
        EXPECT_EQ(count(".txt"), kept) << "no units file without its list";
        EXPECT_EQ(listStores(), kept) << "no store of a list that was not saved";
        EXPECT_EQ(stagingFolders(), 0u);
    }
}

// The disk fills up once every list of a run is saved, as the run empties its work tables: the
// lists are there whole, and the error says so by naming them all, with no unit left out.
TEST_F(Generation, AFullDiskAfterTheListsSaysTheyWereSaved)
{
    std::vector<ReportUnit> units;
    for (int i = 1; i <= 3; ++i) {
        collected(Call(std::to_string(i), day, i).withValue(2));
        units.push_back({std::to_string(i), "U" + std::to_string(i)});
    }
    klv::testing::SmallDisk disk(site, "64m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    ListRequest r = request(UnitKind::Extension, units);
    r.filters.allo = true;
    r.filters.allForm = 1;
    r.filters.order1 = 2;  // unit by unit: each list is committed before the next
    RecordingOutput out;
    const std::string filler = site + "filler";
    out.onProgress = [&](int percent) {
        if (percent < 100)
            return;
        // Another program takes the rest of the disk.
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(64 * 1024, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {}
        std::fclose(f);
    };
    try {
        ListGenerator(checks, r, &out).run();
        FAIL() << "the run did not meet the full disk";
    } catch (const klv::lists::ListsPartlySaved& e) {
        EXPECT_EQ(std::string(e.what()), klv::kDiskFullText);
        EXPECT_EQ(e.saved().size(), 3u) << "every list is named as saved";
        EXPECT_TRUE(e.notSaved().empty());
    }
    std::filesystem::remove(filler);
    const auto lists = klv::lists::savedLists(lst);
    ASSERT_EQ(lists.size(), 3u);
    for (const auto& list : lists)
        EXPECT_TRUE(klv::readFileBytes(lst + list.name + ".txt").exists) << list.name;
}

// What every save of a list does with a name the LST folder already holds, whatever kind of list
// is there: nothing, unless it was told to replace it (as a window is after asking the user).
TEST_F(Generation, NoSaveReplacesAListUnasked)
{
    const auto saveExtensionList = [&] {
        klv::Database db(site);
        klv::Transaction tx(db);
        db.exec("DELETE FROM \"gyujto.dbf\"");
        for (int i = 1; i <= 3; ++i)
            liststest::insertCall(db, "gyujto.dbf", Call("100", day, i), true);
        tx.commit();
        klv::lists::ListInfo info;
        info.lt = "E";
        info.rs = 3;
        klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst, "extlist", info, {"[100] Kovács"},
                             klv::lists::ListReplace::Yes);
    };
    const auto state = [&] {
        return inList("extlist", "SELECT COUNT(*) FROM \"list.dbf\"") + " "
            + inList("extlist", "SELECT LT FROM \"list.db\"") + " " + klv::readFileBytes(lst + "extlist.txt").bytes;
    };
    const std::string extensionList = "3 E [100] Kovács\r\n";
    // The one call the other saves take as their list.
    CHKDB_GYUJTOK(site.c_str(), "gyujt2.dbf", true);
    CHKDB_INFO(site.c_str(), "gyujt2.db");
    {
        klv::Database db(site);
        db.exec("UPDATE \"gyujt2.db\" SET LT = 'C', RS = 1");
        liststest::insertCall(db, "gyujt2.dbf", Call("7", day, 1), true);
    }
    using Replace = klv::lists::ListReplace;
    const std::pair<const char*, std::function<void(Replace)>> saves[] = {
        {"a list of given rows (global search)",
         [&](Replace replace) {
             klv::Database db(site);
             klv::lists::ListInfo info;
             info.lt = "G";
             info.rs = 1;
             klv::lists::saveList(db, "main.\"gyujt2.dbf\"", lst, "extlist", info, {"keresés"}, replace);
         }},
        {"a filtered list",
         [&](Replace replace) {
             klv::Database db(site);
             klv::lists::FilteredSave save;
             save.replace = replace;
             klv::lists::saveFilteredList(db, "gyujt2.dbf", {}, "feltétel", lst, "extlist", save);
         }},
        {"the list shown",
         [&](Replace replace) { klv::lists::saveShownListAs(site, "gyujt2.dbf", lst, "extlist", replace); }},
    };
    for (const auto& [what, save] : saves) {
        SCOPED_TRACE(what);
        saveExtensionList();
        ASSERT_EQ(state(), extensionList);
        EXPECT_THROW(save(Replace::No), klv::lists::ListExists);
        EXPECT_EQ(state(), extensionList) << "the list there stays whole";
        save(Replace::Yes);
        EXPECT_EQ(inList("extlist", "SELECT COUNT(*) FROM \"list.dbf\""), "1");
        EXPECT_NE(inList("extlist", "SELECT LT FROM \"list.db\""), "E");
    }
    // A units file alone is a list's too.
    klv::lists::deleteSavedList(klvtest::granted<klv::rights::LstDel>(), lst, "extlist");
    ASSERT_TRUE(klv::writeFileAtomic(lst + "extlist.txt", "[100] Kovács\r\n").ok());
    EXPECT_TRUE(klv::lists::savedListTaken(lst, "extlist"));
    EXPECT_THROW(klv::lists::saveShownListAs(site, "gyujt2.dbf", lst, "extlist"), klv::lists::ListExists);
    EXPECT_FALSE(klv::lists::savedListTaken(lst, "other"));
}

// A name is taken by any one part of a list, its ASCII letters in any case: the question a window
// asks and the writer that saves agree. A writer that has read the folder sees what is made under
// the exact name after it, as the lists a run saves.
TEST_F(Generation, ANameIsTakenByAnyPartOfAList)
{
    for (const char* file : {"units.txt", "UPPER.TXT", "ápr.txt", "LIST.lst.sqlite", "Info.LST.SQLITE"})
        ASSERT_TRUE(klv::writeFileAtomic(lst + file, "").ok());
    // A table of an earlier version's store is no list of this folder's any longer.
    klv::Database(lst).exec(klv::layouts::createTableSql("old.dbf", klv::layouts::kCallListRecord));
    const std::pair<const char*, bool> cases[] = {
        {"free", false}, {"units", true}, {"upper", true}, {"list", true},
        {"info", true},  {"old", false},  {"ÁPR", false},  // only ASCII letters have a case
    };
    klv::Database db(site);
    klv::lists::SavedListWriter writer(db, lst);
    for (const auto& [name, taken] : cases) {
        EXPECT_EQ(klv::lists::savedListTaken(lst, name), taken) << name;
        EXPECT_EQ(writer.taken(name), taken) << name;
    }
    ASSERT_TRUE(klv::writeFileAtomic(lst + "late.txt", "[100] Kovács\r\n").ok());
    ASSERT_TRUE(klv::writeFileAtomic(lst + "Later.lst.sqlite", "").ok());
    EXPECT_TRUE(writer.taken("late"));
    EXPECT_TRUE(writer.taken("Later"));
}

// A run that saves its lists under names it makes (unit and second) in the same second as a run
// before it, as one pass, unit by unit or as one list of all units: its lists get names of their
// own, and the lists before it stay.
TEST_F(Generation, ARunInTheSameSecondKeepsTheListsBeforeIt)
{
    std::vector<ReportUnit> units;
    for (int i = 1; i <= 2; ++i) {
        collected(Call(std::to_string(i), day, i).withValue(2));
        units.push_back({std::to_string(i), "U" + std::to_string(i)});
    }
    struct Mode {
        const char* name;
        int allForm;
        int order;
        size_t lists;
    } modes[] = {{"one pass", 1, 1, 2}, {"unit by unit", 1, 2, 2}, {"one list of all", 0, 1, 1}};
    size_t expected = 0;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        ListRequest r = request(UnitKind::Extension, units);
        r.filters.allo = true;
        r.filters.allForm = m.allForm;
        r.filters.order1 = m.order;
        for (int run = 0; run < 2; ++run)
            ListGenerator(checks, r).run();
        expected += 2 * m.lists;
        EXPECT_EQ(klv::lists::savedLists(lst).size(), expected);
    }
    EXPECT_TRUE(klv::lists::savedListTaken(lst, "[1]_U1_2023-09-30_180507_2"));
}

// The list a window shows, saved under a name, is that list whole: every row, its information row
// and its units file; a list without a units file leaves none of the list it replaces behind, and
// a list saved as itself stays as it is.
TEST_F(Generation, TheListShownIsSavedWhole)
{
    {
        klv::Database db(site);
        for (int i = 1; i <= 4; ++i)
            liststest::insertCall(db, "gyujto.dbf", Call("100", day, i).withValue(i), true);
        klv::lists::ListInfo info;
        info.lt = "E";
        info.unit = "[100] Kovács";
        info.rs = 4;
        info.ne = 10;
        klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst, "april", info, {"[100] Kovács", "[101] Nagy"});
    }
    const auto list = [&](const std::string& name) {
        return inList(name,
                      "SELECT group_concat(EXT || '/' || START || '/' || N_VAL, ' ') FROM (SELECT * FROM "
                      "\"list.dbf\" ORDER BY rowid)")
            + " | " + inList(name, "SELECT LT || ' ' || UNIT || ' ' || RS || ' ' || NE FROM \"list.db\"") + " | "
            + klv::readFileBytes(lst + name + ".txt").bytes;
    };
    klv::lists::saveShownListAs(lst, "april.lst.sqlite", lst, "copy");
    EXPECT_EQ(list("copy"), list("april"));
    EXPECT_EQ(list("copy"), "100/1/1 100/2/2 100/3/3 100/4/4 | E [100] Kovács 4 10 | [100] Kovács\r\n[101] Nagy\r\n");

    // The collected period has no units file: the copy it replaces loses its own.
    klv::lists::saveShownListAs(site, "gyujto.dbf", lst, "copy", klv::lists::ListReplace::Yes);
    EXPECT_EQ(inList("copy", "SELECT COUNT(*) FROM \"list.dbf\""), "4");
    EXPECT_FALSE(std::filesystem::exists(lst + "copy.txt"));

    const std::string before = list("april");
    klv::lists::saveShownListAs(lst, "april.lst.sqlite", lst, "april");
    EXPECT_EQ(list("april"), before);
}

TEST(SavedListNames, OnlyNamesInsideTheListFolder)
{
    klv::testing::TempFolder tmp;
    const std::string lst = tmp.sub("site/LST");
    tmp.sub("site/other");
    struct Case {
        std::string chosen;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases{
        {"april", "april"},
        {"april.dbf", "april"},
        {lst + "april.lst.sqlite", "april"},
        {"may.LST.SQLite", "may"},
        {lst + "may.DB", "may"},
        {lst + "june report.txt", "june report"},
        {tmp.path() + "site/other/x.dbf", std::nullopt},
        {lst + "../mellek.dbf", std::nullopt},
        {"../mellek", std::nullopt},
        {"a\\b", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
        {".dbf", std::nullopt},
        {"sqlite_master", std::nullopt},
        {"kalvora.sqlite", std::nullopt},
        {"tab\there", std::nullopt},
        {std::string(300, 'x'), std::nullopt},
        // Its store's journal is the longest name of a list's files.
        {std::string(236, 'x'), std::string(236, 'x')},
        {std::string(237, 'x'), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(klv::lists::savedListName(lst, c.chosen), c.name) << c.chosen;
}

}  // namespace
