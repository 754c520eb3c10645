// The filter conditions of the filtered lists (both forms, and what the statement form keeps of
// real rows), the filtered totals, the saved filtered list and the frequency and busy tables.
#include "main/core/filters/filterconditions.h"
#include "main/core/filters/unitlists.h"
#include "main/core/lists/countchart.h"
#include "main/core/lists/filteredlist.h"
#include "main/core/lists/savedlists.h"
#include "main/tests/liststesting.h"
#include "testsupport/files.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace klv;
using namespace klv::filters;
using liststest::hms;

namespace {

// Nothing chosen and no ranges: each case sets only what it is about.
FilterChoice bare()
{
    // A default FilterChoice has a start date, a minimum duration and the value turned on (see
    // ResetValuesGiveThePeriodDurationAndValueParts); clearing them drops those three parts.
    FilterChoice c;
    c.startDate.clear();
    c.minDuration.clear();
    c.valueEnabled = false;
    return c;
}

// name labels a failure, set changes a bare choice, and text is the condition text expected from
// it.
struct TextCase {
    const char* name;
    std::function<void(FilterChoice&)> set;
    const char* text;
};

}  // namespace

TEST(FilterCondition, TextOfEachPartAndField)
{
    const std::vector<TextCase> cases = {
        {"nothing chosen", [](FilterChoice&) {}, ""},
        {"extensions",
         [](FilterChoice& c) {
             // With costCentres off the units are compared as EXT; left on, they go to EXTCLASS,
             // as in the next case.
             c.costCentres = false, c.units = {"101", "102"};
         },
         "(EXT='101' OR EXT='102')"},
        {"cost centre", [](FilterChoice& c) { c.units = {"12"}; }, "(EXTCLASS='12')"},
        {"trunk, pin, account", [](FilterChoice& c) { c.trunks = {"7"}, c.pins = {"0042"}, c.accounts = {"A1"}; },
         "(CO='7') AND (PIN='0042') AND (ACC='A1')"},
        {"called and transfer",
         [](FilterChoice& c) {
             c.called = {"0612345"}, c.transfers = {"200", "201"};
         },
         "(CALLED='0612345') AND (TRF='200' OR TRF='201')"},
        {"start 08:30:00, end 23:59",
         [](FilterChoice& c) {
             // The start time 08:30:00 gives 8 * 3600 + 30 * 60 = 30600, and the end time 23:59 is
             // read as hours and minutes, 86340; each bound keeps its own day from that time on,
             // plus every later (or earlier) day.
             c.startDate = "2026.03.02", c.startTime = "08:30:00", c.endDate = "2026.03.03", c.endTime = "23:59";
         },
         "(((DDATE='2026.03.02' AND START>=30600) OR DDATE>'2026.03.02') AND "
         "((DDATE='2026.03.03' AND START<=86340) OR DDATE<'2026.03.03'))"},
        {"duration", [](FilterChoice& c) { c.minDuration = "01:30", c.maxDuration = "1:00:00"; },
         "(DUR>=90 AND DUR<=3600)"},
        {"tariff id", [](FilterChoice& c) { c.tariffId = "M1"; }, "(DK='M1')"},
        {"value", [](FilterChoice& c) { c.valueEnabled = true, c.minValue = 5, c.maxValue = 300; },
         "(N_VAL>=5 AND N_VAL<=300)"},
        {"all marks off", [](FilterChoice& c) { c.official = c.privateCalls = c.unknown = false; },
         "OFFICIAL<>'H' AND OFFICIAL<>'M' AND OFFICIAL<>'I'"},
        {"quotes stay inside the literal", [](FilterChoice& c) { c.called = {"06'1"}, c.tariffId = "x' OR 'a'='a"; },
         "(CALLED='06''1') AND (DK='x'' OR ''a''=''a')"},
        {"order of the parts",
         [](FilterChoice& c) {
             c.privateCalls = false, c.tariffId = "B", c.called = {"1"}, c.units = {"9"}, c.accounts = {"3"};
         },
         "(EXTCLASS='9') AND (ACC='3') AND (CALLED='1') AND (DK='B') AND OFFICIAL<>'M'"},
    };
    for (const TextCase& tc : cases) {
        // Each case starts from a bare choice, so no case carries over into the next.
        FilterChoice c = bare();
        tc.set(c);
        const Condition cond = buildCondition(c);
        EXPECT_EQ(cond.text, tc.text) << tc.name;
        // Every value of the statement form is bound: no quote of a value reaches it.
        EXPECT_EQ(cond.sql.where.find("'a'"), std::string::npos) << tc.name;
        // The statement form is empty exactly when the text is.
        EXPECT_EQ(cond.sql.where.empty(), cond.text.empty()) << tc.name;
    }
}

