// The first operator's bill: its fields, the called-number classification and the import into
// the site's mobile tables, with a bill imported again and a bill over the turn of the year.

#include "main/tests/mobile/mobiletesting.h"

#include "main/core/mobile/billfields.h"
#include "main/core/mobile/tmobilimport.h"
#include "platform/text/codepage.h"
#include "testsupport/fixedclock.h"
#include "testsupport/rights.h"

#include <cmath>
#include <optional>

using namespace klv;
using namespace klv::mobile;
using mobiletest::at;
using mobiletest::tmLine;

namespace {

// Events that count the duplicate questions and answer them.
struct CountingEvents : BillImportEvents {
    // How often the import asked whether to stop after duplicates; the test over 120 duplicates
    // expects one question.
    int questions = 0;
    // What each question is answered with: false lets the import read on to the end, and true
    // makes it stop with its result marked stopped.
    bool answerStop = false;
    // Overwritten on every lineRead call, so it holds the device of the latest line reported.
    std::string lastDevice;
    bool stopAfterDuplicates() override
    {
        ++questions;
        return answerStop;
    }
    void lineRead(const std::string& device, const std::string&) override { lastDevice = device; }
};

}  // namespace

// TabField counts its columns from 0, so index 1 is the second column.
TEST(BillFields, ColumnsAmountsAndTimes)
{
    EXPECT_EQ(TabField("a\tb\tc", 1), "b");
    EXPECT_EQ(TabField("a\tb\tc", 2), "c");
    // Columns past the last tab all give the last column.
    EXPECT_EQ(TabField("a\tb\t12,5", 22), "12,5");
    // Two commas side by side give an empty field, not the next one.
    EXPECT_EQ(CommaField("x,,z", 1), "");

    // Amounts as bills write them; what does not read is no amount (never 0).
    const struct {
        const char* text;
        std::optional<double> value;
    } amounts[] = {
        {"1234,50", 1234.5},
        {"12.5", 12.5},
        {"1 234,50", 1234.5},
        {"1\u00a0234\u00a0567.5", 1234567.5},
        {"1\u202f234,5", 1234.5},
        {" -3,20 ", -3.2},
        {"0,00", 0.0},
        {"7", 7.0},
        {"0:45", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.234,50", std::nullopt},
        {"12 5", std::nullopt},
        {"1234 567", std::nullopt},
        {"12,", std::nullopt},
        {"1  234", std::nullopt},
    };
    // The amount text is streamed into a failure message, so the failing case can be seen by name.
    for (const auto& a : amounts)
        EXPECT_EQ(billAmount(a.text), a.value) << a.text;

    // Times come back as fractional day numbers, so they are compared within a small tolerance and
    // not with ==.
    auto same = [](double day, const DateTime& t) { return std::fabs(day - t.dayNumber()) < 1e-9; };
    // The T-Mobil form gives month and day but no year, so the year is passed in; the dot after
    // the day may be missing, as the next case shows.
    EXPECT_TRUE(same(ParseTMobilTime(2026, "03. 15. 08:30:05"), at(2026, 3, 15, 8, 30, 5)));
    EXPECT_TRUE(same(ParseTMobilTime(2026, "03. 15 08:30:05"), at(2026, 3, 15, 8, 30, 5)));
    // Each of these gives 0: a heading, an empty text, month 13, 29 February in 2026 (not a leap
    // year), hour 25, and a text with no time.
    for (const char* bad : {"Dátum", "", "13. 01. 10:00:00", "02. 29. 10:00:00", "03. 15. 25:00:00", "03.15"})
        EXPECT_EQ(ParseTMobilTime(2026, bad), 0) << bad;
    // 2024 is a leap year, so the same 29 February reads.
    EXPECT_GT(ParseTMobilTime(2024, "02. 29. 10:00:00"), 0);

    EXPECT_TRUE(same(ParsePannonTime("20240229235959"), at(2024, 2, 29, 23, 59, 59)));
    // The Pannon form must be exactly 14 digits as year, month, day, hour, minute and second: 30
    // February, 13 digits, a letter in place of the last digit, an empty text and month 13 all
    // give 0.
    for (const char* bad : {"20240230120000", "2024022912000", "2024022912000x", "", "20241301000000"})
        EXPECT_EQ(ParsePannonTime(bad), 0) << bad;

    // The text is taken as seconds: 125 is 2 minutes 5 seconds. A text that is no number comes
    // back unchanged.
    EXPECT_EQ(SecondsToMinSec("125"), "2:05");
    EXPECT_EQ(SecondsToMinSec("59"), "0:59");
    EXPECT_EQ(SecondsToMinSec("abc"), "abc");

    // The clock is fixed before billYear is called, so the two-digit case runs on a known day.
    klv::testing::FixedClock clock(at(2026, 12, 14, 10, 0));
    EXPECT_EQ(billYear("2025"), 2025);
    EXPECT_EQ(billYear("25"), 2025);
    // A year that is no number gives 0.
    EXPECT_EQ(billYear("két"), 0);
}

class TMobilImport : public mobiletest::MobileSite {
protected:
    // Each call gets fresh events, for tests that do not look at the questions.
    BillImportResult import(const std::string& path, const std::string& year = "2026")
    {
        CountingEvents events;
        return import(path, events, year);
    }
    // Each import opens its own Database on the site folder and runs with the import right
    // granted.
    BillImportResult import(const std::string& path, CountingEvents& events, const std::string& year = "2026")
    {
        Database db(site);
        return ImportTMobilBill(klvtest::granted<klv::rights::Imp>(), path, year, db, shared, events);
    }
};

TEST_F(TMobilImport, CalledNumbersAreClassifiedByTheDirectory)
{
    // The flag picks the type: a number added with true is filed as "H", one added with false as
    // "M", and a number missing from the directory as "I".
    addDirectory("06301234567", true);
    addDirectory("06209876543", false);
    addDirectory("004989123456", true);
    struct {
        const char* called;
        const char* type;
    } cases[] = {
        {"+36 30 123 4567", "H"},  // country code 36 in its domestic form
        {"06-20-987-6543", "M"},   // already domestic: not "0006..."
        {"49 89 123456", "H"},     // another country code gets the international prefix
        {"0049 89 123456", "H"},   // already international
        {"06 1 111 1111", "I"},    // not in the directory
        {"", "I"},
    };
    std::string bill = "Számla\r\n";
    // The seconds run 10, 11, 12 and so on, so no two lines are the same item and all six are
    // filed.
    int second = 0;
    for (const auto& c : cases)
        bill += tmLine("30 111 1111", "Hang", "05. 02. 10:00:" + std::to_string(10 + second++), c.called, "10");
    EXPECT_EQ(import(writeBill("types.txt", bill)).inserted, 6);
    const auto items = filed();
    ASSERT_EQ(items.size(), 6u);
    // Items are paired with cases by position, so this relies on filed() returning the items in
    // the order of the bill.
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].type, cases[i].type) << cases[i].called;
}

