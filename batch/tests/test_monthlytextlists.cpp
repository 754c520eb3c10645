// The monthly text listing of the previous month's calls: the month's tables merged, a block per
// extension with charged calls, totals by direction, the grand totals.
#include "batch/core/monthlytextlists.h"
#include "batch/core/textlistschedule.h"
#include "batch/tests/batchtestkit.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using klv::Date;
using namespace klv::batch;

// The hours are not wrapped at 24 and keep at least two digits. 3725 s is 1 h, 2 min and 5 s,
// which gives "01:02:05", while 123 hours print with three digits.
TEST(MonthlyTextLists, Durations)
{
    EXPECT_EQ(SecondsToHHMMSS(3725), "01:02:05");
    EXPECT_EQ(SecondsToHHMMSS(0), "00:00:00");
    EXPECT_EQ(SecondsToHHMMSS(123 * 3600 + 4 * 60 + 5), "123:04:05");
}

// Each case gives planTextLists today's date, the day of the month set for the list, the month
// already dealt with and whether a list for a missed day exists. It checks the day to write, the
// missed days reported and the month recorded afterwards. A set day past the month's end falls on
// its last day, so day 31 or 29 in February 2027 gives 2027-02-28.
TEST(TextListSchedule, WrittenOnItsDayOrTheMonthsLastAndAMissedDayReportedOnce)
{
    // Months become one running count, so neighbouring months differ by one: month(2026, 12) is
    // 24324 and month(2027, 1) is 24325.
    const auto month = [](int y, int m) { return y * 12 + m; };
    struct Case {
        const char* what;
        Date today;
        int daySet;
        std::optional<int> dealtWith;
        bool written;  // the missed lists are there after all
        std::string write;
        std::vector<std::string> missed;
        std::optional<int> dealtAfter;
    };
    // In the last case the month dealt with is June 2025, yet only the twelve dates 2026-01-15 to
    // 2026-12-15 are expected as missed, so July to December 2025 are not reported.
    const Case cases[] = {
        {"day 31 in February", {2027, 2, 28}, 31, month(2027, 1), false, "2027-02-28", {}, month(2027, 2)},
        {"day 31, February not over", {2027, 2, 27}, 31, month(2027, 1), false, "", {}, std::nullopt},
        {"day 30 in a leap February", {2028, 2, 29}, 30, month(2028, 1), false, "2028-02-29", {}, month(2028, 2)},
        {"day 29 in a common February", {2027, 2, 28}, 29, month(2027, 1), false, "2027-02-28", {}, month(2027, 2)},
        {"its day, already written", {2027, 1, 5}, 5, month(2027, 1), false, "", {}, std::nullopt},
        {"its day passed while not running",
         {2027, 1, 7},
         5,
         month(2026, 12),
         false,
         "",
         {"2027-01-05"},
         month(2027, 1)},
        {"... written by another run after all", {2027, 1, 7}, 5, month(2026, 12), true, "", {}, month(2027, 1)},
        {"nothing known yet", {2027, 1, 10}, 5, std::nullopt, false, "", {"2027-01-05"}, month(2027, 1)},
        {"February's last day missed, March's day to come",
         {2027, 3, 2},
         31,
         month(2027, 1),
         false,
         "",
         {"2027-02-28"},
         month(2027, 2)},
        {"a year and more without a run",
         {2027, 1, 15},
         15,
         month(2025, 6),
         false,
         "2027-01-15",
         {"2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15", "2026-05-15", "2026-06-15", "2026-07-15",
          "2026-08-15", "2026-09-15", "2026-10-15", "2026-11-15", "2026-12-15"},
         month(2027, 1)},
    };
    // The predicate answers whether a list for the given date is already there; here it returns
    // the case's flag for any date.
    for (const Case& c : cases) {
        const TextListPlan plan =
            planTextLists(c.today, c.daySet, c.dealtWith, [&c](const Date&) { return c.written; });
        // An absent write is compared as an empty string, so "" in a case means nothing is written
        // today.
        EXPECT_EQ(plan.write ? plan.write->toIso() : "", c.write) << c.what;
        std::vector<std::string> missed;
        for (const Date& d : plan.missed)
            missed.push_back(d.toIso());
        EXPECT_EQ(missed, c.missed) << c.what;
        // The cases expect no value where nothing is written or reported, and a month where
        // something was.
        EXPECT_EQ(plan.dealtWith, c.dealtAfter) << c.what;
    }
    // The listed month is the one before the run date, given as its first day: a run on 2027-01-31
    // lists December 2026.
    EXPECT_EQ(listedMonthOf({2027, 1, 31}), (Date{2026, 12, 1}));
}

