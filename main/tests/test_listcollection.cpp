// The listing period collection: period and window edges, order, directions, profiles, band
// discounts, the official and private marks from the register, a cancelled collection and one
// that meets a full disk.
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/periodcollection.h"
#include "main/tests/liststesting.h"
#include "platform/fs/diskfull.h"
#include "testsupport/smalldisk.h"
#include "testsupport/tablerows.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using klv::lists::CollectionRequest;
using klv::lists::PeriodCollector;
using liststest::Call;
using liststest::hms;

class Collection : public liststest::ListSite {
protected:
    CollectionRequest request(DateTime start, DateTime end, int windowStart = 0, int windowEnd = hms(23, 59))
    {
        CollectionRequest r;
        r.siteFolder = site;
        r.sharedFolder = shared;
        r.profileName = "Default";
        r.start = start;
        r.end = end;
        r.windowStart = windowStart;
        r.windowEnd = windowEnd;
        return r;
    }

    klv::lists::CollectionResult collect(const CollectionRequest& r)
    {
        PeriodCollector c(checks, r);
        return c.run();
    }

    // "date start" of the collected rows in table order.
    std::vector<std::string> rows(const char* table = "gyujto.dbf")
    {
        std::vector<std::string> out;
        klv::Database db(site);
        klv::Statement q = db.prepare("SELECT DDATE, START FROM " + klv::quoteIdent(table) + " ORDER BY rowid");
        while (q.next())
            out.push_back(q.field(0).text() + " " + q.field(1).text());
        return out;
    }
};

DateTime at(int y, int mo, int d, int h, int mi) { return DateTime{Date{y, mo, d}, Time::fromHms(h, mi, 0)}; }

TEST_F(Collection, PeriodEdgesAcrossThreeMonthTablesInDateOrder)
{
    struct Case {
        Date date;
        int start;
        bool copied;
    };
    const std::vector<Case> cases{
        {{2023, 1, 31}, hms(9, 59, 59), false},  // before the start minute
        {{2023, 1, 31}, hms(10, 0, 0), true},   {{2023, 2, 15}, hms(3, 0, 0), true},
        {{2023, 3, 1}, hms(9, 0, 0), true},     {{2023, 3, 1}, hms(9, 0, 59), true},  // the end minute is covered whole
        {{2023, 3, 1}, hms(9, 1, 0), false},    {{2023, 3, 2}, hms(0, 0, 0), false},
    };
    // Written in reverse, so that the order of the copy is the collection's own.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it)
        addCall(Call("100", it->date, it->start));
    const auto result = collect(request(at(2023, 1, 31, 10, 0), at(2023, 3, 1, 9, 0)));
    EXPECT_EQ(result.outgoingRows, 4);
    EXPECT_EQ(
        rows(),
        (std::vector<std::string>{"2023-01-31 36000", "2023-02-15 10800", "2023-03-01 32400", "2023-03-01 32459"}));
}