TEST_F(TMobilImport, FilesItemsSkipsOtherLinesAndRegistersDevicesOnce)
{
    // A device that is already known, with owner 100, RENDELVE 'M' and SZAMLAZANDO NULL; its row
    // must come through the import unchanged.
    Database(site).execute("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO) VALUES "
                           "('100', '30 222 2222', 'M', NULL)");
    // The title, the column header and the blank line are not item lines; with the total line
    // below they make the four skipped lines.
    std::string bill = "Elektronikus számla\r\n"
                       "Sorszám\tx\tEszköz\tx\tTípus\tDátum\r\n"
                       "\r\n";
    bill += tmLine("30 111 1111", "Hang", "05. 02. 10:00:00", "06301234567", "12,50");
    bill += tmLine("30 111 1111", "SMS", "05. 02. 11:00:00", "06301234567", "20", "SMS küldés", "1", "db");
    bill += tmLine("30 222 2222", "Hang", "05. 03. 09:15:30", "06301234567", "1 000,00");
    // Windows-1250 text in a line is decoded.
    bill += encodeWindows1250(tmLine("30 333 3333", "Adat", "05. 04. 13:00:00", "", "5", "Mobilinternet őrző"));
    bill += "Összesen\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t1037,5\r\n";

    CountingEvents events;
    const BillImportResult r = import(writeBill("may.txt", bill), events);
    EXPECT_EQ(r.inserted, 4);
    EXPECT_EQ(r.skipped, 4);
    EXPECT_TRUE(r.refused.empty());
    // The total line after the last item does not change the device reported last.
    EXPECT_EQ(events.lastDevice, "30 333 3333");

    const auto items = filed();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].device, "30 111 1111");
    EXPECT_EQ(items[0].callType, "Hang");
    EXPECT_EQ(items[0].time, at(2026, 5, 2, 10, 0));
    EXPECT_EQ(items[0].quantity, "1:05");
    EXPECT_EQ(items[0].unit, "p:mp");
    EXPECT_EQ(items[0].country, "Magyarország");
    EXPECT_EQ(items[0].period, "Csúcs");
    EXPECT_DOUBLE_EQ(items[0].net, 12.5);
    EXPECT_EQ(items[1].service, "SMS küldés");
    EXPECT_DOUBLE_EQ(items[2].net, 1000);  // "1 000,00": a thousands blank
    EXPECT_EQ(items[3].service, "Mobilinternet őrző");

    // New devices registered once, with no owner and billable; a known device is left alone.
    const std::vector<std::vector<std::string>> expected = {
        {"30 111 1111", "", "", "I"}, {"30 222 2222", "100", "M", ""}, {"30 333 3333", "", "", "I"}};
    // Each row is device, owner, RENDELVE and SZAMLAZANDO.
    EXPECT_EQ(devices(), expected);
}