// The kit is declared first, so the log and the lists are built after it and can use its folders;
// the view records the status lines the lists send.
class TextListTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    BatchLog log{kit.bin};
    batchtest::RecordingView view;
    MonthlyTextLists lists{kit.shared, log, view};

    // The call tables live in shared + "DAT", so that folder must exist before any test adds one.
    TextListTest() { std::filesystem::create_directories(kit.shared + "DAT"); }

    // Inserts one call row into a month table, calling CHKDB_MUNKA first so the table exists.
    // Start is seconds after midnight, dur is seconds, nval is the charge, dk the direction code,
    // and trf is what the listing shows under Átadás.
    void call(const std::string& table, const std::string& ext, Date d, int start, int dur, const std::string& called,
              const std::string& area, double nval, const std::string& dk, const std::string& trf = "")
    {
        CHKDB_MUNKA(kit.shared.c_str(), ("DAT/" + table).c_str(), false);
        kit.exec(kit.shared + "DAT/",
                 "INSERT INTO " + klv::quoteIdent(table)
                     + " (EXT, DDATE, START, DUR, CALLED, AREA, N_VAL, DK, TRF) VALUES (:e, :d, :s, :dur, :c, :a, :n, "
                       ":dk, :t)",
                 {{"e", ext},
                  {"d", d},
                  {"s", start},
                  {"dur", dur},
                  {"c", called},
                  {"a", area},
                  {"n", nval},
                  {"dk", dk},
                  {"t", trf}});
    }
};

// Only the TO tables of the listed month count. TO2312AB has letters where the two digits go,
// TI231200 has another prefix and TO240100 belongs to January; the result comes in name order.
TEST_F(TextListTest, OnlyTheMonthsOutgoingTablesAreMerged)
{
    for (const char* t : {"TO231200.dbf", "TO231201.dbf", "TO2312AB.dbf", "TI231200.dbf", "TO240100.dbf"})
        CHKDB_MUNKA(kit.shared.c_str(), (std::string("DAT/") + t).c_str(), false);
    EXPECT_EQ(FindMonthTables(kit.shared, Date{2023, 12, 1}),
              (std::vector<std::string>{"TO231200.dbf", "TO231201.dbf"}));
    // A month with no table gives an empty list rather than an error.
    EXPECT_TRUE(FindMonthTables(kit.shared, Date{2023, 11, 1}).empty());
}