// A month filed out of order is copied in date and start order; calls alike in both keep the
// order they were filed in, and a start with a fraction of a second sorts by its value too.
TEST_F(Collection, AMonthOutOfOrderIsCopiedInDateAndStartOrder)
{
    const Date first{2023, 1, 5}, second{2023, 1, 6};
    struct Case {
        const char* what;
        std::vector<Call> filed;
        std::optional<double> fractionalStartOfE;
        std::vector<std::string> expected;  // EXT of the collected calls in table order
    };
    const std::vector<Case> cases{
        {"whole seconds",
         {Call("A", second, 100), Call("B", first, 200), Call("C", second, 100), Call("D", first, 50)},
         std::nullopt,
         {"D", "B", "A", "C"}},
        {"a fraction of a second",
         {Call("A", second, 100), Call("B", first, 200), Call("C", second, 100), Call("D", first, 50),
          Call("E", first, 0)},
         120.5,
         {"D", "E", "B", "A", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        klv::Database(dat).exec("DROP TABLE IF EXISTS \"TO230100.dbf\"");
        for (const Call& call : c.filed)
            addCall(call);
        if (c.fractionalStartOfE)
            klv::Database(dat).execute("UPDATE \"TO230100.dbf\" SET START = :s WHERE EXT = 'E'",
                                       {{"s", *c.fractionalStartOfE}});
        collect(request(at(2023, 1, 1, 0, 0), at(2023, 1, 31, 23, 59)));
        std::vector<std::string> exts;
        klv::Database db(site);
        klv::Statement q = db.prepare("SELECT EXT FROM \"gyujto.dbf\" ORDER BY rowid");
        while (q.next())
            exts.push_back(q.field(0).text());
        EXPECT_EQ(exts, c.expected);
    }
}

TEST_F(Collection, DailyWindowAndTheLastMinuteOfTheDay)
{
    struct Case {
        int windowStart, windowEnd, start;
        bool copied;
    };
    const std::vector<Case> cases{
        {hms(8, 0), hms(16, 0), hms(16, 0, 0), true},  {hms(8, 0), hms(16, 0), hms(16, 0, 59), true},
        {hms(8, 0), hms(16, 0), hms(16, 1, 0), false}, {hms(8, 0), hms(16, 0), hms(7, 59, 59), false},
        {0, hms(23, 59), hms(23, 59, 30), true},  // an end of 23:59 keeps the last minute's calls
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        klv::Database(dat).dropTable("TO230500.dbf");
        addCall(Call("1", {2023, 5, 10}, c.start));
        collect(request(at(2023, 5, 9, 0, 0), at(2023, 5, 11, 23, 59), c.windowStart, c.windowEnd));
        EXPECT_EQ(rows().size(), c.copied ? 1u : 0u);
    }
}

TEST_F(Collection, SameDayWithEndBeforeStartCopiesNothing)
{
    addCall(Call("1", {2023, 5, 10}, hms(9, 30)));
    collect(request(at(2023, 5, 10, 10, 0), at(2023, 5, 10, 9, 0)));
    EXPECT_TRUE(rows().empty());
}

TEST_F(Collection, IncomingOnlyKeepsTheOutgoingCallsAndTheirDiscount)
{
    addTrunk("0101", 5, "", 7);
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"DISCNT.DBF\" (Name, Kod, StartRng, StartDisc, NextRng, NextDisc) VALUES ('d', 7, "
                   "0, 10, 0, 0)");
    }
    addCall(Call("1", {2023, 5, 10}, hms(9, 0)).withCalled("06201234").withCo("0101").withValue(100));
    addCall(Call("1", {2023, 5, 10}, hms(9, 0)).withCalled("3333"), true);
    CollectionRequest out = request(at(2023, 5, 1, 0, 0), at(2023, 5, 31, 23, 59));
    out.discounts = true;
    collect(out);
    EXPECT_EQ(one(site, "SELECT N_VAL FROM \"gyujto.dbf\""), "90");

    CollectionRequest in = request(at(2023, 6, 1, 0, 0), at(2023, 6, 30, 23, 59));
    in.outgoing = false;
    in.incoming = true;
    in.discounts = true;
    const auto result = collect(in);
    EXPECT_EQ(one(site, "SELECT N_VAL FROM \"gyujto.dbf\""), "90") << "the discount is not applied twice";
    EXPECT_DOUBLE_EQ(result.netTotal, 90);
    klv::Database db(site);
    const auto info = klv::lists::readListInfo(db, "gyujto.db");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ki.date, (Date{2023, 5, 1})) << "the outgoing calls are still those of May";
    EXPECT_EQ(info->vi.date, (Date{2023, 5, 31}));
    EXPECT_DOUBLE_EQ(info->ne, 90);
    EXPECT_EQ(info->rs, 1) << "the row count stays that of the outgoing collection";
    EXPECT_TRUE(rows("gyujti.dbf").empty()) << "the June incoming table has no call";
}

