// The re-pricing window: the last period from Recalc.ini, the calendar following year and month,
// the move closing with OK before pricing, and Cancel for a stop or an earlier run's backup.
#include "shelltesting.h"

#include "main/ui/repricing/repricingwindow.h"

#include "dbstru/klvdbstru.h"
#include "platform/ini/inifile.h"
#include "testsupport/rights.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

using klv::Database;
using klv::TRectime;
using shelltest::ShellTest;

// Fixture with the clock fixed at 10 April 2024 12:00 and the first site's TO240300.dbf holding
// three calls: 100 and 101 on 5 March, 102 on 6 March.
class RectimeWindow : public ShellTest {
protected:
    std::string dat;

    RectimeWindow()
    {
        startAtFirstSite();
        notifier.clear();
        klv::Clock::setNow(klv::DateTime{{2024, 4, 10}, klv::Time::fromHms(12, 0, 0)});
        dat = mainForm->settings().SiteDataPath + "DAT/";
        CHKDB_MUNKA(dat.c_str(), "TO240300.dbf", false);
        Database db(dat);
        // START counts seconds from midnight: 28800 is 08:00, 43260 is 12:01 and 3600 is 01:00, so
        // one call falls just outside a period ending at 12:00.
        db.execute(R"(INSERT INTO "TO240300.dbf" ("EXT", "DDATE", "START", "NOD") VALUES
                      ('100', '2024-03-05', 28800, '00'), ('101', '2024-03-05', 43260, '00'),
                      ('102', '2024-03-06', 3600, '00'))");
    }

    // Row count of a table in the given folder; the name is quoted as an identifier and the single
    // result parsed with std::stoi.
    int count(const std::string& tableFolder, const std::string& table)
    {
        return std::stoi(one(tableFolder, "SELECT COUNT(*) FROM " + klv::quoteIdent(table)));
    }
};

TEST_F(RectimeWindow, ShowsTheLastPeriodAndMovesItsCalls)
{
    klv::TMainForm& main = *mainForm;
    klv::IniFile ini(main.settings().SiteDataPath + "Recalc.ini");
    // Recalc.ini keeps dates as day numbers and times as seconds: here 5 March alone, from 08:00
    // (8 * 3600) to 12:00.
    ini.writeInteger("RECALC", "StartDate", static_cast<int>(klv::Date{2024, 3, 5}.dayNumber()));
    ini.writeInteger("RECALC", "EndDate", static_cast<int>(klv::Date{2024, 3, 5}.dayNumber()));
    ini.writeInteger("RECALC", "StartTime", 8 * 3600);
    ini.writeInteger("RECALC", "EndTime", 12 * 3600);

    TRectime window(main.settings(), main.tableChecks(), klvtest::granted<klv::rights::Recalc>(), &main);
    shelltest::ModalScript modals;
    modals.then([&](QDialog*) {
        EXPECT_EQ(window.seStartYear->value(), 2024);
        // The month list is zero-based, so index 2 is March.
        EXPECT_EQ(window.cbStartMonth->currentIndex(), 2);
        EXPECT_EQ(window.cbStartMonth->currentText(), "március");
        EXPECT_EQ(window.calStart->selectedDate(), QDate(2024, 3, 5));
        EXPECT_EQ(window.cbStartHour->currentText(), "08");
        EXPECT_EQ(window.cbEndHour->currentText(), "12");
        EXPECT_EQ(window.cbEndMin->currentText(), "00");
        ASSERT_EQ(window.cbSys->count(), 2);
        EXPECT_EQ(window.cbSys->itemText(0), "Mind");
        EXPECT_EQ(window.cbSys->itemText(1), "Helyi");
        // One day from 08:00 to 12:00: the call at 12:01 stays.
        window.btnGyujt->click();
    });
    // The modal script runs its checks while the window is shown and then presses OK (btnGyujt).
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    // Only call 100 at 08:00 moves: 101 at 12:01 is after EndTime and 102 is on 6 March, so two
    // stay in the monthly table.
    EXPECT_EQ(count(main.settings().SiteDataPath, "munka.dbf"), 1);
    EXPECT_EQ(count(dat, "TO240300.dbf"), 2);
    EXPECT_EQ(window.lblCount->text(), "1");
    EXPECT_EQ(klv::IniFile(main.settings().SiteDataPath + "Recalc.ini").readInteger("RECALC", "EndTime"), 12 * 3600);
}