TEST_F(TextListTest, TheListingOfDecemberWrittenOnTheFifthOfJanuary)
{
    CHKDB_MELLEK(kit.shared.c_str());
    // This row gives extension 201 the name Portás printed in its block's header.
    kit.exec(kit.shared, R"(INSERT INTO "mellek.dbf" (Mellek, Nev, Valid) VALUES ('201', 'Portás', '3000-01-01'))");
    // The start 08:05:30 prints as "08:05", without seconds, and 3725 s prints as 01:02:05.
    call("TO231200.dbf", "201", {2023, 12, 4}, 8 * 3600 + 5 * 60 + 30, 3725, "0612345678", "Budapest", 12.5, "H1");
    // The trf value 205 appears right-aligned under Átadás, and B2 is counted under Belföld.
    call("TO231200.dbf", "201", {2023, 12, 5}, 36000, 65, "0301234567", "Vác", 100, "B2", "205");
    // A call with no charge is neither listed nor counted, so Helyi stays at one call.
    call("TO231200.dbf", "201", {2023, 12, 6}, 36000, 10, "0612000000", "Budapest", 0, "H1");
    // Extension 202 has only an uncharged call, so it gets no block at all.
    call("TO231200.dbf", "202", {2023, 12, 6}, 36000, 10, "0612000000", "Budapest", 0, "H1");
    // The same call in a second table of the month counts once.
    call("TO231201.dbf", "201", {2023, 12, 4}, 8 * 3600 + 5 * 60 + 30, 3725, "0612345678", "Budapest", 12.5, "H1");
    // Extension 9 has no mellek row, so its name prints as "9". The start 82800 is 23:00, the
    // 400000 s print as 111:06:40, and N1 counts under Külföld.
    call("TO231201.dbf", "9", {2023, 12, 31}, 82800, 400000, "00441234", "London", 1000, "N1");

    const std::string prefix = kit.temp.sub("lists") + "honap_";
    // The listed month is December 2023, but the file is named after the run date.
    const std::string path = lists.run(prefix, Date{2023, 12, 1}, Date{2024, 1, 5});
    EXPECT_EQ(path, prefix + "2024-01-05.txt");

    const std::string rule1 = "|||||T|||||T||||||T||||||T||||||||||||||||T||||||||||||||||T||||||||T|||||||||||\r\n";
    const std::string rule2 = "|||||+|||||+||||||+||||||+||||||||||||||||+||||||||||||||||+||||||||+|||||||||||\r\n";
    const std::string titles = "Dátum- Idö -Mellék-Átadás-Hívott          -Megnevezés      -Hossz   -    Költség\r\n";
    const std::string dashes = std::string(80, '-') + "\r\n";
    // Every line ends in CRLF, and each block ends with three empty lines after its total. The
    // grand totals add up the blocks: 3725 + 65 + 400000 s = 403790 s, which is 112:09:50, and
    // 12.50 + 100 + 1000 = 1112.50. Mobil is printed with zeros even though no mobile call exists.
    const std::string expected = "Mellék:   201 Név:Portás\r\n" + rule1 + titles + rule2
        + "12.04-08:05-   201-      -0612345678      -Budapest        -01:02:05-      12.50\r\n"
          "12.05-10:00-   201-   205-0301234567      -Vác             -00:01:05-     100.00\r\n"
        + rule2
        + "Helyi:                                          1          -01:02:05-      12.50\r\n"
          "Mobil:                                          0          -00:00:00-       0.00\r\n"
          "Belföld:                                        1          -00:01:05-     100.00\r\n"
          "Külföld:                                        0          -00:00:00-       0.00\r\n"
        + dashes + "Összesen:                                       2          -01:03:10-     112.50\r\n\r\n\r\n\r\n"
        + "Mellék:     9 Név:9\r\n" + rule1 + titles + rule2
        + "12.31-23:00-     9-      -00441234        -London          -111:06:40-    1000.00\r\n" + rule2
        + "Helyi:                                          0          -00:00:00-       0.00\r\n"
          "Mobil:                                          0          -00:00:00-       0.00\r\n"
          "Belföld:                                        0          -00:00:00-       0.00\r\n"
          "Külföld:                                        1          -111:06:40-    1000.00\r\n"
        + dashes + "Összesen:                                       1          -111:06:40-    1000.00\r\n\r\n\r\n\r\n"
        + "Mindösszesen:\r\n"
          "Helyi:                                          1          -01:02:05-      12.50\r\n"
          "Mobil:                                          0          -00:00:00-       0.00\r\n"
          "Belföld:                                        1          -00:01:05-     100.00\r\n"
          "Külföld:                                        1          -111:06:40-    1000.00\r\n"
        + dashes + "Összesen:                                       3          -112:09:50-    1112.50\r\n\r\n\r\n\r\n";
    EXPECT_EQ(batchtest::readFile(path), expected);
    // The view must have been told the listing status while the file was written.
    EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "status: Státusz: Listázás"), view.calls.end());
}

TEST_F(TextListTest, AMonthWithoutACallTableIsListedAsAMonthWithoutCalls)
{
    // In every pass the whole file is just the grand totals at zero, with no block for any
    // extension.
    const std::string zeros = "Helyi:                                          0          -00:00:00-       0.00\r\n"
                              "Mobil:                                          0          -00:00:00-       0.00\r\n"
                              "Belföld:                                        0          -00:00:00-       0.00\r\n"
                              "Külföld:                                        0          -00:00:00-       0.00\r\n"
        + std::string(80, '-') + "\r\n"
        + "Összesen:                                       0          -00:00:00-       0.00\r\n\r\n\r\n\r\n";
    const std::string prefix = kit.temp.sub("lists") + "honap_";
    const std::string noTable = "(a(z) 2023.12 hónapnak nincs hívástáblája: minden összeg nulla)";
    // No call table at all, then only another month's, then December's without a charged call.
    for (const char* month : {"", "TO231100.dbf", "TO231200.dbf"}) {
        SCOPED_TRACE(month);
        if (*month)
            call(month, "201", {2023, 12, 4}, 36000, 60, "0612345678", "Budapest", 0, "H1");
        // Each pass writes the file of the same run date again, and readFile shows it is replaced,
        // not appended to.
        ASSERT_EQ(lists.run(prefix, Date{2023, 12, 1}, Date{2024, 1, 5}), prefix + "2024-01-05.txt");
        EXPECT_EQ(batchtest::readFile(prefix + "2024-01-05.txt"), "Mindösszesen:\r\n" + zeros);
        const std::vector<std::string> logged = kit.logTexts();
        ASSERT_FALSE(logged.empty());
        // The log's last line names the file and adds the note that all sums are zero only when
        // December has no call table.
        EXPECT_EQ(logged.back(),
                  "Havi szöveges lista: " + prefix + "2024-01-05.txt"
                      + (std::string(month) == "TO231200.dbf" ? "" : " " + noTable));
    }
}

}  // namespace
