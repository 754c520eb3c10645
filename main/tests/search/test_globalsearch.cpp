// The global search over the monthly tables of every site: three sites over 26 months, the row
// condition, the period, the total row, the saved list in the site's LST folder or any other,
// and the period kept in Kalvora.ini.

#include "main/core/search/globalsearch.h"
#include "main/core/search/searchperiod.h"

#include "common/monthtablename.h"
#include "dbstru/klvdbstru.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/savedlists.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/datafolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using namespace klv;
using namespace klv::search;

namespace {

// One dated row of the shared folder's Global.dbf, the search's result table.
struct FoundRow {
    std::string ext, called, date;
    int64_t start = 0;
};

class GlobalSearchTest : public ::testing::Test {
protected:
    klv::testing::DataFolder data;
    // Three sites, registered with Sys_ID 1, 2 and 3 and named Site 1, Site 2 and Site 3 in this
    // order.
    std::vector<std::string> siteDirs{"budapest", "szeged", "pecs"};
    // One open store per site's DAT folder, kept for the whole test so that the index checks read
    // the same store the calls were written into.
    std::map<std::string, std::unique_ptr<Database>> datStores;

    GlobalSearchTest()
    {
        CHKDB_SYSDBF(data.shared.c_str());
        int id = 1;
        for (const std::string& dir : siteDirs) {
            klv::testing::SiteSetup setup;
            setup.sysId = id;
            setup.name = "Site " + std::to_string(id);
            setup.dir = dir;
            data.addSite(setup);
            data.siteFolder(dir);
            ++id;
        }
    }

    // Writes one outgoing call into the month table of its day, creating the DAT folder, the store
    // and the table on first use. For example, a call of 15 November 2023 goes into TO231100.dbf.
    // OFFICIAL is always H and the trunk is always 1.
    void addCall(const std::string& dir, const std::string& ext, Date day, int start, const std::string& called,
                 double value = 10, int dur = 60)
    {
        const std::string dat = data.siteFolder(dir) + "DAT/";
        std::unique_ptr<Database>& open = datStores[dir];
        if (!open) {
            std::filesystem::create_directories(dat);
            open = std::make_unique<Database>(dat);
        }
        Database& db = *open;
        const std::string table = "TO" + MonthTableName(day);
        if (!db.tableExists(table))
            CHKDB_MUNKA(dat.c_str(), table.c_str(), false);
        db.execute(
            "INSERT INTO " + quoteIdent(table)
                + " (EXT, DDATE, START, DUR, CALLED, N_VAL, OFFICIAL, CO) VALUES (:e, :d, :s, :dur, :c, :v, 'H', "
                  "'1')",
            {{"e", ext}, {"d", day}, {"s", start}, {"dur", dur}, {"c", called}, {"v", value}});
    }

    // The dated rows only, so the total row (no DDATE) is left out, in the order they were
    // written.
    std::vector<FoundRow> found()
    {
        Database db(data.shared);
        Statement q = db.prepare("SELECT EXT, CALLED, DDATE, START FROM \"Global.dbf\" WHERE DDATE IS NOT NULL "
                                 "ORDER BY rowid");
        std::vector<FoundRow> out;
        while (q.next())
            out.push_back({q.field(0).text(), q.field(1).text(), q.field(2).text(), q.field(3).integer()});
        return out;
    }