TEST_F(Collection, InformationRowsAndProfiles)
{
    addCall(Call("1", {2023, 5, 10}, hms(9, 0)).withValue(12.5));
    addCall(Call("2", {2023, 5, 11}, hms(9, 0)).withValue(2.5));
    addCall(Call("2", {2023, 5, 11}, hms(9, 0)), true);
    CollectionRequest r = request(at(2023, 5, 1, 8, 0), at(2023, 5, 31, 17, 30), hms(7, 0), hms(18, 0));
    r.incoming = true;
    r.profileName = "Monthly";
    const auto result = collect(r);
    EXPECT_EQ(result.profileId, 1) << "one above the highest id, the Default profile's 0";
    EXPECT_EQ(result.outgoingRows, 2);
    EXPECT_EQ(result.incomingRows, 1);

    klv::Database db(site);
    const auto out = klv::lists::readListInfo(db, "gyujto.db");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->ki, at(2023, 5, 1, 8, 0));
    EXPECT_EQ(out->vi, at(2023, 5, 31, 17, 30));
    EXPECT_EQ(out->nki, Time::fromHms(7, 0, 0));
    EXPECT_EQ(out->nvi, Time::fromHms(18, 0, 0));
    EXPECT_EQ(out->rs, 2);
    EXPECT_DOUBLE_EQ(out->ne, 15);
    EXPECT_EQ(out->profId, 1);
    const auto in = klv::lists::readListInfo(db, "gyujti.db");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->rs, 1);
    EXPECT_DOUBLE_EQ(in->ne, 0);

    klv::Database sh(shared);
    const auto p = klv::lists::findProfile(sh, "Monthly");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nKezd, hms(7, 0));
    EXPECT_EQ(p->nBef, hms(18, 0));
    EXPECT_TRUE(p->kimeno);
    EXPECT_TRUE(p->bejovo);
    EXPECT_TRUE(p->hiv && p->mag && p->ism && p->pin && p->tema && p->allo);
    const auto view = klv::lists::readColumnView(sh, 1);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->position[16], 16);
    EXPECT_TRUE(view->visible[3]);
}

TEST_F(Collection, ANewProfileOnAnEmptyFilterTableGetsOne)
{
    klv::Database(shared).exec("DELETE FROM \"filter.db\"");
    addCall(Call("1", {2023, 5, 10}, hms(9, 0)));
    CollectionRequest r = request(at(2023, 5, 1, 0, 0), at(2023, 5, 31, 23, 59));
    r.profileName = "First";
    EXPECT_EQ(collect(r).profileId, 1);
}

TEST_F(Collection, BandDiscounts)
{
    struct Case {
        double turnover, startRng, startDisc, nextRng, nextDisc, discount;
    };
    const std::vector<Case> cases{
        {15500, 10000, 500, 2000, 100, 700},  // 500 + 2 whole steps of 2000
        {10000, 10000, 500, 2000, 100, 0},    // up to the start: nothing
        {10001, 10000, 500, 0, 100, 500},     // no further steps
        {0, 0, 500, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(klv::lists::bandDiscount(c.turnover, c.startRng, c.startDisc, c.nextRng, c.nextDisc),
                         c.discount)
            << c.turnover;

    // Turnover counts the calls of the package's trunks except those to "00" and "17" numbers;
    // every call of those trunks is discounted.
    addTrunk("A1", 3, "", 4);
    addTrunk("B1", 6, "", 9);
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"DISCNT.DBF\" (Name, Kod, StartRng, StartDisc, NextRng, NextDisc) VALUES "
                   "('four', 4, 10000, 500, 2000, 100), ('nine', 9, 0, 50, 0, 0)");
    }
    // A rule without a name, which the table refuses now and an older site may hold.
    klv::testing::execAsOlderSite(site, "DISCNT.DBF",
                                  "INSERT INTO \"DISCNT.DBF\" (Name, Kod, StartRng, StartDisc, NextRng, NextDisc) "
                                  "VALUES (NULL, 4, 0, 9999, 0, 0)");
    const Date d{2023, 7, 3};
    addCall(Call("1", d, 1).withCalled("0612345").withCo("A1").withValue(15000));
    addCall(Call("1", d, 2).withCalled("1234").withCo("A1").withValue(500));
    addCall(Call("1", d, 3).withCalled("0036123").withCo("A1").withValue(1000));
    addCall(Call("1", d, 4).withCalled("17000").withCo("A1").withValue(100));
    addCall(Call("1", d, 5).withCalled("0036").withCo("C9").withValue(40));  // no package
    CollectionRequest r = request(at(2023, 7, 1, 0, 0), at(2023, 7, 31, 23, 59));
    r.discounts = true;
    collect(r);
    const double factor = (15500.0 - 700) / 15500;
    klv::Database db(site);
    klv::Statement q = db.prepare("SELECT N_VAL FROM \"gyujto.dbf\" ORDER BY START");
    for (double original : {15000.0, 500.0, 1000.0, 100.0}) {
        ASSERT_TRUE(q.next());
        EXPECT_NEAR(q.field(0).real(), original * factor, 1e-9);
    }
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.field(0).real(), 40) << "a trunk of no package keeps its price";
}

