// The progress window in a GUI host: its texts, the Cancel button during a run, the check boxes
// kept in Kalvora.ini, the call ticket printed to a PDF file, and the host's events taken between
// rows.

#include "calc/tests/calcfixture.h"

#include "calc/calcform.h"
#include "calc/calcit.h"
#include "calc/callticket.h"
#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

using namespace calctest;
using namespace klv::calc;
using ::testing::IsEmpty;

namespace {

// Returns the first visible top-level TCalcForm, or nullptr when none is shown. This is how a test
// reaches the window that Calcit opens on its own.
TCalcForm* visibleForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TCalcForm*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

}  // namespace

// Loops ask for the events at every row; they are taken at once the first time and again after a
// few milliseconds, so that a run keeps its window alive without paying for it at every row.
TEST(CalcProgressEvents, TakenAtOnceAndAgainAfterAMoment)
{
    CalcProgress progress(false, false);
    int delivered = 0;
    // A queued call runs only when events are processed, so delivered counts how many times
    // processEvents let the event loop run.
    QMetaObject::invokeMethod(
        qApp, [&] { ++delivered; }, Qt::QueuedConnection);
    progress.processEvents();
    EXPECT_EQ(delivered, 1);
    QMetaObject::invokeMethod(
        qApp, [&] { ++delivered; }, Qt::QueuedConnection);
    // The 20 ms wait lets the second call be delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    progress.processEvents();
    EXPECT_EQ(delivered, 2);
}

TEST(CalcForm, TextsAndSwitches)
{
    // Read against the English form below, the arguments set the monitor switch, the
    // duplicate-check switch, whether Cancel is shown, and the language (0 for Hungarian texts
    // here, 1 for English).
    TCalcForm hu(true, false, false, 0);
    EXPECT_EQ(hu.windowTitle(), QStringLiteral("Árazás"));
    EXPECT_EQ(hu.lblRecCnt->text(), QStringLiteral("Hívások száma:"));
    EXPECT_EQ(hu.chkKillDup->text(), QStringLiteral("&Duplikációk ellenőrzése"));
    EXPECT_TRUE(hu.monitorOn());
    EXPECT_FALSE(hu.killDupOn());
    EXPECT_TRUE(hu.btnCancel->isHidden());

    TCalcForm en(false, true, true, 1);
    en.show();
    EXPECT_EQ(en.btnCancel->text(), QStringLiteral("Ca&ncel"));
    EXPECT_FALSE(en.btnCancel->isHidden());
    // Starting a run sets the window title and shows the number of calls in lblRec.
    en.startPricing(42);
    EXPECT_EQ(en.windowTitle(), QStringLiteral("Pricing"));
    EXPECT_EQ(en.lblRec->text(), QStringLiteral("42"));
    EXPECT_FALSE(en.cancelRequested());
    QTest::mouseClick(en.btnCancel, Qt::LeftButton);
    EXPECT_TRUE(en.cancelRequested());
}

class CalcitWindow : public CalcFixture {
protected:
    // showForm and showCancel open the window with its Cancel button. Tickets go to the recorder
    // instead of a printer.
    CalcitRequest request(bool newData)
    {
        CalcitRequest r;
        r.showForm = true;
        r.showCancel = true;
        r.newData = newData;
        r.sysId = 1;
        r.workTable = "munka.dbf";
        r.programFolder = bin;
        r.ticketPrinter = &tickets;
        return r;
    }
    TicketRecorder tickets;
};

TEST_F(CalcitWindow, CancelButtonStopsTheRun)
{
    for (int i = 0; i < 3; ++i) {
        Call c;
        // Starting the calls one second apart keeps the three work rows distinct.
        c.start += i;
        addWork(c);
    }
    CalcitRequest r = request(true);
    int lines = 0;
    bool windowSeen = false;
    // Runs for each monitor line. Only the first line reaches the window, ticks the duplicate
    // check and presses Cancel, so lines stays at 1 if the run really stops.
    r.monitor = [&](const std::string&) {
        if (++lines != 1)
            return;
        TCalcForm* form = visibleForm();
        windowSeen = form != nullptr;
        if (!form)
            return;
        form->chkKillDup->setChecked(true);  // a switch changed during the run is kept
        QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    };
    EXPECT_FALSE(Calcit(r));
    EXPECT_TRUE(windowSeen);
    EXPECT_EQ(visibleForm(), nullptr) << "the window is gone after the run";
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(hasTable(dat(), "TO240300.dbf")) << "nothing is filed";
    // The cancelled run leaves all three work rows in place.
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"munka.dbf\""), "3");
    // The ChkDups box ticked during the run is saved as "1".
    EXPECT_EQ(klv::IniFile(bin + "Kalvora.ini").readString("CALC", "ChkDups"), "1");
}