    // Terms that run from 00:00 of the first day to 23:59 of the last.
    static GlobalSearchTerms terms(std::vector<std::string> numbers, Date from, Date to,
                                   std::vector<std::string> exts = {})
    {
        return {std::move(exts), std::move(numbers), DateTime{from, Time{0}}, DateTime{to, Time::fromHms(23, 59, 0)}};
    }
};

TEST_F(GlobalSearchTest, FindsTheNumberInEveryMonthOfEverySite)
{
    // One call to the number and one to another number in each of 26 months of each site.
    Date day{2023, 11, 15};
    // Twenty-six months, from November 2023 to December 2025, each with one call to the searched
    // number and one to another.
    for (int m = 0; m < 26; ++m) {
        for (const std::string& dir : siteDirs) {
            addCall(dir, "100", day, 3600, "06301234567", 12.5, 30);
            addCall(dir, "100", day, 3700, "0612345678");
        }
        day = Date{day.month == 12 ? day.year + 1 : day.year, day.month == 12 ? 1 : day.month + 1, 15};
    }
    // A site folder that leads out of the shared folder is no site.
    klv::testing::SiteSetup outside;
    outside.sysId = 9;
    outside.name = "Outside";
    outside.dir = "../elsewhere";
    // A site whose folder leads out of the shared folder. It must be skipped: the totals count
    // only the three real sites.
    data.addSite(outside, false);

    std::vector<std::string> seen;
    GlobalSearch search(data.shared);
    const auto totals = search.run(terms({"0630"}, {2023, 11, 1}, {2025, 12, 31}),
                                   "Mind összesen:", [&](const std::string& site, const Date& d) {
                                       if (d.day == 1 && d.month == 1)
                                           seen.push_back(site);
                                       return true;
                                   });
    ASSERT_TRUE(totals);
    // 3 sites × 26 months = 78 calls, with a net of 78 × 12.5 = 975 and a duration of 78 × 30 =
    // 2340 seconds.
    EXPECT_EQ(totals->calls, 3 * 26);
    EXPECT_DOUBLE_EQ(totals->net, 3 * 26 * 12.5);
    EXPECT_EQ(totals->duration, 3 * 26 * 30);
    EXPECT_EQ((std::vector<std::string>{"Site 1", "Site 1", "Site 2", "Site 2", "Site 3", "Site 3"}), seen);

    const std::vector<FoundRow> rows = found();
    ASSERT_EQ(rows.size(), 3u * 26u);
    for (const FoundRow& r : rows)
        EXPECT_EQ(r.called, "06301234567");
    EXPECT_EQ(rows.front().date, "2023-11-15");
    EXPECT_EQ(rows.back().date, "2025-12-15");

    // The total row: no date, the grand-total mark, the duration and net totals.
    Database db(data.shared);
    Statement q = db.prepare("SELECT START, DUR, AREA, N_VAL, EXT, OO FROM \"Global.dbf\" WHERE DDATE IS NULL");
    ASSERT_TRUE(q.next());
    // START -2 marks the total row. Its AREA holds the grand-total text passed to run.
    EXPECT_EQ(q.field(0).integer(), -2);
    EXPECT_EQ(q.field(1).integer(), 3 * 26 * 30);
    EXPECT_EQ(q.field(2).text(), "Mind összesen:");
    EXPECT_DOUBLE_EQ(q.field(3).real(), 3 * 26 * 12.5);
    EXPECT_TRUE(q.field(4).isNull());
    EXPECT_FALSE(q.next());
    // The searched months read the index on CALLED from now on.
    EXPECT_TRUE(datStores["szeged"]->indexExists("TO231100.dbf", "called"));
    EXPECT_TRUE(datStores["szeged"]->indexExists("TO251200.dbf", "called"));
    // OO repeats OFFICIAL.
    EXPECT_EQ(db.prepare("SELECT COUNT(*) FROM \"Global.dbf\" WHERE OO = 'H'").next() ? 1 : 0, 1);
}

TEST_F(GlobalSearchTest, RowConditionAndPeriod)
{
    const Date jan31{2005, 1, 31}, feb1{2005, 2, 1};
    // The start minute 8:30 counts from 8:30:00. The end minute 17:45 covers every second up to
    // 17:45:59.
    addCall("budapest", "100", jan31, 8 * 3600 + 29 * 60, "0630111");       // before the start minute
    addCall("budapest", "100", jan31, 8 * 3600 + 30 * 60, "0630222");       // at the start
    addCall("budapest", "200", feb1, 17 * 3600 + 45 * 60 + 59, "0630333");  // within the end minute
    addCall("budapest", "100", feb1, 17 * 3600 + 46 * 60, "0630444");       // after it
    addCall("szeged", "300", feb1, 10 * 3600, "0630555");                   // a third extension
    addCall("szeged", "100", feb1, 10 * 3600, "06%0");                      // wildcard characters in the data
    addCall("szeged", "100", feb1, 10 * 3600, "06_0x");
    addCall("pecs", "100", {2005, 3, 1}, 10 * 3600, "0630666");  // a month outside the period

    GlobalSearch search(data.shared);
    GlobalSearchTerms t{{}, {"0630"}, {jan31, Time::fromHms(8, 30, 0)}, {feb1, Time::fromHms(17, 45, 0)}};

    struct Case {
        std::vector<std::string> exts, numbers;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {"0630"}, {"0630222", "0630333", "0630555"}},
        {{"100", "200"}, {"0630"}, {"0630222", "0630333"}},
        {{" 300 "}, {"0630 "}, {"0630555"}},  // entries are taken without surrounding blanks
        {{}, {"06%"}, {"06%0"}},              // wildcards stand for themselves
        {{}, {"06_"}, {"06_0x"}},
        {{}, {"0630555", "06_0"}, {"0630555", "06_0x"}},
        {{"100"}, {""}, {"06%0", "0630222", "06_0x"}},  // an empty entry keeps every number
        {{}, {"07"}, {}},
    };
    // The same search object is reused. Each run replaces Global.dbf, so found() sees only that
    // run's rows, which are sorted because the sites are read in turn.
    for (const Case& c : cases) {
        t.extensions = c.exts;
        t.numbers = c.numbers;
        ASSERT_TRUE(search.run(t, "Sum of all:"));
        std::vector<std::string> got;
        for (const FoundRow& r : found())
            got.push_back(r.called);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << "numbers " << c.numbers.front();
    }
}