TEST(FilterCondition, ResetValuesGiveThePeriodDurationAndValueParts)
{
    FilterChoice c;
    const std::string period = "(((DDATE='1990.01.01' AND START>=0) OR DDATE>'1990.01.01') AND "
                               "((DDATE='2999.12.31' AND START<=86340) OR DDATE<'2999.12.31'))";
    // The reset maximum is 99 hours, 99 minutes and 99 seconds: 356400 + 5940 + 99 = 362439.
    const std::string duration = "(DUR>=0 AND DUR<=" + std::to_string(99 * 3600 + 99 * 60 + 99) + ")";
    EXPECT_EQ(buildCondition(c).text, period + " AND " + duration + " AND (N_VAL>=0 AND N_VAL<=99999999)");
    c.valueEnabled = false;  // incoming list
    EXPECT_EQ(buildCondition(c).text, period + " AND " + duration);
    // Removing the period part leaves the duration and tariff parts in their usual order.
    c.startDate.clear();  // an empty period edit drops only the period
    c.tariffId = "N";
    EXPECT_EQ(buildCondition(c).text, duration + " AND (DK='N')");
}

TEST(FilterCondition, EditTexts)
{
    EXPECT_EQ(timeEditSeconds("08:30:00"), 30600);
    EXPECT_EQ(timeEditSeconds("23:59"), 86340);
    // A non-numeric hour part counts as zero, so "ab:10" is just 10 minutes, 600 seconds.
    EXPECT_EQ(timeEditSeconds("ab:10"), 600);
    // The code is the text before the bar with its blanks dropped; a text without a bar is all
    // code.
    EXPECT_EQ(entryCode("101  | Kovács"), "101");
    EXPECT_EQ(entryCode("7"), "7");
    // The PIN lists mask a code with as many "*" as it has characters, as the lists and the
    // saved text do; the blank before the bar is no character of the code.
    const struct {
        const char* entry;
        bool mask;
        const char* code;
        const char* name;
    } pins[] = {
        {"1234 | Kovács Anna", true, "[****]", "Kovács Anna"},
        {"1234 | Kovács Anna", false, "[1234]", "Kovács Anna"},
        {"12 | ", true, "[**]", ""},
        {"1234567890123456 | Hosszú", true, "[************]", "Hosszú"},  // at most 12
        {"7", true, "[*]", ""},
    };
    for (const auto& p : pins) {
        const PinEntryText t = pinEntryText(p.entry, p.mask);
        EXPECT_EQ(t.code, p.code) << p.entry;
        EXPECT_EQ(t.name, p.name) << p.entry;
    }
    // Only yyyy.mm.dd dates with two-digit months and days that exist pass: 2024 is a leap year,
    // 2023 is not.
    EXPECT_TRUE(dottedDate("2024.02.29"));
    for (const char* bad : {"2023.02.29", "2024-02-01", "2024.2.1", "", "abcd.ef.gh"})
        EXPECT_FALSE(dottedDate(bad)) << bad;
    FilterChoice c;
    c.endDate = "2024.13.01";
    // A month of 13 in the end date makes buildCondition throw rather than build a bound.
    EXPECT_THROW(buildCondition(c), std::invalid_argument);
}

namespace {

using liststest::Call;

// The collected period of a site: gyujto.dbf (or gyujti.dbf) filled with the calls given.
class FilteredList : public liststest::ListSite {
protected:
    void collect(const std::vector<Call>& calls, const std::string& table = "gyujto.dbf")
    {
        CHKDB_GYUJTOK(site.c_str(), table.c_str(), true);
        Database db(site);
        for (const Call& c : calls)
            liststest::insertCall(db, table, c);
    }