TEST_F(RectimeWindow, CalendarFollowsYearAndMonth)
{
    klv::TMainForm& main = *mainForm;
    TRectime window(main.settings(), main.tableChecks(), klvtest::granted<klv::rights::Recalc>(), &main);
    window.show();  // its first showing fills it
    // With no Recalc.ini the start date is the fixed clock's today and the end time 23:59.
    EXPECT_EQ(window.calStart->selectedDate(), QDate(2024, 4, 10)) << "today without a Recalc.ini";
    EXPECT_EQ(window.cbEndHour->currentText(), "23");
    EXPECT_EQ(window.cbEndMin->currentText(), "59");
    window.seStartYear->setValue(2024);
    window.cbStartMonth->setCurrentIndex(0);
    window.calStart->setSelectedDate(QDate(2024, 1, 31));
    // Going from January 31 to February clamps the day to 29, since 2024 is a leap year; going to
    // 2023 then clamps it to 28.
    window.cbStartMonth->setCurrentIndex(1);
    EXPECT_EQ(window.calStart->selectedDate(), QDate(2024, 2, 29));
    window.seStartYear->setValue(2023);
    EXPECT_EQ(window.calStart->selectedDate(), QDate(2023, 2, 28));
    // End month index 10 is November; the end calendar keeps day 10 and year 2024 from today.
    window.cbEndMonth->setCurrentIndex(10);
    EXPECT_EQ(window.calEnd->selectedDate(), QDate(2024, 11, 10));
}

TEST_F(RectimeWindow, RepricingFromTheMenuPricesOnlyAfterOk)
{
    klv::TMainForm& main = *mainForm;
    // The menu command opens a real TRectime through this callback, so the modal scripts below
    // drive it.
    main.setRectimeDialog([&main](klv::RightProof<klv::rights::Recalc> right) {
        TRectime window(main.settings(), main.tableChecks(), right, &main);
        return window.exec() == QDialog::Accepted;
    });
    klv::IniFile(main.settings().SiteDataPath + "Recalc.ini")
        .writeInteger("RECALC", "StartDate", static_cast<int>(klv::Date{2024, 3, 1}.dayNumber()));
    // A backup of an earlier run whose program died: it goes back before a re-pricing starts, and
    // the event log says so, whatever the window then does.
    Database(dat).copyTable("TO240300.dbf", "TO240300.bak");
    // One row is removed so the live table (2 rows) differs from its 3-row backup; the count going
    // back to 3 shows the backup was restored.
    Database(dat).execute(R"(DELETE FROM "TO240300.dbf" WHERE rowid = (SELECT MIN(rowid) FROM "TO240300.dbf"))");
    ASSERT_EQ(count(dat, "TO240300.dbf"), 2);
    notifier.clear();
    {
        // Closed with Cancel before moving anything.
        shelltest::ModalScript modals;
        modals.then([](QDialog* d) { static_cast<TRectime*>(d)->btnCancel->click(); });
        // Cancel still restores the earlier backup before anything else: no pricing call, no
        // notice, the .bak gone and one event-log line.
        main.action("mnuRecalc")->trigger();
    }
    EXPECT_TRUE(pricing.calls.empty());
    EXPECT_TRUE(notifier.texts().empty());
    EXPECT_EQ(count(dat, "TO240300.dbf"), 3);
    EXPECT_FALSE(Database(dat).tableExists("TO240300.bak"));
    // The log line is prefixed with the site's name in brackets, bound as the :site parameter.
    EXPECT_EQ(klv::testing::one(data,
                                R"(SELECT COUNT(*) FROM "log.db" WHERE EVT = '[' || :site || '] Egy )"
                                R"(félbeszakadt újraszámlázás visszavonva, a havi hívástáblák olyanok, mint )"
                                R"(előtte: TO240300.dbf')",
                                {{"site", main.settings().CurSysName}}),
              "1");

    // Moved: the pricing library prices the work table without new data.
    {
        shelltest::ModalScript modals;
        modals.then([](QDialog* d) { static_cast<TRectime*>(d)->btnGyujt->click(); });
        main.action("mnuRecalc")->trigger();
    }
    ASSERT_EQ(pricing.calls.size(), 1u);
    EXPECT_FALSE(pricing.calls[0].newData);
    EXPECT_EQ(count(dat, "TO240300.dbf"), 0) << "the stand-in files nothing back";
    EXPECT_EQ(count(dat, "TO240300.bak"), 3);
}

}  // namespace

SHELLTEST_MAIN()