TEST_F(TMobilImport, ABillImportedAgainFilesNothingAndWarnsAfterAHundredDuplicates)
{
    std::string bill;
    // Every line gets its own time: day 1 + i/24, hour i%24, minute i%60. For example, i = 30
    // gives "06. 02. 06:30:00". Hang and SMS take turns.
    for (int i = 0; i < 120; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "06. %02d. %02d:%02d:00", 1 + i / 24, i % 24, i % 60);
        bill += tmLine("30 111 1111", i % 2 ? "SMS" : "Hang", time, "0612345678", "10,5");
    }
    const std::string path = writeBill("june.txt", bill);
    EXPECT_EQ(import(path).inserted, 120);

    CountingEvents again;  // answers No: the run reads on to the end
    const BillImportResult r = import(path, again);
    EXPECT_EQ(r.inserted, 0);
    // The run goes on past the question, so all 120 lines are counted as duplicates, yet only one
    // question is asked.
    EXPECT_EQ(r.duplicates, 120);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(again.questions, 1);
    EXPECT_EQ(filed().size(), 120u);

    CountingEvents stop;
    stop.answerStop = true;
    // Answering yes stops the run at the question, which comes after the hundredth duplicate.
    const BillImportResult stopped = import(path, stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.duplicates, 100);

    // An item of the bill that differs in its call type is a new item.
    const BillImportResult more =
        import(writeBill("extra.txt", tmLine("30 111 1111", "MMS", "06. 01. 00:00:00", "0612345678", "1")));
    EXPECT_EQ(more.inserted, 1);
}

TEST_F(TMobilImport, ABillOverTheTurnOfTheYearGivesEachItemItsYear)
{
    // The year typed is 2027 and the bill runs from December into January: the December lines are
    // filed in 2026 and the January line in 2027.
    std::string bill = tmLine("30 111 1111", "Hang", "12. 30. 23:59:00", "06301234567", "1")
        + tmLine("30 111 1111", "Hang", "01. 02. 08:00:00", "06301234567", "2")
        + tmLine("30 222 2222", "Hang", "12. 31. 10:00:00", "06301234567", "3");
    EXPECT_EQ(import(writeBill("turn.txt", bill), "2027").inserted, 3);
    const auto items = filed();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].time, at(2026, 12, 30, 23, 59));
    EXPECT_EQ(items[1].time, at(2027, 1, 2, 8, 0));
    EXPECT_EQ(items[2].time, at(2026, 12, 31, 10, 0));

    // A bill of December alone is read in the year typed.
    EXPECT_EQ(
        import(writeBill("dec.txt", tmLine("30 111 1111", "Hang", "12. 01. 10:00:00", "1", "1")), "2027").inserted, 1);
    // Index 2 is the new item, so the expected order puts the three items of 30 111 1111 ahead of
    // the one item of 30 222 2222.
    EXPECT_EQ(filed()[2].time, at(2027, 12, 1, 10, 0));
}

// A bill that gives no item says why at its end, under its counts.
TEST_F(TMobilImport, AYearThatIsNoNumberOrABillWithoutItemsSaysWhyAndAMissingFileIsAnError)
{
    const std::string path = writeBill("a.txt", tmLine("30 111 1111", "Hang", "05. 02. 10:00:00", "1", "1"));
    // A year that is no number files nothing, and the reason comes after the counts in the first
    // line of the report.
    const BillImportResult r = import(path, "ezer");
    EXPECT_EQ(r.inserted, 0);
    EXPECT_TRUE(filed().empty());
    EXPECT_EQ(billImportReport(r).front(),
              "0 tétel felvéve, 0 már megvolt, 0 sor elutasítva, 0 szöveg rövidítve. "
              "Hibás évszám: \"ezer\", a tételek dátuma nem állapítható meg.");

    // The title, the blank line and the total line are all skipped, so nothing is filed and
    // nothingFiled says why.
    const BillImportResult titles = import(writeBill("titles.txt", "Számla\r\n\r\nÖsszesen\t0\r\n"));
    EXPECT_EQ(titles.skipped, 3);
    EXPECT_EQ(titles.nothingFiled, "A számlában nincs tételsor.");
    // Items there already are no reason to tell.
    EXPECT_EQ(import(path).inserted, 1);
    EXPECT_EQ(import(path).nothingFiled, "");

    // A missing file throws instead of returning a result.
    EXPECT_THROW(import(bills + "missing.txt"), std::exception);
}

