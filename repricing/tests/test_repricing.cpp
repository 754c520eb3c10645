// Re-pricing a period: which calls the period selects, and moving them out of the monthly tables
// with backups; a stop, an earlier run's backup, a failure or another program that put the
// backups back leaves every table as it was. The one restore of a re-pricing's backups: the work
// table emptied first, every backup back together, never a live re-pricing's.
#include "repricing/repricing.h"
#include "repricing/repricingrestore.h"
#include "repricing/repricingrun.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitelock.h"
#include "platform/store/database.h"
#include "platform/words/language.h"
#include "testsupport/rights.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using klv::Database;
using klv::Date;
using klv::RepricePeriod;
using Outcome = klv::RepriceResult::Outcome;

int hms(int h, int m, int s = 0) { return h * 3600 + m * 60 + s; }

TEST(RepricePeriod, SelectsTheCallsTheWindowShows)
{
    const RepricePeriod span{{2024, 3, 30}, hms(10, 0), {2024, 4, 2}, hms(8, 15)};
    const RepricePeriod oneDay{{2024, 3, 5}, hms(8, 0), {2024, 3, 5}, hms(12, 0)};
    const RepricePeriod wholeDay{{2024, 3, 5}, 0, {2024, 3, 5}, hms(23, 59)};
    const RepricePeriod backwards{{2024, 3, 5}, 0, {2024, 3, 4}, hms(23, 59)};
    struct Case {
        const RepricePeriod& period;
        Date day;
        int start;
        bool in;
    } cases[] = {
        {span, {2024, 3, 30}, hms(9, 59, 59), false},
        {span, {2024, 3, 30}, hms(10, 0), true},
        {span, {2024, 3, 31}, 0, true},
        {span, {2024, 4, 2}, hms(8, 15, 59), true},
        {span, {2024, 4, 2}, hms(8, 16), false},
        // One day: both times bound the calls of that day.
        {oneDay, {2024, 3, 5}, hms(7, 59), false},
        {oneDay, {2024, 3, 5}, hms(9, 0), true},
        {oneDay, {2024, 3, 5}, hms(12, 0, 59), true},
        {oneDay, {2024, 3, 5}, hms(13, 0), false},
        {oneDay, {2024, 3, 6}, hms(9, 0), false},
        // The end minute is whole: a call at 23:59:30 is in.
        {wholeDay, {2024, 3, 5}, hms(23, 59, 30), true},
        {backwards, {2024, 3, 4}, hms(12, 0), false},
        {backwards, {2024, 3, 5}, hms(12, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.period.contains(c.day, c.start), c.in) << c.day.toIso() << " " << c.start;

    EXPECT_EQ(klv::repriceMonthTables(span), (std::vector<std::string>{"TO240300.dbf", "TO240400.dbf"}));
    EXPECT_EQ(klv::repriceMonthTables(oneDay), (std::vector<std::string>{"TO240300.dbf"}));
    EXPECT_TRUE(klv::repriceMonthTables(backwards).empty());
    EXPECT_EQ(klv::repriceMonthTables({{2023, 12, 31}, 0, {2024, 1, 1}, 0}),
              (std::vector<std::string>{"TO231200.dbf", "TO240100.dbf"}));
}

class Repricing : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string site = tmp.path();
    std::string dat = tmp.sub("DAT");
    // The work table is made anew by the table definitions library, as the programs have it done.
    klv::RecreateWorkTable recreateWorkTable = [](const std::string& folder, const std::string& table) {
        CHKDB_MUNKA(folder.c_str(), table.c_str(), true);
    };

    struct Call {
        std::string ext;
        Date day;
        int start;
        std::string nod;
    };

    Repricing()
    {
        CHKDB_MUNKA(site.c_str(), "munka.dbf", false);
        add("TO240300.dbf",
            {{"101", {2024, 3, 1}, hms(9, 0), "01"},
             {"102", {2024, 3, 30}, hms(9, 59), "01"},
             {"103", {2024, 3, 30}, hms(10, 0), "01"},
             {"104", {2024, 3, 31}, hms(23, 0), "02"},
             {"105", {2024, 3, 31}, hms(23, 30), "01"}});
        add("TO240400.dbf",
            {{"201", {2024, 4, 1}, hms(0, 0), "01"},
             {"202", {2024, 4, 2}, hms(8, 15, 40), "01"},
             {"203", {2024, 4, 2}, hms(8, 16), "01"},
             {"204", {2024, 4, 20}, hms(8, 0), "01"}});
        // Incoming calls are never touched.
        add("TI240300.dbf", {{"901", {2024, 3, 31}, hms(12, 0), "01"}});
    }

    void add(const std::string& table, const std::vector<Call>& calls)
    {
        CHKDB_MUNKA(dat.c_str(), table.c_str(), false);
        Database db(dat);
        for (const Call& c : calls)
            db.execute("INSERT INTO " + klv::quoteIdent(table)
                           + R"( ("EXT", "DDATE", "START", "DUR", "NOD", "N_VAL") VALUES (:e, :d, :s, 60, :n, 1.5))",
                       {{"e", c.ext}, {"d", c.day}, {"s", c.start}, {"n", c.nod}});
    }

    std::vector<std::string> exts(const std::string& folder, const std::string& table)
    {
        Database db(folder);
        std::vector<std::string> out;
        if (!db.tableExists(table))
            return {"<no table>"};
        klv::Statement st = db.prepare("SELECT \"EXT\" FROM " + klv::quoteIdent(table) + " ORDER BY \"EXT\"");
        while (st.next())
            out.push_back(st.field(0).text());
        return out;
    }

    std::vector<std::vector<std::string>> everything()
    {
        return {exts(dat, "TO240300.dbf"), exts(dat, "TO240400.dbf"), exts(dat, "TI240300.dbf")};
    }

    bool listExists() { return klv::paths::fileExists(dat + "Recalc.inf"); }
    std::vector<std::string> backups() { return Database(dat).listTables("T*.bak"); }
    void moveMarchAndApril()
    {
        klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
        ASSERT_EQ(move.run({{2024, 3, 1}, 0, {2024, 4, 30}, hms(23, 59)}, "").outcome, Outcome::Moved);
        ASSERT_EQ(backups().size(), 2u);
    }
};

TEST_F(Repricing, MovesThePeriodsCallsOfOneNodeWithBackups)
{
    klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
    std::vector<int> steps;
    const auto r = move.run({{2024, 3, 30}, hms(10, 0), {2024, 4, 2}, hms(8, 15)}, "01", [&](int p) {
        steps.push_back(p);
        return false;
    });
    EXPECT_EQ(r.outcome, Outcome::Moved);
    EXPECT_EQ(r.calls, 4);
    EXPECT_EQ(exts(site, "munka.dbf"), (std::vector<std::string>{"103", "105", "201", "202"}));
    EXPECT_EQ(exts(dat, "TO240300.dbf"), (std::vector<std::string>{"101", "102", "104"}));
    EXPECT_EQ(exts(dat, "TO240400.dbf"), (std::vector<std::string>{"203", "204"}));
    EXPECT_EQ(exts(dat, "TO240300.bak").size(), 5u);
    EXPECT_EQ(exts(dat, "TO240400.bak").size(), 4u);
    EXPECT_EQ(exts(dat, "TI240300.dbf"), (std::vector<std::string>{"901"}));
    EXPECT_EQ(klv::readFileBytes(dat + "Recalc.inf").bytes, dat + "TO240300.bak\r\n" + dat + "TO240400.bak\r\n");
    EXPECT_EQ(steps, (std::vector<int>{66, 100}));
}

TEST_F(Repricing, EveryNodeAndAOneDayPeriod)
{
    // Leftovers of an earlier run in the work table go first.
    Database(site).execute(R"(INSERT INTO "munka.dbf" ("EXT") VALUES ('old'))");
    klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
    const auto r = move.run({{2024, 3, 31}, hms(23, 0), {2024, 3, 31}, hms(23, 0)}, "");
    EXPECT_EQ(r.outcome, Outcome::Moved);
    EXPECT_EQ(exts(site, "munka.dbf"), (std::vector<std::string>{"104"}));
    EXPECT_EQ(exts(dat, "TO240400.bak"), (std::vector<std::string>{"<no table>"})) << "April is not touched";
}

TEST_F(Repricing, AnEndBeforeTheStartMovesNothing)
{
    klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
    const auto r = move.run({{2024, 4, 2}, 0, {2024, 3, 30}, 0}, "");
    EXPECT_EQ(r.outcome, Outcome::Moved);
    EXPECT_EQ(r.calls, 0);
    EXPECT_TRUE(exts(site, "munka.dbf").empty());
}

TEST_F(Repricing, StopRestoresEveryMonthAlreadyMoved)
{
    const auto before = everything();
    klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
    int calls = 0;
    const auto r = move.run({{2024, 3, 1}, 0, {2024, 4, 30}, hms(23, 59)}, "", [&](int) { return ++calls == 2; });
    EXPECT_EQ(r.outcome, Outcome::Stopped);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(exts(site, "munka.dbf").empty()) << "no copy of a restored call is left to be filed twice";
    EXPECT_EQ(exts(dat, "TO240300.bak"), (std::vector<std::string>{"<no table>"}));
    EXPECT_FALSE(listExists());
}

TEST_F(Repricing, AnEarlierRunsBackupStopsBeforeItsMonth)
{
    Database(dat).copyTable("TO240400.dbf", "TO240400.bak");
    Database(dat).execute(R"(DELETE FROM "TO240400.bak")");
    const auto before = everything();
    klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
    const auto r = move.run({{2024, 3, 1}, 0, {2024, 4, 30}, hms(23, 59)}, "");
    EXPECT_EQ(r.outcome, Outcome::StaleBackup);
    EXPECT_EQ(r.staleBackup, dat + "TO240400.bak");
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(exts(dat, "TO240400.bak").empty()) << "the earlier backup is left for the user";
    EXPECT_EQ(exts(dat, "TO240300.bak"), (std::vector<std::string>{"<no table>"}));
    EXPECT_FALSE(listExists());
}

TEST_F(Repricing, AFailureRestoresTheTablesAndReportsIt)
{
    // April's table lacks a column of the call record: moving its calls fails.
    {
        Database db(dat);
        db.dropTable("TO240400.dbf");
        db.exec(R"(CREATE TABLE "TO240400.dbf" ("EXT" CHAR(12), "DDATE" DATE, "START" DECIMAL(6), "NOD" CHAR(2)))");
        db.execute(R"(INSERT INTO "TO240400.dbf" VALUES ('201', '2024-04-01', 0, '01'))");
    }
    const auto before = everything();
    klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
    EXPECT_THROW(move.run({{2024, 3, 1}, 0, {2024, 4, 30}, hms(23, 59)}, ""), klv::DbError);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(exts(site, "munka.dbf").empty());
    EXPECT_FALSE(listExists());
}

// Another program took this run for a dead one (its lock file deleted by hand) and put its
// backups back while it moved: its calls are in their months again, and it stops before they
// would be priced a second time.
TEST_F(Repricing, BackupsPutBackMeanwhileStopTheMove)
{
    const auto before = everything();
    klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
    bool once = true;
    const auto r = move.run({{2024, 3, 1}, 0, {2024, 4, 30}, hms(23, 59)}, "", [&](int) {
        if (std::exchange(once, false))
            klv::restoreRepricingBackups(site);
        return false;
    });
    EXPECT_EQ(r.outcome, Outcome::PutBack);
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(exts(site, "munka.dbf").empty());
    EXPECT_TRUE(backups().empty());
    EXPECT_FALSE(listExists());
}

// A re-pricing whose program died is put back by whoever finds its backups with nobody's lock on
// them, all its months together; a live one's backups are its own.
TEST_F(Repricing, ADeadRepricingIsPutBackALiveOneNever)
{
    const auto before = everything();
    moveMarchAndApril();
    const std::vector<klv::RepricedSite> sites = {{"S1", site}, {"S1 again", site}};
    int told = 0;
    {
        const auto live = klv::SiteLock::acquire(site, klv::SiteLockKind::Repricing);
        ASSERT_TRUE(live);
        const klv::DeadRepricing r = klv::restoreDeadRepricing(site, [&] { ++told; });
        EXPECT_TRUE(r.running);
        EXPECT_TRUE(klv::restoreDeadRepricings(sites).empty());
        EXPECT_EQ(backups().size(), 2u);
        EXPECT_EQ(exts(site, "munka.dbf").size(), 9u);
    }
    const std::vector<klv::SiteRestore> restored = klv::restoreDeadRepricings(sites);
    ASSERT_EQ(restored.size(), 1u) << "a folder named twice is restored once";
    EXPECT_EQ(restored[0].outcome.restored, (std::vector<std::string>{"TO240300.dbf", "TO240400.dbf"}));
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(backups().empty());
    EXPECT_FALSE(listExists());
    EXPECT_TRUE(exts(site, "munka.dbf").empty()) << "its calls are back in their months: priced again they would be "
                                                    "filed twice";
    EXPECT_TRUE(klv::restoreDeadRepricing(site, [&] { ++told; }).restored.empty());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(klv::repricingUndoneText("Központ", restored[0].outcome.restored, klv::kHungarian),
              "[Központ] Egy félbeszakadt újraszámlázás visszavonva, a havi hívástáblák olyanok, mint előtte: "
              "TO240300.dbf, TO240400.dbf");
    EXPECT_EQ(klv::repricingUndoneText("S", {"TO240300.dbf"}, klv::kEnglish),
              "[S] A re-pricing that broke off was undone; its monthly tables are as before it: TO240300.dbf");
}

// The work table goes first: a restore that cannot empty it touches no month, so that its calls
// are never left beside the months they were taken from; the next restore does it all.
TEST_F(Repricing, ARestoreThatCannotEmptyTheWorkTableLeavesTheBackups)
{
    const auto before = everything();
    moveMarchAndApril();
    const auto moved = everything();
    klv::Database::setDefaultBusyTimeoutMs(100);
    {
        // Another program writes the site folder's store for longer than the restore waits.
        Database other(site);
        klv::Transaction busy(other);
        other.execute(R"(INSERT INTO "munka.dbf" ("EXT") VALUES ('other'))");
        EXPECT_THROW(klv::restoreDeadRepricing(site), klv::DbError);
        EXPECT_EQ(everything(), moved);
        EXPECT_EQ(backups().size(), 2u);
        EXPECT_TRUE(listExists());
    }
    klv::Database::setDefaultBusyTimeoutMs(20000);
    EXPECT_EQ(klv::restoreDeadRepricing(site).restored.size(), 2u);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(exts(site, "munka.dbf").empty());
}

// A whole re-pricing under its lock: a dead one's backups go back before it starts, and a pricing
// that fails puts its own months back.
TEST_F(Repricing, ARunPutsBackWhatItFindsAndWhatItFailsWith)
{
    const auto before = everything();
    moveMarchAndApril();
    bool priced = false;
    const klv::RepricingRun run = klv::runRepricing(
        site,
        [&] {
            EXPECT_EQ(everything(), before) << "the dead one's months are back first";
            klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, recreateWorkTable);
            return move.run({{2024, 3, 1}, 0, {2024, 3, 31}, hms(23, 59)}, "").outcome == Outcome::Moved;
        },
        [&] {
            EXPECT_EQ(backups(), std::vector<std::string>{"TO240300.bak"});
            return priced;
        });
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.priced);
    EXPECT_EQ(run.undone, (std::vector<std::string>{"TO240300.dbf", "TO240400.dbf"}));
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(backups().empty());
    EXPECT_TRUE(exts(site, "munka.dbf").empty());
}

}  // namespace
