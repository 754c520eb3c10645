// The traffic graph in the main window: drawn from the site's monthly tables (no tariff needed),
// the number of days, the day under the mouse. scripts/screenshots.sh saves the window as a
// picture.
#include "shelltesting.h"

#include "dbstru/klvdbstru.h"
#include "platform/ini/inifile.h"
#include "testsupport/gui/screenshot.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <cstdlib>

namespace {

using klv::Database;
using shelltest::ShellTest;

class Graph : public ShellTest {
protected:
    Graph()
    {
        klv::Clock::setNow(klv::DateTime{{2024, 4, 20}, klv::Time::fromHms(10, 0, 0)});
        startAtFirstSite();
        notifier.clear();
    }

    // Calls of the last two months: workdays busy, weekends quiet.
    void fill()
    {
        const std::string dat = mainForm->settings().SiteDataPath + "DAT/";
        Database db(dat);
        for (int i = 0; i < 70; ++i) {
            const klv::Date day = klv::Date{2024, 4, 20}.addDays(-i);
            const std::string out = "TO"
                + std::string(day.month == 4       ? "2404"
                                  : day.month == 3 ? "2403"
                                                   : "2402")
                + "00.dbf";
            const std::string in = "TI" + out.substr(2);
            for (const std::string& t : {out, in})
                if (!db.tableExists(t))
                    CHKDB_MUNKA(dat.c_str(), t.c_str(), false);
            const bool weekend = day.dayOfWeek() >= 6;
            const int outgoing = weekend ? 3 + i % 4 : 40 + (i * 37) % 25;
            const int incoming = weekend ? 1 + i % 3 : 25 + (i * 53) % 20;
            klv::Transaction tx(db);
            for (int n = 0; n < outgoing; ++n)
                db.execute("INSERT INTO " + klv::quoteIdent(out) + R"( ("EXT", "DDATE") VALUES ('1', :d))",
                           {{"d", day}});
            for (int n = 0; n < incoming; ++n)
                db.execute("INSERT INTO " + klv::quoteIdent(in) + R"( ("EXT", "DDATE") VALUES ('1', :d))",
                           {{"d", day}});
            tx.commit();
        }
    }

    static int redPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
            }
        return n;
    }
};

TEST_F(Graph, DrawnFromTheMonthlyTables)
{
    klv::TMainForm& main = *mainForm;
    main.resize(1100, 420);
    QApplication::processEvents();
    EXPECT_EQ(main.spDays->value(), 30) << "[MAIN] GraphDays, default 30";
    fill();
    main.spDays->setValue(45);
    ASSERT_FALSE(main.Image1->pixmap().isNull());
    const QImage picture = main.Image1->pixmap().toImage();
    EXPECT_GT(redPixels(picture), 50);
    EXPECT_GT(main.PixelsPerDay, 1);

    // 0 days leaves the picture as it was.
    const qint64 key = main.Image1->pixmap().cacheKey();
    main.spDays->setValue(0);
    EXPECT_EQ(main.Image1->pixmap().cacheKey(), key);
    main.spDays->setValue(45);

    // The left end is today; a pixel past today's point is already the day before, and a pixel
    // past one day's width two days before.
    const int todayPoint = static_cast<int>(main.PixelsPerDay) / 2 + 8;
    main.Image1MouseMove(2);
    EXPECT_EQ(main.statusPanel(0)->text(), "2024.04.20");
    main.Image1MouseMove(todayPoint + 1);
    EXPECT_EQ(main.statusPanel(0)->text(), "2024.04.19");
    main.Image1MouseMove(todayPoint + static_cast<int>(main.PixelsPerDay) + 1);
    EXPECT_EQ(main.statusPanel(0)->text(), "2024.04.18");

    // Redrawn by the timer: the countdown runs out at the second tick after a resize.
    main.pnlimg2Resize();
    main.Timer1Timer();
    main.Timer1Timer();
    EXPECT_EQ(main.GraphCountdown, 240);
    main.SaveMainSettings();
    EXPECT_EQ(klv::IniFile(bin + "Kalvora.ini").readInteger("MAIN", "GraphDays", -1), 45);
}

// A picture for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(Graph, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    klv::TMainForm& main = *mainForm;
    main.resize(1100, 420);
    fill();
    main.spDays->setValue(45);
    main.calcMemo->appendPlainText("101      2024.04.20 09:12:03  00:02:41  0612345678       Budapest           24.00");
    QApplication::processEvents();
    klv::testing::saveScreenshot(main, "trafficgraph.png");
}

}  // namespace

SHELLTEST_MAIN()