TEST_F(GlobalSearchTest, SitesWithoutTablesAndStopping)
{
    addCall("pecs", "100", {2024, 5, 2}, 100, "0630");
    GlobalSearch search(data.shared);
    // Only pecs has a month table; the other two sites are passed over without failing.
    const auto totals = search.run(terms({"0630"}, {2024, 5, 1}, {2024, 5, 3}), "x");
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->calls, 1);

    // Stopped at the second site: nothing is kept.
    int steps = 0;
    // The period has three days. Site 1 is reported for each of them, and the first report for
    // Site 2 returns false: 3 + 1 = 4 steps. A stopped run returns no totals and leaves Global.dbf
    // empty, without even a total row.
    EXPECT_FALSE(
        search.run(terms({"0630"}, {2024, 5, 1}, {2024, 5, 3}), "x", [&](const std::string& site, const Date&) {
            ++steps;
            return site != "Site 2";
        }));
    EXPECT_EQ(steps, 4);
    Database db(data.shared);
    Statement q = db.prepare("SELECT COUNT(*) FROM \"Global.dbf\"");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).integer(), 0);
}

TEST_F(GlobalSearchTest, TheFirstSearchOfAMonthMakesItsIndexAndCanBeStoppedThere)
{
    // Every site has an April and a May table, six in all, none of them indexed yet.
    for (const std::string& dir : siteDirs)
        for (const Date day : {Date{2024, 4, 10}, Date{2024, 5, 10}})
            addCall(dir, "100", day, 100, "0630");
    GlobalSearch search(data.shared);
    std::vector<std::string> asked;
    // Asked before each index is made, with the site, the table, how many indexes are already made
    // and how many are needed. It refuses for Site 2.
    auto indexStep = [&](const std::string& site, const std::string& table, int made, int total) {
        asked.push_back(site + " " + table + " " + std::to_string(made) + "/" + std::to_string(total));
        return site != "Site 2";
    };

    // Stopped before the second site's first index: the first site's indexes stay made.
    EXPECT_FALSE(search.run(terms({"0630"}, {2024, 4, 1}, {2024, 5, 31}), "x", {}, indexStep));
    // The third question, the first for Site 2, is refused. The two indexes of Site 1 stay made,
    // and Site 2 gets none.
    EXPECT_EQ(
        asked,
        (std::vector<std::string>{"Site 1 TO240400.dbf 0/6", "Site 1 TO240500.dbf 1/6", "Site 2 TO240400.dbf 2/6"}));
    EXPECT_TRUE(datStores["budapest"]->indexExists("TO240500.dbf", "called"));
    EXPECT_FALSE(datStores["szeged"]->indexExists("TO240400.dbf", "called"));

    // The next search makes only the indexes still missing, then finds every call.
    asked.clear();
    const auto totals =
        search.run(terms({"0630"}, {2024, 4, 1}, {2024, 5, 31}), "x", {},
                   [&](const std::string& site, const std::string& table, int made, int total) {
                       asked.push_back(site + " " + table + " " + std::to_string(made) + "/" + std::to_string(total));
                       return true;
                   });
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->calls, 6);
    // Only the four missing indexes are asked for. The last one reports 3 of 4 made before it.
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked.back(), "Site 3 TO240500.dbf 3/4");
}