    // CALLED of the rows a choice keeps.
    std::set<std::string> kept(const FilterChoice& choice)
    {
        // The WHERE clause is added only when the condition has one, and its parameters are bound
        // before the rows are read.
        const Condition cond = buildCondition(choice);
        Database db(site);
        Statement q = db.prepare("SELECT CALLED FROM \"gyujto.dbf\""
                                 + (cond.sql.where.empty() ? "" : " WHERE " + cond.sql.where));
        q.bindAll(cond.sql.params);
        std::set<std::string> out;
        while (q.next())
            out.insert(q.field(0).text());
        return out;
    }

    const Date d1{2026, 3, 2};
    const Date d2{2026, 3, 3};
    const Date d3{2026, 3, 4};
};

}  // namespace

TEST_F(FilteredList, StatementKeepsWhatTheConditionMeans)
{
    collect({
        Call("101", d1, hms(8, 29, 59)).withCalled("a").withDur(30).withValue(10).withOfficial("H").withDk("M1"),
        Call("101", d1, hms(8, 30)).withCalled("b").withDur(90).withValue(20).withOfficial("M").withCo("7"),
        Call("102", d2, hms(23, 59)).withCalled("c").withDur(600).withValue(30).withOfficial("").withExtclass("12"),
        Call("102", d2, hms(23, 59, 30)).withCalled("06'1").withValue(40).withPin("0042"),
        Call("103", d3, hms(0, 0)).withCalled("0601").withAcc("A1").withDk("N"),
    });
    FilterChoice period = bare();
    period.startDate = "2026.03.02", period.startTime = "08:30:00";
    period.endDate = "2026.03.03", period.endTime = "23:59";
    // Row a at 8:29:59 is before the start, b at 8:30:00 is on it, c at 23:59:00 (86340) is on the
    // end, 06'1 at 23:59:30 is past it, and 0601 falls on the day after the end date.
    EXPECT_EQ(kept(period), (std::set<std::string>{"b", "c"}));

    const std::vector<std::pair<std::function<void(FilterChoice&)>, std::set<std::string>>> cases = {
        {[](FilterChoice& c) {
             c.costCentres = false, c.units = {"101", "103"};
         },
         {"a", "b", "0601"}},
        {[](FilterChoice& c) { c.units = {"12"}; }, {"c"}},
        {[](FilterChoice& c) { c.trunks = {"7"}, c.pins = {"0042"}; }, {}},
        {[](FilterChoice& c) { c.pins = {"0042"}; }, {"06'1"}},
        {[](FilterChoice& c) { c.accounts = {"A1"}; }, {"0601"}},
        {[](FilterChoice& c) { c.minDuration = "01:00", c.maxDuration = "10:00"; }, {"b", "c", "06'1", "0601"}},
        {[](FilterChoice& c) { c.tariffId = "M1"; }, {"a"}},
        {[](FilterChoice& c) { c.valueEnabled = true, c.minValue = 20, c.maxValue = 30; }, {"b", "c"}},
        // Calls without a mark are none of the three letters.
        {[](FilterChoice& c) { c.official = c.privateCalls = c.unknown = false; }, {"c"}},
        {[](FilterChoice& c) { c.official = false; }, {"b", "c", "06'1", "0601"}},
        // A quote is part of the number; wildcards and an injection attempt stay plain values.
        {[](FilterChoice& c) { c.called = {"06'1"}; }, {"06'1"}},
        {[](FilterChoice& c) { c.called = {"06%"}; }, {}},
        {[](FilterChoice& c) { c.called = {"06_1"}; }, {}},
        {[](FilterChoice& c) { c.called = {"x' OR '1'='1"}; }, {}},
        {[](FilterChoice& c) { c.tariffId = "') OR 1=1 --"; }, {}},
    };
    // i numbers the cases for the failure message.
    int i = 0;
    for (const auto& [set, expected] : cases) {
        FilterChoice c = bare();
        set(c);
        EXPECT_EQ(kept(c), expected) << "case " << i++;
    }
}