TEST_F(Collection, MarksFromTheRegister)
{
    addTrunk("T1", 2, "1");  // a trunk group with the area prefix "1"
    addTrunk("T2", 3, "");
    addCustomer("0630", true);  // a shorter leading part of the numbers below
    addCustomer("0630999", false);
    addCustomer("1234", false);  // prefix + local number
    const Date d{2023, 8, 1};
    struct Case {
        std::string called, co, exchangeMark, expected;
    };
    const std::vector<Case> cases{
        {"063011111", "T2", "M", "H"},                           // marked from "0630"
        {"0630999", "T2", "I", "M"},                             // the longer part wins for its own number
        {"063099912", "T2", "I", "M"}, {"234", "T1", "I", "M"},  // looked up as "1" + "234"
        {"234", "T2", "H", "M"},                                 // the same number starts with the matched part
        {"777", "T2", "H", "I"},                                 // no register row: unknown
    };
    int start = 0;
    for (const Case& c : cases)
        addCall(Call("1", d, ++start).withCalled(c.called).withCo(c.co).withOfficial(c.exchangeMark));
    CollectionRequest r = request(at(2023, 8, 1, 0, 0), at(2023, 8, 1, 23, 59));
    r.typeSearch = true;
    collect(r);
    klv::Database db(site);
    klv::Statement q = db.prepare("SELECT CALLED, OFFICIAL, OO FROM \"gyujto.dbf\" ORDER BY START");
    for (const Case& c : cases) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.field(1).text(), c.expected) << c.called << " on " << c.co;
        EXPECT_EQ(q.field(2).text(), c.expected);
    }

    // Without the type search the marks of the exchange stay, OO a copy of them.
    r.typeSearch = false;
    collect(r);
    EXPECT_EQ(one(site, "SELECT group_concat(OFFICIAL || OO, ',') FROM \"gyujto.dbf\""), "MM,II,II,II,HH,HH");
}

TEST_F(Collection, PrivateNumbersOverrideInModeTwo)
{
    addTrunk("T1", 2, "");
    addCustomer("0620", false);
    addCustomer("0630", true);
    const Date d{2023, 8, 1};
    addCall(Call("1", d, 1).withCalled("06201").withCo("T1").withOfficial("H"));
    addCall(Call("1", d, 2).withCalled("06202").withCo("T1").withOfficial("I"));
    addCall(Call("1", d, 3).withCalled("06301").withCo("T1").withOfficial("H"));
    CollectionRequest r = request(at(2023, 8, 1, 0, 0), at(2023, 8, 1, 23, 59));
    r.typeSearch = true;
    r.callTypeMode = 2;
    collect(r);
    EXPECT_EQ(one(site, "SELECT group_concat(OFFICIAL, ',') FROM \"gyujto.dbf\""), "M,M,H")
        << "official calls to a private number turn private; an official number keeps its mark";
}

// Cancels at a chosen point of what the collection reports.
class CancelAt : public klv::lists::CollectionProgress {
public:
    enum class Point { AfterTheFirstOutgoingMonth, AfterTheFirstIncomingMonth, AtTheFirstNumberSearched };
    explicit CancelAt(Point point) : point_(point) {}
    void counted(int64_t outgoing, int64_t incoming) override
    {
        if ((point_ == Point::AfterTheFirstOutgoingMonth && outgoing > 0)
            || (point_ == Point::AfterTheFirstIncomingMonth && incoming > 0))
            hit_ = true;
    }
    void status(Status status, const std::string&) override
    {
        if (point_ == Point::AtTheFirstNumberSearched && status == Status::Searching)
            hit_ = true;
    }
    bool cancelled() override { return hit_; }

private:
    Point point_;
    bool hit_ = false;
};

