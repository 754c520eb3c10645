// The call collection of a job: the period and the daily window over the month tables, trunk
// discounts, official and private marks, and the job's units and call-kind switches.
#include "batch/core/jobcollection.h"
#include "batch/tests/batchtestkit.h"
#include "common/money.h"
#include "dbstru/klvdbstru.h"
#include "platform/store/database.h"

#include <gtest/gtest.h>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using namespace klv::batch;

class CollectionTest : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    BatchLog log{kit.bin};
    JobCollection collection{kit.shared, log};

    // Stores the setup as a job in the shared store and reads it back with readJob, so each test
    // sees the job as the batch program would; a failed read is reported and an empty job is
    // returned.
    BatchJob job(const batchtest::JobSetup& setup)
    {
        kit.addJob(setup);
        klv::Database shared(kit.shared);
        BatchJob j;
        EXPECT_TRUE(readJob(shared, setup.id, j));
        return j;
    }

    // The collected calls as "EXT DDATE START N_VAL OFFICIAL", in table order.
    std::vector<std::string> collected(BatchJob j)
    {
        // The job is taken by value and collected first, and only then is its siteFolder opened,
        // because the collection decides which folder the job reads.
        collection.CollectCalls(j);
        std::vector<std::string> out;
        klv::Database site(j.siteFolder);
        // OFFICIAL and OO are joined with no space between them, so a row ends in "II", "MM" or
        // "HH".
        klv::Statement st =
            site.prepare(R"(SELECT EXT, DDATE, START, N_VAL, OFFICIAL, OO FROM "BATGYUJT.DBF" ORDER BY rowid)");
        while (st.next())
            out.push_back(st.field(0).text() + " " + st.field(1).text() + " " + st.field(2).text() + " "
                          + klv::formatFixed(st.field(3).real(), 2) + " " + st.field(4).text() + st.field(5).text());
        return out;
    }

    // Start is kept as seconds after midnight: 7:59:59 gives (7*60+59)*60+59 = 28799, one second
    // before the 28800 of 8:00.
    void call(const std::string& ext, Date d, int h, int m, int s = 0, double nval = 10)
    {
        batchtest::CallSpec c;
        c.ext = ext;
        c.date = d;
        c.start = (h * 60 + m) * 60 + s;
        c.nval = nval;
        kit.addCall(c);
    }
};

// Both ends of the period are kept: 28800 and 43200 are collected, while 28799, 43201 and the call
// on the next day are not.
TEST_F(CollectionTest, APeriodWithinOneDay)
{
    call("201", {2024, 3, 5}, 7, 59, 59);
    call("201", {2024, 3, 5}, 8, 0);
    call("201", {2024, 3, 5}, 12, 0);
    call("201", {2024, 3, 5}, 12, 0, 1);
    call("201", {2024, 3, 6}, 9, 0);
    batchtest::JobSetup s;
    s.units = {"201"};
    s.dts = {{2024, 3, 5}, Time::fromHms(8, 0, 0)};
    s.dte = {{2024, 3, 5}, Time::fromHms(12, 0, 0)};
    EXPECT_EQ(collected(job(s)),
              (std::vector<std::string>{"201 2024-03-05 28800 10.00 II", "201 2024-03-05 43200 10.00 II"}));
}

// A period from February 20 18:00 to March 2 06:00 reads the February table and the March table.
// 17:59 and 06:00:01 fall outside it, and the log names the February table that was read.
TEST_F(CollectionTest, APeriodOverTwoMonthsReadsBothTables)
{
    call("201", {2024, 2, 20}, 17, 59);
    call("201", {2024, 2, 20}, 18, 0);
    call("201", {2024, 2, 25}, 3, 0);
    call("201", {2024, 3, 2}, 6, 0);
    call("201", {2024, 3, 2}, 6, 0, 1);
    batchtest::JobSetup s;
    s.units = {"201"};
    s.dts = {{2024, 2, 20}, Time::fromHms(18, 0, 0)};
    s.dte = {{2024, 3, 2}, Time::fromHms(6, 0, 0)};
    EXPECT_EQ(collected(job(s)),
              (std::vector<std::string>{"201 2024-02-20 64800 10.00 II", "201 2024-02-25 10800 10.00 II",
                                        "201 2024-03-02 21600 10.00 II"}));
    EXPECT_NE(kit.logTexts().end(),
              std::find(kit.logTexts().begin(), kit.logTexts().end(), "Gyujtes: DAT/TO240200.dbf adataiból"));
}