TEST_F(FilteredList, TotalsAndTheSavedList)
{
    collect({Call("101", d1, hms(9, 0)).withCalled("a").withDur(61).withValue(12.5).withOfficial("H"),
             Call("102", d1, hms(10, 0)).withCalled("b").withDur(30).withValue(7.25).withOfficial("M"),
             Call("101", d2, hms(11, 0)).withCalled("c").withDur(10).withValue(1)});
    FilterChoice choice = bare();
    choice.costCentres = false;
    choice.units = {"101"};
    const Condition cond = buildCondition(choice);

    Database db(site);
    // All three rows: 61 + 30 + 10 = 101 s and 12.5 + 7.25 + 1 = 20.75; extension 101 alone: 61 +
    // 10 = 71 s and 12.5 + 1 = 13.5.
    const lists::FilteredTotals all = lists::filteredTotals(db, "gyujto.dbf", {}, false);
    EXPECT_EQ(all.count, 3);
    EXPECT_EQ(all.duration, 101);
    EXPECT_DOUBLE_EQ(all.net, 20.75);
    const lists::FilteredTotals some = lists::filteredTotals(db, "gyujto.dbf", cond.sql, false);
    EXPECT_EQ(some.count, 2);
    EXPECT_EQ(some.duration, 71);
    EXPECT_DOUBLE_EQ(some.net, 13.5);
    // With the last argument true, the net total comes back 0.
    EXPECT_DOUBLE_EQ(lists::filteredTotals(db, "gyujto.dbf", cond.sql, true).net, 0);

    lists::FilteredSave save;
    save.ki = DateTime{d1, Time::fromHms(8, 0, 0)};
    save.vi = DateTime{d2, Time::fromHms(23, 59, 0)};
    save.valueLowerBound = 5;
    save.mag = false;
    save.profId = 3;
    const std::string lstFolder = lists::listFolder(site);
    // The save returns the number of rows written, writes the condition text into the .txt, and
    // keeps the rows in their table order, a then c.
    EXPECT_EQ(lists::saveFilteredList(db, "gyujto.dbf", cond.sql, cond.text, lstFolder, "ext101", save), 2);
    EXPECT_EQ(klv::testing::readFile(lstFolder + "ext101.txt"), "(EXT='101')");
    EXPECT_EQ(
        inList("ext101", "SELECT group_concat(CALLED, ',') FROM (SELECT CALLED FROM \"list.dbf\" ORDER BY rowid)"),
        "a,c");
    Database lstDb = listStore("ext101");
    const std::optional<lists::ListInfo> info = lists::readListInfo(lstDb, lists::kListInfoTable);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->lt, "F");
    EXPECT_EQ(info->unit, "----");
    EXPECT_EQ(info->rs, 2);
    EXPECT_DOUBLE_EQ(info->ne, 13.5);
    EXPECT_DOUBLE_EQ(info->re, 5);
    EXPECT_EQ(info->ki, save.ki);
    // The end was given as 23:59:00 but comes back as 86399, the last second of that day.
    EXPECT_EQ(info->nvi.secondsOfDay(), 86399);
    EXPECT_TRUE(info->hiv);
    EXPECT_FALSE(info->mag);
    EXPECT_EQ(info->profId, 3);
    // The saved list is one of the folder's lists.
    bool listed = false;
    for (const lists::SavedListEntry& e : lists::savedLists(lstFolder))
        listed = listed || e.name == "ext101";
    EXPECT_TRUE(listed);

    // A filter that keeps nothing saves an empty list.
    choice.units = {"999"};
    const Condition none = buildCondition(choice);
    // The empty condition text still gets a .txt, and the info record holds zero rows and a zero
    // net.
    EXPECT_EQ(lists::saveFilteredList(db, "gyujto.dbf", none.sql, "", lstFolder, "empty", save), 0);
    EXPECT_EQ(klv::testing::readFile(lstFolder + "empty.txt"), "");
    Database emptyDb = listStore("empty");
    const std::optional<lists::ListInfo> emptyInfo = lists::readListInfo(emptyDb, lists::kListInfoTable);
    ASSERT_TRUE(emptyInfo);
    EXPECT_EQ(emptyInfo->rs, 0);
    EXPECT_DOUBLE_EQ(emptyInfo->ne, 0);
}

namespace {

// Splits on CR LF, and the check at the end fails unless the text ends in CR LF (or is empty).
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        out.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "every line ends in CR LF";
    return out;
}

}  // namespace

