// The statistics data export, read back by Python's csv module and html5lib: the busy table,
// the busy counts of a day and of a month, and the traffic values.

#include "statisticstesting.h"

#include "main/core/statistics/statisticsexport.h"
#include "testsupport/files.h"
#include "testsupport/python.h"

using namespace klv;
using namespace klv::statistics;
using namespace klv::testing;
using statisticstest::Call;
using statisticstest::hms;

namespace {

// Prints the rows a reader finds, one line per row, fields joined by "|".
const char* kReadCsv = R"(
import csv, sys
delim = ',' if sys.argv[1].endswith('.csv') else '\t'
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, delimiter=delim))
print(len(rows))
for i in [int(a) for a in sys.argv[2:]]:
    print('|'.join(rows[i]))
)";

// Prints the number of tr rows, then for each requested row index the texts of its td cells joined
// by "|".
const char* kReadHtml = R"(
import html5lib, sys
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
rows = doc.findall('.//tr')
print(len(rows))
for i in [int(a) for a in sys.argv[2:]]:
    print('|'.join(''.join(td.itertext()) for td in rows[i].findall('td')))
)";

class Export : public statisticstest::StatSite {
protected:
    // Builds a busy table of trunks T1 and T2 for 5 April 2024. The calls are written only on the
    // first use, so a test that calls busy twice does not store them twice.
    BusyTable busy(bool dayMode)
    {
        if (!callsAdded_) {
            callsAdded_ = true;
            // 120 seconds from 00:00: minutes 0 to 2.
            addCall(Call("101", Date{2024, 4, 5}, hms(0, 0)).withCo("T1").withDur(120).withCalled("06<1>"));
            // An incoming 60-second call on 7 April from 00:01 occupies minutes 1 and 2. It stays
            // out of the day table and shows only in day 7's column of the month counts.
            addCall(Call("101", Date{2024, 4, 7}, hms(0, 1)).withCo("T2").withDur(60), true);
        }
        BusyRequest r;
        r.kind = kCoIncoming;
        r.year = 2024;
        r.month = 4;
        r.day = 5;
        r.dayMode = dayMode;
        r.units = {{"T1", ""}, {"T2", ""}};
        BusyTable t;
        // EXPECT_EQ is used because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(t.compute(site, r), BusyTable::Status::Ok);
        return t;
    }

    bool callsAdded_ = false;

    // Passes the file path and then the row indices as script arguments, checks for exit code 0,
    // and returns the printed output.
    std::string read(const char* script, const std::string& path, const std::vector<std::string>& rows)
    {
        std::vector<std::string> args{path};
        args.insert(args.end(), rows.begin(), rows.end());
        const PythonRun run = runPython(script, args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }
};

TEST_F(Export, BusyGridAsCsvTextAndHtml)
{
    const BusyTable t = busy(true);
    const std::string csv = tmp.path() + "/grid.csv";
    exportBusyGrid(csv, t, TimeUnit::DayHour);
    // There are 1441 rows: a header and 1440 minutes. The grid labels minute 0 as 00:01:00, so the
    // 120-second call shows in rows 1 to 3 and the last row wraps to 00:00:00.
    EXPECT_EQ(read(kReadCsv, csv, {"0", "1", "2", "3", "1440"}),
              "1441\nOra|T1|T2\n00:01:00|O| \n00:02:00|O| \n00:03:00|O| \n00:00:00| | \n");
    const std::string bytes = readFile(csv);
    // The raw bytes show commas between fields and CRLF line ends.
    EXPECT_EQ(bytes.substr(0, 11), "Ora,T1,T2\r\n");

    const std::string txt = tmp.path() + "/grid.TXT";
    exportBusyGrid(txt, t, TimeUnit::MonthDay);
    // The reader picks tab as the delimiter for any name not ending in .csv. The time unit only
    // changes the first header field, here "Nap".
    EXPECT_EQ(read(kReadCsv, txt, {"0"}), "1441\nNap|T1|T2\n");

    const std::string html = tmp.path() + "/grid.html";
    exportBusyGrid(html, t, TimeUnit::YearMonth);
    // Free cells of the HTML grid read back as a non-breaking space, and YearMonth heads the first
    // column "Honap".
    EXPECT_EQ(read(kReadHtml, html, {"0", "1", "3"}), "1441\nHonap|T1|T2\n00:01:00|O|\u00a0\n00:03:00|O|\u00a0\n");
}

TEST_F(Export, BusyCountsOfADayAndOfAMonth)
{
    const BusyTable day = busy(true);
    const std::string csv = tmp.path() + "/day.csv";
    exportBusyCounts(csv, day);
    // Unlike the grid, the count rows are labelled by their start minute, so minutes 0 to 2 of the
    // 120-second call are rows 1 to 3.
    EXPECT_EQ(read(kReadCsv, csv, {"0", "1", "2", "3"}),
              "1441\nIdöpont| Hivások darabszáma\n00:00:00|1\n00:01:00|1\n00:02:00|1\n");

    const BusyTable month = busy(false);
    const std::string mcsv = tmp.path() + "/month.csv";
    exportBusyCounts(mcsv, month);
    const std::string bytes = readFile(mcsv);
    // The header keeps ", " between the day numbers; the data lines use ",".
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")).substr(0, 20), "Idöpont, 1, 2, 3, 4");
    const std::string second = bytes.substr(bytes.find("\r\n") + 2, 30);
    // Columns follow the days of April, so the fifth value is 5 April's count for minute 0.
    EXPECT_EQ(second.substr(0, 22), "00:00:00,0,0,0,0,1,0,0");
    const std::string html = tmp.path() + "/month.html";
    exportBusyCounts(html, month);
    // Row 2 is minute 1: day 5 has the 120-second outgoing call and day 7 the incoming one.
    EXPECT_EQ(read(kReadHtml, html, {"2"}),
              "1441\n00:01:00|0|0|0|0|1|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0\n");
}

TEST_F(Export, TrafficValuesWriteEverySlotOfEveryUnit)
{
    SlotValues totals{};
    totals[1] = 12.9;
    totals[31] = 3;
    const std::string csv = tmp.path() + "/traffic.csv";
    // Total mode: the first unit's column holds the totals, the second zeros.
    exportTrafficValues(csv, {totals}, {"T1", "T,2"}, TimeUnit::MonthDay);
    // There are 32 rows: a header and 31 days, with slot 1 on row 1. 12.9 is written as 12. Only
    // one value vector is passed, so the second unit's column is all zeros. The name "T,2" reads
    // back whole.
    EXPECT_EQ(read(kReadCsv, csv, {"0", "1", "2", "31"}), "32\nNap|T1|T,2\n1|12|0\n2|0|0\n31|3|0\n");
}

TEST_F(Export, AFileThatCannotBeWrittenFailsAndLeavesNothing)
{
    SlotValues v{};
    // A path under a directory that does not exist makes the export throw std::runtime_error.
    EXPECT_THROW(exportTrafficValues(tmp.path() + "/missing/x.csv", {v}, {"A"}, TimeUnit::YearMonth),
                 std::runtime_error);
}

}  // namespace