TEST_F(CalcitWindow, RunWithTheWindow)
{
    addWork(Call{});
    // The call that was added is priced and filed.
    EXPECT_TRUE(Calcit(request(false)));
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\""), "1");
    EXPECT_FALSE(klv::IniFile(bin + "Kalvora.ini").valueExists("CALC", "Monitor"))
        << "unchanged switches are not written";
}

TEST(CallTicket, Layout)
{
    CallTicket t;
    t.operatorName = "Üzemeltető Kft";
    t.extension = "200";
    t.extensionName = "Szoba 200";
    t.date = {2024, 3, 5};
    t.start = 36005;
    t.duration = 65;
    t.called = "0662123456";
    t.grossPrice = 12.7;
    t.currency = " Ft";
    t.printedAt = {{2024, 3, 6}, klv::Time::fromHms(8, 30, 0)};
    TicketMetrics m;
    m.w = 10;
    m.h = 20;
    m.pageWidth = 1000;
    m.pageHeight = 1400;
    m.labelWidth = 300;
    // Each byte is measured as 10 units, so text with multi-byte UTF-8 letters is measured by its
    // bytes. For example, "Telephone bill" is 140 wide, and centring it gives x = (1000 - 140) / 2
    // = 430.
    m.textWidth = [](const std::string& s, TicketItem::Font) { return static_cast<int>(s.size()) * 10; };
    const auto items = layoutCallTicket(t, m);
    // Returns the first item with exactly this text. When there is none, it records a failure and
    // returns an empty item.
    auto find = [&](const std::string& text) {
        for (const auto& i : items)
            if (i.text == text)
                return i;
        ADD_FAILURE() << "no text " << text;
        return TicketItem{};
    };
    const int c = 24, x2 = 50 + 50 + 300;
    EXPECT_EQ(find("Telephone bill").x, (1000 - 140) / 2);
    EXPECT_EQ(find("Telephone bill").y, 64);
    EXPECT_EQ(find("Üzemeltető Kft").y, 3 * 20 + 52);
    EXPECT_EQ(find("[200] Szoba 200").x, x2);
    EXPECT_EQ(find("2024-03-05 10:00:05").y, 8 * c + 40);
    EXPECT_EQ(find(" 00:01:05").y, 9 * 20 + 76);
    EXPECT_EQ(find("    12.70  Ft").y, 12 * c + 40);
    const TicketItem printed = find("Date of print: 2024.03.06 08:30:00");
    // The print line is 34 bytes, so it is 340 wide and sits at x = 1000 - 340 - 100 = 560.
    EXPECT_EQ(printed.x, 1000 - 34 * 10 - 100);
    EXPECT_EQ(printed.y, 1400 - 6 * c);
    EXPECT_EQ(find("Kalvora V1.3").x, printed.x);
    const auto frame =
        std::find_if(items.begin(), items.end(), [](const TicketItem& i) { return i.font == TicketItem::Font::Frame; });
    ASSERT_NE(frame, items.end());
    EXPECT_EQ(std::tie(frame->x, frame->y, frame->x2, frame->y2), std::make_tuple(30, 6 * c + 40, 980, 14 * c + 40));
}

TEST(CallTicket, PrintsOnePageToPdf)
{
    klv::testing::TempFolder dir;
    const std::string file = dir.path() + "ticket.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    CallTicket t;
    t.extension = "200";
    t.date = {2024, 3, 5};
    paintCallTicket(printer, t);
    const klv::FileRead pdf = klv::readFileBytes(file);
    ASSERT_TRUE(pdf.exists);
    EXPECT_EQ(pdf.bytes.substr(0, 5), "%PDF-");
    size_t pages = 0;
    // The newline after "/Page" keeps the "/Type /Pages" object from being counted, and ++pos
    // moves the search past each match.
    for (size_t pos = 0; (pos = pdf.bytes.find("/Type /Page\n", pos)) != std::string::npos; ++pos)
        ++pages;
    EXPECT_EQ(pages, 1u);
}

int main(int argc, char** argv)
{
    // The QApplication is created before the tests run, because the widgets, qApp and the event
    // processing need it.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