TEST_F(FilteredList, FrequencyTableOfThreeDays)
{
    collect({Call("101", d1, hms(10, 7, 30)), Call("101", d1, hms(10, 14, 59)), Call("101", d2, hms(0, 0)),
             Call("101", d3, hms(23, 59, 59))});
    Database db(site);
    const std::vector<std::string> quarter =
        lines(lists::countTableText(lists::countCalls(db, "gyujto.dbf", {}, lists::CountKind::Frequency, 900)));
    ASSERT_EQ(quarter.size(), 97u);
    EXPECT_EQ(quarter[0], "----;2026.03.02;2026.03.03;2026.03.04");
    EXPECT_EQ(quarter[1], "00:00;0;1;0");
    EXPECT_EQ(quarter[41], "10:00;2;0;0");
    EXPECT_EQ(quarter[96], "23:45;0;0;1");

    const std::vector<std::string> hour =
        lines(lists::countTableText(lists::countCalls(db, "gyujto.dbf", {}, lists::CountKind::Frequency, 3600)));
    ASSERT_EQ(hour.size(), 25u);
    EXPECT_EQ(hour[1].substr(0, 5), "00:00");
    EXPECT_EQ(hour[24].substr(0, 5), "23:00");
    // A resolution under a minute counts by minutes.
    EXPECT_EQ(lists::countCalls(db, "gyujto.dbf", {}, lists::CountKind::Frequency, 0).buckets, 1440);
}

TEST_F(FilteredList, BusyTableStopsAtMidnightAndAtThirtyOneDays)
{
    std::vector<Call> calls = {Call("101", d1, hms(23, 59, 10)).withDur(125), Call("101", d1, hms(10, 0)).withDur(60)};
    // Out of date order: before the first day, so not counted.
    calls.push_back(Call("101", Date{2026, 3, 1}, hms(10, 0)));
    for (int day = 1; day < 40; ++day)
        calls.push_back(Call("102", d1.addDays(day), hms(12, 0)).withDur(10));
    collect(calls);
    Database db(site);
    const lists::CountGrid busy = lists::countCalls(db, "gyujto.dbf", {}, lists::CountKind::Busy, 60);
    ASSERT_EQ(busy.days, 31);
    // The call at 23:59:10 lasting 125 s fills only minute 1439 and stops at midnight, so day 1
    // minute 0 stays 0; the 10:00 call of 60 s fills minutes 600 and 601 but not 602.
    EXPECT_EQ(busy.at(0, 1439), 1);
    EXPECT_EQ(busy.at(1, 0), 0);
    EXPECT_EQ(busy.at(0, 600), 1);
    EXPECT_EQ(busy.at(0, 601), 1);
    EXPECT_EQ(busy.at(0, 602), 0);
    // The grid has 31 days, d1 up to d1 + 30, so of the daily 12:00 calls only days 1 to 30 are
    // counted, the last one at day 30, minute 720.
    EXPECT_EQ(busy.at(30, 720), 1);
    EXPECT_EQ(busy.largest(), 1);
    int total = 0;
    for (int v : busy.counts)
        total += v;
    EXPECT_EQ(total, 1 + 2 + 30);  // the calls of days 32 to 40 and the early one are left out
    const std::vector<std::string> table = lines(lists::countTableText(busy));
    for (const std::string& line : table)
        EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 31) << line;
    EXPECT_EQ(table[0].substr(table[0].size() - 10), "2026.04.01");
}