// nstart and nend cut each day on its own: 28800 (8:00) and 57600 (16:00) are kept on both days,
// and the second before and the second after are dropped.
TEST_F(CollectionTest, TheDailyWindowHoldsOnEveryDay)
{
    for (int day : {4, 5})
        for (auto [h, m, sec] : {std::tuple{7, 59, 59}, {8, 0, 0}, {16, 0, 0}, {16, 0, 1}})
            call("201", {2024, 3, day}, h, m, sec);
    batchtest::JobSetup s;
    s.units = {"201"};
    s.nstart = Time::fromHms(8, 0, 0);
    s.nend = Time::fromHms(16, 0, 0);
    EXPECT_EQ(collected(job(s)),
              (std::vector<std::string>{"201 2024-03-04 28800 10.00 II", "201 2024-03-04 57600 10.00 II",
                                        "201 2024-03-05 28800 10.00 II", "201 2024-03-05 57600 10.00 II"}));
}

TEST_F(CollectionTest, CallKindSwitches)
{
    struct Kind {
        const char* name;
        const char* dk;
        const char* pin;
        const char* acc;
        const char* official;
    };
    // One call of each kind, named by its ext: the dk of each call gives its direction, and pin,
    // acc and official set its marks.
    const Kind calls[] = {{"int", "N1", "", "", "I"}, {"mob", "M2", "", "", "I"},   {"nat", "B1", "", "", "I"},
                          {"loc", "H1", "", "", "I"}, {"pin", "H1", "77", "", "I"}, {"acc", "H1", "", "5", "I"},
                          {"hiv", "H1", "", "", "H"}, {"mag", "H1", "", "", "M"},   {"nodk", "", "", "", "I"}};
    for (const Kind& k : calls) {
        batchtest::CallSpec c;
        c.ext = k.name;
        c.dk = k.dk;
        c.pin = k.pin;
        c.acc = k.acc;
        c.official = k.official;
        kit.addCall(c);
    }
    struct Case {
        const char* off;
        std::vector<std::string> kept;
    };
    // Switching off local also drops pin, acc, hiv, mag and nodk, since they all carry H1 or no dk
    // at all; a call without a dk therefore counts as local.
    const Case cases[] = {
        {"inter", {"mob", "nat", "loc", "pin", "acc", "hiv", "mag", "nodk"}},
        {"mobil", {"int", "nat", "loc", "pin", "acc", "hiv", "mag", "nodk"}},
        {"nation", {"int", "mob", "loc", "pin", "acc", "hiv", "mag", "nodk"}},
        {"local", {"int", "mob", "nat"}},
        {"pinkod", {"int", "mob", "nat", "loc", "acc", "hiv", "mag", "nodk"}},
        {"account", {"int", "mob", "nat", "loc", "pin", "hiv", "mag", "nodk"}},
        {"official", {"int", "mob", "nat", "loc", "pin", "acc", "mag", "nodk"}},
        {"privat", {"int", "mob", "nat", "loc", "pin", "acc", "hiv", "nodk"}},
        {"all four directions", {}},
    };
    // Each case gets its own job id, so the earlier jobs in the shared store do not clash with it.
    int id = 1;
    for (const Case& c : cases) {
        batchtest::JobSetup s;
        s.id = id++;
        for (const Kind& k : calls)
            s.units.push_back(k.name);
        const std::string off = c.off;
        s.inter = off != "inter" && off != "all four directions";
        s.mobil = off != "mobil" && off != "all four directions";
        s.nation = off != "nation" && off != "all four directions";
        s.local = off != "local" && off != "all four directions";
        s.pinkod = off != "pinkod";
        s.account = off != "account";
        s.official = off != "official";
        s.privat = off != "privat";
        std::vector<std::string> kept;
        for (const std::string& row : collected(job(s)))
            kept.push_back(row.substr(0, row.find(' ')));
        EXPECT_EQ(kept, c.kept) << c.off << " off";
    }
}

// In a cost-centre job (type 1) an empty unit matches the call with an empty extclass, giving 2
// rows. In an extension job (type 0) the empty unit matches nothing, and only 202 is left.
TEST_F(CollectionTest, AnEmptyUnitStandsForCallsWithoutACostCentreOnlyInCostCentreJobs)
{
    batchtest::CallSpec c;
    c.extclass = "";
    c.ext = "";
    kit.addCall(c);
    c.extclass = "K1";
    c.ext = "202";
    kit.addCall(c);
    c.extclass = "K2";
    c.ext = "203";
    kit.addCall(c);
    batchtest::JobSetup s;
    s.type = 1;
    s.units = {"K1", ""};
    EXPECT_EQ(collected(job(s)).size(), 2u);
    s.id = 2;
    s.type = 0;
    s.units = {"202", ""};
    EXPECT_EQ(collected(job(s)), (std::vector<std::string>{"202 2024-03-05 36000 10.00 II"}));
}