TEST_F(GlobalSearchTest, MonthTablesOfAPeriod)
{
    // A period over a month boundary names both months. A start after the end names none.
    EXPECT_EQ(outgoingMonthTables({2005, 1, 31}, {2005, 2, 1}),
              (std::vector<std::string>{"TO050100.dbf", "TO050200.dbf"}));
    EXPECT_EQ(outgoingMonthTables({2005, 3, 1}, {2005, 3, 31}), (std::vector<std::string>{"TO050300.dbf"}));
    EXPECT_EQ(outgoingMonthTables({2005, 12, 1}, {2006, 1, 1}).back(), "TO060100.dbf");
    EXPECT_TRUE(outgoingMonthTables({2005, 3, 2}, {2005, 3, 1}).empty());

    GlobalSearchTerms t = terms({"1"}, {2005, 3, 2}, {2005, 3, 1});
    // checkTerms reports a start after the end, and a missing number entry. A single empty entry
    // is accepted, since it keeps every number.
    EXPECT_EQ(checkTerms(t), TermsCheck::StartLater);
    t = terms({}, {2005, 3, 1}, {2005, 3, 1});
    EXPECT_EQ(checkTerms(t), TermsCheck::NoNumbers);
    t.numbers = {""};
    EXPECT_EQ(checkTerms(t), TermsCheck::Ok);
}

TEST_F(GlobalSearchTest, SavedListInTheSiteListFolder)
{
    addCall("budapest", "100", {2005, 3, 10}, 100, "0630", 5.25, 40);
    addCall("szeged", "101", {2005, 3, 11}, 100, "0630", 4.75, 20);
    GlobalSearch search(data.shared);
    // Extension entries with blanks around them still match 100 and 101.
    const GlobalSearchTerms t{
        {" 100", "101 "}, {"0630"}, {{2005, 3, 1}, Time::fromHms(8, 30, 0)}, {{2005, 3, 31}, Time::fromHms(17, 45, 0)}};
    const auto totals = search.run(t, "Mind összesen:");
    ASSERT_TRUE(totals);

    const std::string site = data.siteFolder("budapest");
    const std::string lst = lists::listFolder(site);
    const auto target = search.listTarget(lst, lst + "found.dbf");
    ASSERT_TRUE(target);
    search.save(target->folder, target->name, t, *totals, "Keresett mellékszámok:", "Keresett hívószámok:");

    const std::vector<lists::SavedListEntry> saved = lists::savedLists(lst);
    ASSERT_EQ(saved.size(), 1u);
    const lists::ListInfo& info = saved[0].info;
    EXPECT_EQ(info.lt, "G");
    EXPECT_EQ(info.unit, "----");
    // Net 5.25 + 4.75 = 10. The row count leaves out the total row, which the store holds as a
    // third row.
    EXPECT_EQ(info.rs, 2);  // the total row is not counted
    EXPECT_DOUBLE_EQ(info.ne, 10.0);
    EXPECT_EQ(info.ki.toIso(), "2005-03-01 08:30:00");
    EXPECT_EQ(info.vi.toIso(), "2005-03-31 17:45:00");
    EXPECT_EQ(info.nvi.toIso(), "23:59:51");
    Database db = Database::openFile(lst + lists::listStoreFile("found"));
    // START > -2 leaves out the total row.
    Statement q = db.prepare("SELECT COUNT(*), SUM(CASE WHEN START > -2 THEN N_VAL END) FROM \"list.dbf\"");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).integer(), 3);  // the calls and the total row
    EXPECT_DOUBLE_EQ(q.field(1).real(), 10.0);

    std::ifstream txt(lst + "found.txt", std::ios::binary);
    std::stringstream s;
    s << txt.rdbuf();
    // The terms file begins with 40 dashes, then the extension heading and the trimmed entries, an
    // empty line, then the number heading and its entries, all lines ending in CRLF.
    EXPECT_EQ(s.str(),
              std::string(40, '-')
                  + "\r\nKeresett mellékszámok:\r\n100\r\n101\r\n\r\nKeresett hívószámok:\r\n0630\r\n");
}