// Damaged lines of a bill are refused and named with their line number; an amount with a
// thousands blank is read; a text too long for its column is filed cut, with a mark, and counted.
TEST_F(TMobilImport, DamagedLinesAreRefusedWithTheirLineAndNothingIsFiledWithAMadeUpCharge)
{
    // 80 characters, longer than the 50-wide SZOLGALTAT column, so this line is filed cut.
    const std::string service80(80, 's');
    // Replaces the last two characters, the line end, with `end`. "\t8\r\n" adds a 24th field,
    // while "\t\t \r\n" adds only empty or blank ones.
    const auto withEnd = [](std::string line, const std::string& end) { return line.replace(line.size() - 2, 2, end); };
    const struct {
        std::string line;
        const char* refusedFor;  // nullptr: filed
    } lines[] = {
        {"Számla\r\n", nullptr},                                                     // no item
        {tmLine("30 111 1111", "Hang", "05. 02. 10:00:00", "1", "12,50"), nullptr},  // line 2
        {"1\tx\t30 111 1111\tx\tHang\t05. 02. 10:00:01\t\t1:00\r\n", "hiányos sor: 8 mező a 23 helyett"},
        {tmLine("30 111 1111", "Hang", "05. 02. 10:00:02", "1", "abc"), "a nettó díj nem olvasható: \"abc\""},
        {tmLine("30 111 1111", "Hang", "05. 02. 10:00:03", "1", "0:45"), "a nettó díj nem olvasható: \"0:45\""},
        {tmLine("30 111 1111", "Hang", "05. 02. 10:00:04", "1", ""), "nincs nettó díj"},
        {tmLine("30 111 1111", "Hang", "05. 02. 10:00:05", "1", "1 234,50"), nullptr},
        {tmLine("30 555 0101 EXTRA LONG DEVICE", "Hang", "05. 02. 10:00:06", "1", "5"),
         "az eszközszám hosszabb 25 karakternél: 30 555 0101 EXTRA LONG DEVICE"},
        {tmLine("30 111 1111", "Hang", "05. 02. 10:00:07", "1", "7", service80), nullptr},
        {withEnd(tmLine("30 111 1111", "Hang", "05. 02. 10:00:08", "1", "8"), "\t8\r\n"),
         "több mező (24), mint a számla formátumában (23)"},
        {withEnd(tmLine("30 111 1111", "Hang", "05. 02. 10:00:09", "1", "3,00"), "\t\t \r\n"),
         nullptr},  // empty columns after the last
        // The last line cut short, without its line end.
        {"1\tx\t30 111 1111\tx\tHang\t05. 02. 10:00:10\t\t2:0", "hiányos sor: 8 mező a 23 helyett"},
    };
    std::string bill;
    std::vector<RefusedLine> expected;
    for (size_t i = 0; i < std::size(lines); ++i) {
        bill += lines[i].line;
        if (lines[i].refusedFor)
            expected.push_back({static_cast<int>(i) + 1, lines[i].refusedFor});
    }
    const BillImportResult r = import(writeBill("damaged.txt", bill));
    EXPECT_EQ(r.inserted, 4);
    EXPECT_EQ(r.skipped, 1);
    ASSERT_EQ(r.refused.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.refused[i].line, expected[i].line);
        EXPECT_EQ(r.refused[i].reason, expected[i].reason);
    }
    ASSERT_EQ(r.cut.size(), 1u);
    EXPECT_EQ(r.cut[0].line, 9);
    EXPECT_EQ(r.cut[0].field, "SZOLGALTAT");
    EXPECT_EQ(r.cut[0].width, 50);

    // What the table holds.
    std::vector<std::pair<double, std::string>> rows;
    for (const mobiletest::FiledItem& item : filed())
        rows.emplace_back(item.net, item.service);
    const std::vector<std::pair<double, std::string>> want = {
        {12.5, "Hívás"}, {1234.5, "Hívás"}, {7, std::string(49, 's') + "…"}, {3, "Hívás"}};
    EXPECT_EQ(rows, want);
    // The long device is in no table.
    EXPECT_EQ(devices().size(), 1u);

    const std::vector<std::string> report = billImportReport(r);
    // The total counts 7 refused lines, one for each entry of r.refused.
    EXPECT_EQ(report.front(), "4 tétel felvéve, 0 már megvolt, 7 sor elutasítva, 1 szöveg rövidítve.");
    EXPECT_EQ(report[1], "3. sor elutasítva: hiányos sor: 8 mező a 23 helyett");
    // The cut texts come last, after all the refused lines.
    EXPECT_EQ(report.back(), "9. sor: szolgáltatás 50 karakterre rövidítve (…)");
}