// From the checked values: below the start range of 200 there is no discount, and reaching it
// gives 10. Every full 20 above 200 adds 5, so 240 gets 20, 259.99 still gets 20 and 260 gets 25.
// A next range of 0 leaves only the start discount.
TEST(TrunkDiscount, Ranges)
{
    EXPECT_EQ(trunkDiscount(240, 200, 10, 20, 5), 20);
    EXPECT_EQ(trunkDiscount(180, 200, 10, 20, 5), 0);
    EXPECT_EQ(trunkDiscount(240, 200, 10, 0, 5), 10);
    EXPECT_EQ(trunkDiscount(259.99, 200, 10, 20, 5), 20);
    EXPECT_EQ(trunkDiscount(260, 200, 10, 20, 5), 25);
}

TEST_F(CollectionTest, DiscountsScaleTheCallsOfTheRangesPortsAndMarksComeFromTheDirectory)
{
    kit.exec(kit.site, R"(INSERT INTO "Discnt.dbf" (Name, Kod, StartRng, StartDisc, NextRng, NextDisc)
                          VALUES ('Kedvezmény', 'D1', 200, 10, 20, 5))");
    // Two versions of port 0101 with the same code; the calls fall between the two Valid dates.
    kit.exec(kit.site, R"(INSERT INTO "pabx4.dbf" (Port, KodTbl, Valid) VALUES ('0101', 'D1', '2024-01-31'),
                                                                          ('0101', 'D1', '3000-01-01'))");
    // Turnover 240 of domestic calls on port 0101 (the international one does not count to it).
    for (auto [called, dk, nval, co] : {std::tuple{"0612345678", "H1", 100.0, "0101"},
                                        {"0620111", "M1", 140.0, "0101"},
                                        {"00491234", "N1", 120.0, "0101"},
                                        {"0612999", "H1", 50.0, "0102"}}) {
        batchtest::CallSpec c;
        c.called = called;
        c.dk = dk;
        c.nval = nval;
        c.co = co;
        kit.addCall(c);
    }
    // TIP 1 sets the marks HH and TIP 0 sets MM. 0612345678 matches both 0612345 and 061234, and
    // the shorter prefix 061234 makes it MM. 0620111 matches no row, so it stays II.
    kit.exec(kit.site,
             R"(INSERT INTO "UGYFEL.DBF" (TELSZAM, NEV, TIP) VALUES ('0612345', 'Hivatal', 1), ('061234', 'Otthon', 0),
                                                                              ('0620%', 'Minta', 1), ('0612999', 'Partner', 1))");
    batchtest::JobSetup s;
    s.units = {"201"};
    const auto rows = collected(job(s));
    // Factor (240 - 20) / 240 on every call of the port; the shorter private prefix wins; "%" is
    // no wildcard.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"201 2024-03-05 36000 91.67 MM", "201 2024-03-05 36000 128.33 II",
                                        "201 2024-03-05 36000 110.00 II", "201 2024-03-05 36000 50.00 HH"}));
}

TEST_F(CollectionTest, AJobOfNoSiteReadsTheSharedFolderAndASiteFolderOutsideIsRefused)
{
    // The three table checks run on the shared folder, which is where a job of no site reads its
    // tables.
    for (auto check : {CHKDB_DISCNT, CHKDB_PABX, CHKDB_UGYFEL})
        check(kit.shared.c_str());
    batchtest::JobSetup s;
    // A system name that the site table does not hold, so the job belongs to no site.
    s.system = "Nincs ilyen";
    s.units = {"201"};
    BatchJob j = job(s);
    collection.CollectCalls(j);
    EXPECT_EQ(j.siteFolder, kit.shared);

    // A folder name that leads out, or a path that stays inside, is no site folder.
    std::filesystem::create_directories(kit.shared + "a/b");
    s.system = "Központ";
    for (const char* dir : {"../kint", "a/b"}) {
        SCOPED_TRACE(dir);
        // Dir is set on every row of sys.dbf. "../kint" leads out of the shared folder, and "a/b"
        // is an existing nested path inside it; each must make the collection throw and log the
        // failed opening.
        kit.exec(kit.shared, R"(UPDATE "sys.dbf" SET Dir = :dir)", {{"dir", dir}});
        // A new id for each folder, so every attempt reads a fresh job.
        ++s.id;
        BatchJob outside = job(s);
        EXPECT_THROW(collection.CollectCalls(outside), std::runtime_error);
        EXPECT_NE(kit.logTexts().back().find("Gyujtes: Központ megnyitás"), std::string::npos);
    }
}

}  // namespace