TEST_F(FilteredList, MaskedPinCodesInTheTextTheStatementKeepsTheCodes)
{
    collect({Call("101", d1, hms(10, 0)).withCalled("a").withPin("1234"),
             Call("101", d1, hms(11, 0)).withCalled("b").withPin("9999"),
             Call("101", d1, hms(12, 0)).withCalled("c").withPin("123456789012")});
    FilterChoice c = bare();
    c.pins = {"1234", "123456789012", "12345678901234"};
    // The TRF part is in the choice only to show that masking touches PIN values alone; it is
    // cleared before the statement runs, because no row has transfer 1234.
    c.transfers = {"1234"};
    EXPECT_EQ(buildCondition(c).text, "(PIN='1234' OR PIN='123456789012' OR PIN='12345678901234') AND (TRF='1234')");
    // Masked as the unit lists show them, at most twelve stars; other fields keep their values.
    const Condition masked = buildCondition(c, true);
    // The 14-character code is also capped at twelve stars in the masked text.
    EXPECT_EQ(masked.text, "(PIN='****' OR PIN='************' OR PIN='************') AND (TRF='1234')");
    c.transfers.clear();
    const Condition applied = buildCondition(c, true);
    Database db(site);
    Statement q = db.prepare("SELECT group_concat(CALLED, ',') FROM \"gyujto.dbf\" WHERE " + applied.sql.where);
    q.bindAll(applied.sql.params);
    ASSERT_TRUE(q.next());
    // The statement still binds the real codes, so the rows with 1234 and 123456789012 match, and
    // the one with 9999 does not.
    EXPECT_EQ(q.field(0).text(), "a,c");
}

TEST_F(FilteredList, CountChartsLabelTheHoursAndStepByATenth)
{
    collect({Call("101", d1, hms(10, 7, 30)), Call("102", d1, hms(10, 10)), Call("101", d2, hms(0, 0))});
    Database db(site);
    for (const int seconds : {60, 900, 3600}) {
        const lists::CountGrid grid = lists::countCalls(db, "gyujto.dbf", {}, lists::CountKind::Frequency, seconds);
        statistics::StatChart chart;
        lists::fillCountChart(chart, grid, "Gyakorisági grafikon");
        // Points per hour: 60, 4 or 1, so there are 1440, 96 or 24 points, and axis keys only at
        // the 24 full hours.
        const int perHour = 3600 / seconds;
        ASSERT_EQ(chart.pointCount(), 24 * perHour) << seconds;
        ASSERT_EQ(chart.axisKeys.size(), static_cast<size_t>(24 * perHour)) << seconds;
        // A key at each full hour, none between.
        EXPECT_EQ(chart.axisKeys[0], "00:00") << seconds;
        EXPECT_EQ(chart.axisKeys[static_cast<size_t>(10 * perHour)], "10:00") << seconds;
        EXPECT_EQ(std::count_if(chart.axisKeys.begin(), chart.axisKeys.end(), [](auto& k) { return !k.empty(); }), 24)
            << seconds;
        EXPECT_EQ(chart.pointLabels[1], seconds == 3600 ? "01:00" : seconds == 900 ? "00:15" : "00:01");
        EXPECT_EQ(chart.series.size(), 31u);
        EXPECT_EQ(chart.series[1].legend, "2026.03.03");
        // Only the first two days have calls, so the third series has no legend.
        EXPECT_TRUE(chart.series[2].legend.empty());
    }
    // The value axis: up to the largest count, by a tenth of it, also below ten.
    const lists::CountGrid hour = lists::countCalls(db, "gyujto.dbf", {}, lists::CountKind::Frequency, 3600);
    statistics::StatChart chart;
    lists::fillCountChart(chart, hour, "");
    // The largest hourly count is 2 (10:07:30 and 10:10 on the first day), so the axis goes to 2
    // in steps of 2 / 10 = 0.2.
    EXPECT_EQ(chart.axisMax, 2);
    EXPECT_DOUBLE_EQ(chart.axisStep, 0.2);
}

TEST_F(FilteredList, NothingToCount)
{
    collect({Call("101", d1, hms(10, 0))});
    FilterChoice c = bare();
    c.called = {"none"};
    Database db(site);
    for (lists::CountKind kind : {lists::CountKind::Frequency, lists::CountKind::Busy}) {
        const lists::CountGrid grid = lists::countCalls(db, "gyujto.dbf", buildCondition(c).sql, kind, 3600);
        // With no row kept there are no days, yet the table still has its "----" header and all 24
        // hour rows, with no day columns.
        EXPECT_EQ(grid.days, 0);
        EXPECT_EQ(grid.largest(), 0);
        const std::vector<std::string> table = lines(lists::countTableText(grid));
        ASSERT_EQ(table.size(), 25u);
        EXPECT_EQ(table[0], "----");
        EXPECT_EQ(table[24], "23:00");
    }
}