TEST_F(GlobalSearchTest, AListGoesIntoAnyFolderButNeverOverATableOfTheSystem)
{
    addCall("budapest", "100", {2005, 3, 10}, 100, "0630", 5.25, 40);
    GlobalSearch search(data.shared);
    const GlobalSearchTerms t{{}, {"0630"}, {{2005, 3, 1}, {}}, {{2005, 3, 31}, Time::fromHms(23, 59, 0)}};
    const auto totals = search.run(t, "Mind összesen:");
    ASSERT_TRUE(totals);
    const std::string site = data.siteFolder("budapest");
    const std::string lst = lists::listFolder(site);
    const std::string dat = site + "DAT/";
    const std::string other = data.temp.sub("exports");
    // Makes filter.db in the shared folder and mellek.dbf in the site, so that these system tables
    // exist for the refusals below.
    CHKDB_FILTER(data.shared.c_str());
    CHKDB_MELLEK(site.c_str());

    // Saved into a folder without tables: it gets its store, the list and the terms file.
    const auto elsewhere = search.listTarget(lst, other + "talalat.dbf");
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->folder, other);
    EXPECT_EQ(elsewhere->name, "talalat");
    search.save(elsewhere->folder, elsewhere->name, t, *totals, "Keresett mellékszámok:", "Keresett hívószámok:");
    const std::vector<lists::SavedListEntry> there = lists::savedLists(other);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].info.lt, "G");
    EXPECT_EQ(there[0].info.rs, 1);
    EXPECT_TRUE(std::filesystem::exists(other + "talalat.txt"));
    EXPECT_TRUE(lists::savedLists(lst).empty());  // not one of the site's lists
    // The shared folder itself, beside the result table it is copied from.
    const auto beside = search.listTarget(lst, data.shared + "sajat.dbf");
    ASSERT_TRUE(beside);
    search.save(beside->folder, beside->name, t, *totals, "Keresett mellékszámok:", "Keresett hívószámok:");
    ASSERT_EQ(lists::savedLists(data.shared).size(), 1u);
    EXPECT_EQ(lists::savedLists(data.shared)[0].name, "sajat");

    const struct {
        std::string chosen;
        std::string folder;  // empty: refused
        std::string name;
    } cases[] = {
        {lst + "found.dbf", lst, "found"},
        {"found", lst, "found"},                    // a bare name: the site's LST folder
        {other + "talalat.dbf", other, "talalat"},  // a saved list is replaced by a list
        {other + "talalat.lst.sqlite", other, "talalat"},
        {data.shared + "filter.db", "", ""},   // the profiles
        {site + "mellek.dbf", "", ""},         // the extensions
        {dat + "TO050300.dbf", "", ""},        // a month of calls
        {data.shared + "Global.dbf", "", ""},  // the search's own result
        {lst + "kalvora.sqlite", "", ""},      // the store itself
        {lst + "../mellek.dbf", "", ""},       // the extensions, by the way up
        {site + "gyujto.dbf", "", ""},         // the collected period, though shaped like a list
        {site + "GYUJTI.dbf", "", ""},
        // A month that has no table yet: the save would make one, which every import then fails
        // on. Incoming and outgoing, in any case, in any folder.
        {dat + "TO261000", "", ""},
        {dat + "ti261000.dbf", "", ""},
        {lst + "To050312.dbf", "", ""},
        {other + "TO261000.dbf", "", ""},
        {lst + "TO2610", lst, "TO2610"},  // not the shape of a month table
        {lst + "TX261000", lst, "TX261000"},
    };
    // A refused choice gives no target. An accepted one gives the folder and the name without its
    // extension.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const auto target = search.listTarget(lst, c.chosen);
        ASSERT_EQ(target.has_value(), !c.folder.empty());
        if (target) {
            EXPECT_EQ(target->folder, c.folder);
            EXPECT_EQ(target->name, c.name);
        }
    }
}

TEST(SearchPeriod, KeptInTheIniFile)
{
    klv::testing::TempFolder tmp;
    IniFile ini(tmp.path() + "Kalvora.ini");
    // Without saved values the period is the given day, from 00:00 to 23:59.
    const SearchPeriod fresh = readSearchPeriod(ini, {2026, 12, 14});
    EXPECT_EQ(fresh.start.toIso(), "2026-12-14 00:00:00");
    EXPECT_EQ(fresh.end.toIso(), "2026-12-14 23:59:00");

    writeSearchPeriod(ini, {{{2005, 3, 1}, Time::fromHms(8, 30, 0)}, {{2005, 3, 31}, Time::fromHms(17, 45, 0)}});
    IniFile again(tmp.path() + "Kalvora.ini");
    // The times are kept as minutes after midnight: 8 * 60 + 30 = 510 and 17 * 60 + 45 = 1065. The
    // day is kept as its day number.
    EXPECT_EQ(again.readInteger("GLOBSRCH", "tmStart"), 510);
    EXPECT_EQ(again.readInteger("GLOBSRCH", "tmEnd"), 1065);
    EXPECT_EQ(again.readInteger("GLOBSRCH", "dtStart"), (Date{2005, 3, 1}.dayNumber()));
    const SearchPeriod back = readSearchPeriod(again, {2026, 12, 14});
    EXPECT_EQ(back.start.toIso(), "2005-03-01 08:30:00");
    EXPECT_EQ(back.end.toIso(), "2005-03-31 17:45:00");
}

}  // namespace