// A collection stopped anywhere, by a cancel or an error, leaves the collection before it whole:
// both directions' calls, marks and prices, and information rows that say the period they hold.
TEST_F(Collection, AStoppedCollectionLeavesThePreviousOneWhole)
{
    addTrunk("T1", 2, "");
    addCustomer("0620", true);
    for (int m = 1; m <= 3; ++m) {
        addCall(Call("1", {2023, m, 10}, hms(9, 0)).withCalled("06201").withCo("T1").withValue(m * 10));
        addCall(Call("1", {2023, m, 10}, hms(9, 0)).withCalled("3333").withValue(1), true);
    }
    CollectionRequest previous = request(at(2023, 1, 1, 0, 0), at(2023, 1, 31, 23, 59));
    previous.incoming = true;
    collect(previous);
    // Everything of a site's collection that lists, reports and statistics read.
    const auto state = [&] {
        return one(site, "SELECT group_concat(DDATE || ' ' || OFFICIAL || ' ' || N_VAL, ', ') FROM \"gyujto.dbf\"")
            + " | " + one(site, "SELECT group_concat(DDATE, ', ') FROM \"gyujti.dbf\"") + " | "
            + one(site, "SELECT KI || ' ' || VI || ' ' || RS || ' ' || NE FROM \"gyujto.db\"") + " | "
            + one(site, "SELECT KI || ' ' || VI || ' ' || RS FROM \"gyujti.db\"");
    };
    const std::string before = state();
    EXPECT_EQ(before,
              "2023-01-10 I 10 | 2023-01-10 | 2023-01-01 00:00:00 2023-01-31 23:59:00 1 10 | 2023-01-01 00:00:00 "
              "2023-01-31 23:59:00 1");

    CollectionRequest r = request(at(2023, 1, 1, 0, 0), at(2023, 3, 31, 23, 59));
    r.incoming = true;
    r.typeSearch = true;
    using Point = CancelAt::Point;
    for (const Point point :
         {Point::AfterTheFirstOutgoingMonth, Point::AfterTheFirstIncomingMonth, Point::AtTheFirstNumberSearched}) {
        SCOPED_TRACE(static_cast<int>(point));
        CancelAt progress(point);
        PeriodCollector c(checks, r, &progress);
        const auto result = c.run();
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(state(), before);
    }

    // A month table that cannot be read fails the collection after the months before it.
    klv::Database(dat).exec("DROP TABLE \"TI230300.dbf\"; CREATE TABLE \"TI230300.dbf\" (EXT CHAR(12))");
    EXPECT_THROW(collect(r), klv::DbError);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(klv::Database(site).listTables("klv_*").empty()) << "no work table is left behind";

    // Run to its end, the collection takes the place of the previous one as a whole.
    klv::Database(dat).dropTable("TI230300.dbf");
    collect(r);
    EXPECT_EQ(state(),
              "2023-01-10 H 10, 2023-02-10 H 20, 2023-03-10 H 30 | 2023-01-10, 2023-02-10 | 2023-01-01 00:00:00 "
              "2023-03-31 23:59:00 3 60 | 2023-01-01 00:00:00 2023-03-31 23:59:00 2");
}

// Calls filed into the table of another month come after that month's calls; the collection
// still holds every call in date and start order.
TEST_F(Collection, ACallFiledIntoAnotherMonthsTableIsCopiedInOrder)
{
    addCall(Call("A", {2023, 1, 10}, 5));
    addCall(Call("B", {2023, 2, 20}, 5));
    {
        klv::Database db(dat);
        liststest::insertCall(db, "TO230100.dbf", Call("C", {2023, 2, 25}, 7));
        liststest::insertCall(db, "TO230200.dbf", Call("D", {2023, 2, 1}, 9));
    }
    const auto result = collect(request(at(2023, 1, 1, 0, 0), at(2023, 2, 28, 23, 59)));
    EXPECT_EQ(one(site, "SELECT group_concat(EXT, '') FROM \"gyujto.dbf\""), "ADBC");
    EXPECT_EQ(result.outgoingRows, 4);
}

}  // namespace

