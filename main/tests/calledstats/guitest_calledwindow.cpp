// The called-number statistics window on the sample's November, priced and collected as a person
// has it, with the customer register holding a number in both forms (as dialled and with the
// trunk group's prefix): each call counts once, with the exact form's name, in the opening view,
// in "Költséghely/Mellékre" and in the workbook export, each total held against SQL.
#include "main/tests/pricedsample.h"

#include "main/ui/calledstats/calledwindow.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/python.h"
#include "testsupport/rights.h"
#include "testsupport/tablerows.h"

#include <QAction>
#include <QApplication>

#include <cstdio>

namespace {

using klv::calledstats::CalledStatRow;

// The sample's calls stay in November 2026.
const klv::DateTime kSetUp{klv::Date{2026, 12, 10}, klv::Time::fromHms(9, 0, 0)};

std::string totals(int64_t count, double value, int64_t seconds)
{
    char text[96];
    std::snprintf(text, sizeof text, "%lld/%.2f/%lld", static_cast<long long>(count), value,
                  static_cast<long long>(seconds));
    return text;
}

std::string totals(const std::vector<CalledStatRow>& rows)
{
    int64_t count = 0, seconds = 0;
    double value = 0;
    for (const CalledStatRow& r : rows) {
        count += r.cnt;
        value += r.nVal;
        seconds += r.dur;
    }
    return totals(count, value, seconds);
}

class CalledWindowOnSample : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sample_ = std::make_unique<sampletest::PricedSample>(kSetUp);
        sample_->collectProposedPeriod();
        klv::Database(sample_->site())
            .execute("INSERT INTO \"UGYFEL.DBF\" (TELSZAM, NEV, TIP) VALUES ('2275438', 'Pontos alak', 1), "
                     "('0612275438', 'Előhívóval', 0)");
    }
    static void TearDownTestSuite() { sample_.reset(); }

    klv::ScriptedNotifier notifier;
    static std::unique_ptr<sampletest::PricedSample> sample_;
};

std::unique_ptr<sampletest::PricedSample> CalledWindowOnSample::sample_;

TEST_F(CalledWindowOnSample, EachCallCountsOnceInEveryViewAndTheExport)
{
    const std::string site = sample_->site();
    const std::string bySql = klv::testing::one(site,
                                                "SELECT COUNT(*) || '/' || printf('%.2f', SUM(N_VAL)) || '/' || "
                                                "SUM(DUR) FROM \"gyujto.dbf\" WHERE N_VAL > 0");
    ASSERT_EQ(bySql, "268/15409.50/42160");

    klv::Tfrm_called w(sample_->settings, klvtest::granted<klv::rights::Called>());
    w.show();
    const std::string workbook = sample_->data.temp.path() + "called.xls";
    w.chooseExportFile = [&] { return std::optional<std::pair<std::string, int>>({workbook, 1}); };
    for (const char* view : {"opening", "mnuDeptExt"}) {
        SCOPED_TRACE(view);
        if (std::string(view) != "opening")
            w.findChild<QAction*>(view)->trigger();
        EXPECT_EQ(totals(w.rows()), bySql);
        std::vector<std::string> dialled;
        for (const CalledStatRow& r : w.rows())
            if (r.called == "2275438")
                dialled.push_back(r.megnev + "/" + std::to_string(r.cnt));
        EXPECT_EQ(dialled, std::vector<std::string>{"Pontos alak/1"});

        // The workbook read back by an independent reader: counts, values and durations summed.
        w.findChild<QAction*>("mnuExp")->trigger();
        const auto read = klv::testing::runPython("import sys, xlrd\n"
                                                  "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                  "rows = [s.row_values(r) for r in range(1, s.nrows)]\n"
                                                  "print('%d/%.2f/%d' % (sum(r[4] for r in rows), "
                                                  "sum(r[5] for r in rows), round(sum(r[3] for r in rows) * 86400)), "
                                                  "end='')\n",
                                                  {workbook});
        ASSERT_EQ(read.exitCode, 0) << read.output;
        EXPECT_EQ(read.output, bySql);
    }
    EXPECT_TRUE(notifier.messages().empty());
}

// Pictures of the window in its opening view and by cost centre and extension name.
TEST_F(CalledWindowOnSample, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    klv::Tfrm_called w(sample_->settings, klvtest::granted<klv::rights::Called>());
    w.resize(1000, 560);
    w.show();
    klv::testing::saveScreenshot(w, "called_opening.png");
    w.findChild<QAction*>("mnuDeptExt")->trigger();
    klv::testing::saveScreenshot(w, "called_by_extension.png");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