namespace {

// Another program takes what is left of the disk once the collection has reached a given point.
class FillingDisk : public klv::lists::CollectionProgress {
public:
    FillingDisk(std::string filler, int atPercent) : filler_(std::move(filler)), at_(atPercent) {}
    void progress(int percent) override
    {
        if (percent < at_ || filled_)
            return;
        filled_ = true;
        std::FILE* f = std::fopen(filler_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(64 * 1024, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {}
        std::fclose(f);
    }

private:
    std::string filler_;
    int at_;
    bool filled_ = false;
};

// The site folder on a disk that fills up while the period is collected, early (before the calls
// are copied) or late (once they are, as they are marked and take the place of the previous
// collection): the failure says so in the program's words, the previous collection stays, and the
// half-made one gives all its room back to the disk, none of it left as free pages in the site's
// store, so that the imports that come before the next collection still find room.
TEST_F(Collection, AFullDiskLeavesThePreviousCollectionAndGivesItsRoomBack)
{
    addCall(Call("1", {2023, 1, 10}, hms(9, 0)).withValue(10));
    collect(request(at(2023, 1, 1, 0, 0), at(2023, 1, 31, 23, 59)));
    {
        klv::Database db(dat);
        CHKDB_MUNKA(dat.c_str(), "TO230200.dbf", false);
        klv::Transaction tx(db);
        for (int i = 0; i < 40000; ++i)
            liststest::insertCall(db, "TO230200.dbf",
                                  Call(std::to_string(100 + i % 50), {2023, 2, 1 + i % 28}, i % 86400)
                                      .withCalled("0612345" + std::to_string(i))
                                      .withValue(i % 97));
        tx.commit();
    }
    const std::string before = one(site, "SELECT group_concat(DDATE || ' ' || N_VAL) FROM \"gyujto.dbf\"") + " | "
        + one(site, "SELECT KI || ' ' || VI || ' ' || RS || ' ' || NE FROM \"gyujto.db\"");
    klv::testing::SmallDisk disk(site, "64m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();

    struct Case {
        const char* when;
        int fillAtPercent;
    } cases[] = {{"before the copy", 0}, {"after the copy", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const uint64_t freeBefore = disk.freeBytes();
        const uint64_t storeBefore = std::filesystem::file_size(site + "kalvora.sqlite");
        CollectionRequest r = request(at(2023, 1, 1, 0, 0), at(2023, 2, 28, 23, 59));
        r.typeSearch = true;  // the calls are marked from the register once copied
        FillingDisk filling(site + "filler", c.fillAtPercent);
        {
            // The desktop program keeps the site's store open meanwhile.
            klv::Database open(site);
            try {
                PeriodCollector(checks, r, &filling).run();
                FAIL() << "the collection did not meet the full disk";
            } catch (const klv::DbError& e) {
                EXPECT_TRUE(e.isDiskFull());
                EXPECT_EQ(std::string(e.what()), klv::kDiskFullText);
            }
            std::filesystem::remove(site + "filler");
            EXPECT_EQ(one(site, "SELECT group_concat(DDATE || ' ' || N_VAL) FROM \"gyujto.dbf\"") + " | "
                          + one(site, "SELECT KI || ' ' || VI || ' ' || RS || ' ' || NE FROM \"gyujto.db\""),
                      before);
            EXPECT_LE(std::filesystem::file_size(site + "kalvora.sqlite"), storeBefore + 64 * 1024)
                << "no free pages are left in the store";
            EXPECT_GE(disk.freeBytes() + 64 * 1024, freeBefore) << "the room of the half-made collection is given back";
            for (const auto& f : std::filesystem::directory_iterator(site))
                EXPECT_FALSE(f.path().filename().string().starts_with(".klvstaging")) << f.path();
            EXPECT_TRUE(klv::Database(site).listTables("klv_*").empty());
        }
        addCall(Call("2", {2023, 3, 1}, hms(8, 0)));  // an import in the meantime
    }
    EXPECT_EQ(collect(request(at(2023, 1, 1, 0, 0), at(2023, 2, 28, 23, 59))).outgoingRows, 40001);
}

}  // namespace
