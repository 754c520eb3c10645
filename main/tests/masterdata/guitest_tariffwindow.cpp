// The tariff table editor as its user works it: a new tariff named and priced in the per-minute
// display, a zone set by a key over the hour grid, a version closed at a date, and the values the
// editor refuses with a message. scripts/screenshots.sh saves the window as a picture.
#include "main/tests/masterdata/masterdatawindowtest.h"

#include <gmock/gmock.h>

#include "main/ui/masterdata/tariffwindow.h"
#include "main/ui/masterdata/zonegrid.h"
#include "platform/gui/messagewindows.h"
#include "platform/gui/numedit.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdlib>

namespace {

using klv::TfrmDijak;

class TariffWindow : public mdtest::MasterDataWindowTest {
protected:
    TariffWindow()
    {
        klv::Database shared(data);
        shared.execute(R"(INSERT INTO "szolg.db" ("SZ_AZON", "SZ_NEV") VALUES (1, 'Alap'), (2, 'Üzleti'))");
        shared.execute(R"(INSERT INTO "DIJCSOP.DB" ("ID", "Nev") VALUES (4, 'Mobil'))");
        settings().SysDefSzolg = 2;
        settings().VatPercent = 27;
    }

    // Types a text into an edit and leaves it, as the user does; what runs on leaving it runs.
    static void typeAndLeave(QLineEdit* edit, const QString& text)
    {
        input::typeAndLeave(edit, text);
        QApplication::processEvents();
    }

    // The fields of the package's newest tariff row, joined by "|".
    std::string tariff(const std::string& columns)
    {
        const auto r =
            rows(data, "SELECT " + columns + R"( FROM "tblDij.db" WHERE "Szolg_ID" = 2 ORDER BY "VALID" DESC)");
        return r.empty() ? std::string() : r.front();
    }
};

TEST_F(TariffWindow, ANewTariffNamedPricedAndZoned)
{
    TfrmDijak w(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    input::showActive(w);
    EXPECT_EQ(w.cbSzolg->currentText(), "Üzleti") << "the site's default package";
    EXPECT_EQ(w.lbTablak->count(), 0);
    w.btnNew->click();
    ASSERT_EQ(w.lbTablak->count(), 1);
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    typeAndLeave(w.edNev, "Távolsági");
    typeAndLeave(w.edID, "B2");
    typeAndLeave(w.edHossz, "30");
    w.cbDijCsop->setCurrentIndex(w.cbDijCsop->findText("Mobil"));
    emit w.cbDijCsop->activated(w.cbDijCsop->currentIndex());
    EXPECT_EQ(tariff(R"("DESR", "ID", "Egyseghossz", "DIJCSOP")"), "Távolsági|B2|30|4");
    EXPECT_EQ(w.lbTablak->item(0)->text(), "Távolsági");

    // 12 a minute net is 6 a unit of 30 seconds; the gross display shows it with the VAT.
    typeAndLeave(w.eDij[1], "12,0");
    typeAndLeave(w.eAlap[1], "10");
    EXPECT_EQ(tariff(R"("I1", "A1")"), "6|10");
    w.rbDisplay[2]->click();
    EXPECT_EQ(w.eDij[1]->text(), "15.2400");
    EXPECT_EQ(w.eAlap[1]->text(), "12.7000");
    w.rbDisplay[0]->click();
    EXPECT_EQ(w.eDij[1]->text(), "6.0000");

    // "3" over the workday cell of hour 8.
    const QPoint cell = w.grdZona->cellRect(1, 9).center();
    QMouseEvent move(QEvent::MouseMove, cell, w.grdZona->mapToGlobal(cell), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.grdZona, &move);
    QTest::keyClick(w.grdZona, Qt::Key_3);
    EXPECT_EQ(tariff(R"(substr("ZONAK", 9, 1))"), "3");

    // The first-period zone item "1" is zone digit 0.
    w.chkElsoImp->click();
    w.cbElsoDij->setCurrentIndex(1);
    emit w.cbElsoDij->activated(1);
    EXPECT_EQ(tariff(R"("ELSO_IMP", "ELSO_DIJ")"), "1|0");
    EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
}

TEST_F(TariffWindow, RefusedValuesWriteNothingAndSayWhy)
{
    TfrmDijak w(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    input::showActive(w);
    w.btnNew->click();
    typeAndLeave(w.edNev, "Helyi");
    typeAndLeave(w.edHossz, "0");
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_EQ(notifier.texts()[0], "Az egységhossz legalább 1 másodperc !");
    EXPECT_EQ(notifier.messages()[0].caption, "Hibás számérték");
    EXPECT_EQ(tariff(R"("Egyseghossz")"), "1");

    typeAndLeave(w.edHossz, "60");
    notifier.clear();
    typeAndLeave(w.eAlap[2], "tíz");
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Nem numerikus érték!");
    EXPECT_EQ(tariff(R"("A2")"), "0");
}

TEST_F(TariffWindow, ClosingTheCurrentVersion)
{
    TfrmDijak w(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    input::showActive(w);
    w.btnNew->click();
    typeAndLeave(w.edNev, "Helyi");
    EXPECT_FALSE(w.cbValid->isEnabled());
    EXPECT_TRUE(w.btnDel->isEnabled()) << "the only version can be deleted";

    notifier.queueText("2024.06.30");
    w.btnValid->click();
    EXPECT_EQ(w.cbValid->count(), 2);
    EXPECT_EQ(w.cbValid->itemText(1), "2024.06.30");
    EXPECT_FALSE(w.btnDel->isEnabled()) << "a tariff with a closed version stays";

    // A date already used, then one before it, then cancel.
    notifier.queueText("2024.06.30");
    notifier.queueText("2024.05.31");
    notifier.queueText(std::nullopt);
    w.btnValid->click();
    ASSERT_EQ(notifier.texts().size(), 2u);
    EXPECT_EQ(notifier.texts()[0], "Hiba!\nIlyen dátum végződéssel már létezik díjtábla!");
    EXPECT_THAT(notifier.texts()[1], ::testing::StartsWith("Hiba!\nEgy korábbi időszak"));
    EXPECT_EQ(one(data, R"(SELECT COUNT(*) FROM "tblDij.db")"), "2");

    w.cbValid->setCurrentIndex(1);
    emit w.cbValid->activated(1);
    EXPECT_FALSE(w.btnValid->isEnabled());
    EXPECT_TRUE(w.btnDel->isEnabled());
    notifier.queueButton(klv::MsgButton::Yes);
    w.btnDel->click();
    EXPECT_EQ(one(data, R"(SELECT COUNT(*) FROM "tblDij.db")"), "1");
    EXPECT_EQ(w.cbValid->count(), 1);
}

// A wrong entry left with Tab, as a person leaves it, brings one message box that names that
// entry (not the field the Tab went to), the focus goes back into it, and nothing is written.
TEST_F(TariffWindow, OneMessageBoxPerWrongEntryNamingIt)
{
    klv::installMessageWindows();
    notifier.passToWindows(true);
    TfrmDijak w(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    w.setModal(false);  // the boxes are the modal windows the script answers
    input::showActive(w);
    w.btnNew->click();
    typeAndLeave(w.edNev, "Helyi");
    typeAndLeave(w.edID, "A1");
    QTest::mouseClick(w.btnNew, Qt::LeftButton);
    typeAndLeave(w.edNev, "Távolsági");
    typeAndLeave(w.edID, "B2");
    ASSERT_TRUE(notifier.texts().empty()) << notifier.texts().front();
    const std::string stored = tariff(R"("DESR", "ID", "A0", "I0", "A3")");

    struct Case {
        const char* what;
        QLineEdit* field;
        const char* typed;
        const char* restore;
        std::string message;
        std::string caption;
    };
    const Case cases[] = {
        {"a unit fee", w.eDij[0], "abc", "0.0000", "abc", "Nem numerikus érték!"},
        {"a connection fee", w.eAlap[3], "x1", "0.0000", "x1", "Nem numerikus érték!"},
        {"the ID of another tariff", w.edID, "A1", "B2", "Ez az ID már létezik !", "Hibás számérték"},
        {"an empty name", w.edNev, "", "Távolsági", "Nincs neve a táblának !", "Hibás számérték"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notifier.clear();
        shelltest::ModalScript boxes;
        // Answered with OK; the window system then gives the window its activation back.
        boxes.then([&w](QDialog* box) {
            box->accept();
            w.activateWindow();
        });
        w.PageControl1->setCurrentWidget(c.field->parentWidget());
        typeAndLeave(c.field, c.typed);
        shelltest::waitUntil([&] { return c.field->hasFocus(); });
        QApplication::processEvents();
        EXPECT_EQ(boxes.seen().size(), 1u);
        ASSERT_EQ(notifier.messages().size(), 1u);
        EXPECT_EQ(notifier.messages()[0].text, c.message);
        EXPECT_EQ(notifier.messages()[0].caption, c.caption);
        EXPECT_EQ(tariff(R"("DESR", "ID", "A0", "I0", "A3")"), stored);
        typeAndLeave(c.field, c.restore);
    }
    EXPECT_EQ(tariff(R"("DESR", "ID", "A0", "I0", "A3")"), stored);
}

// Seconds the columns cannot hold are refused as they are typed, with a message saying so; the
// unit length never turns into a wrapped number.
TEST_F(TariffWindow, SecondsBeyondTheColumnsAreRefused)
{
    // Typed over the field's text and left with Tab; the keys the field refuses stay out.
    const auto typeOver = [](QLineEdit* field, const QString& keys) {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        input::typeText(field, keys);
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
    };
    TfrmDijak w(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    input::showActive(w);
    w.btnNew->click();
    typeAndLeave(w.edNev, "Helyi");
    typeOver(w.edHossz, "99999999999999999999");
    EXPECT_EQ(w.edHossz->text(), "999999999");
    EXPECT_EQ(tariff(R"("Egyseghossz")"), "999999999");
    typeOver(w.edKedv, "40000");
    w.chkElsoImp->click();
    const QString decimal = w.edElsoSec->decimalChar();
    typeOver(w.edElsoSec, "12" + decimal + "5");
    typeOver(w.edHossz, "60");
    EXPECT_EQ(tariff(R"("Egyseghossz", "Kedv", "ELSO_SEC")"), "60|4000|125");
    EXPECT_THAT(notifier.texts(),
                ::testing::ElementsAre("Ez a mező csak -2147483648 és 2147483647 közötti számot fogad el: 9999999999",
                                       "Ez a mező csak -32768 és 32767 közötti számot fogad el: 40000",
                                       "Ez a mező csak egész számot fogad el: 12" + decimal.toStdString()));
}

// A picture for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(TariffWindow, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    TfrmDijak w(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    input::showActive(w);
    w.btnNew->click();
    typeAndLeave(w.edNev, "Távolsági");
    typeAndLeave(w.edHossz, "60");
    for (int h = 9; h <= 17; ++h)
        w.setZone(1, h, '2');
    w.setZone(2, 1, '5');
    typeAndLeave(w.eDij[1], "12");
    typeAndLeave(w.eDij[2], "18");
    typeAndLeave(w.eAlap[2], "10");
    for (int page = 0; page < 3; ++page) {
        w.PageControl1->setCurrentIndex(page);
        klv::testing::saveScreenshot(w, QString("tariff%1.png").arg(page));
    }

    // The boxes of a wrong fee and of a unit length beyond its column, over the window.
    klv::installMessageWindows();
    notifier.passToWindows(true);
    shelltest::ModalScript boxes;
    const auto picture = [&w](const char* name) {
        return [&w, name](QDialog* box) {
            QTest::qWait(100);
            // The box drawn in the middle of the window, where it opens.
            QPixmap shot = w.grab();
            const QPixmap boxShot = box->grab();
            QPainter(&shot).drawPixmap((shot.width() - boxShot.width()) / 2, (shot.height() - boxShot.height()) / 2,
                                       boxShot);
            shot.save(QString::fromUtf8(std::getenv("KLV_SCREENSHOT_DIR")) + "/" + name);
            box->accept();
        };
    };
    boxes.then(picture("tariff-nan.png"));
    w.PageControl1->setCurrentIndex(1);
    typeAndLeave(w.eDij[3], "abc");
    typeAndLeave(w.eDij[3], "0");
    boxes.then(picture("tariff-range.png"));
    w.PageControl1->setCurrentIndex(0);
    w.edHossz->setFocus();
    w.edHossz->selectAll();
    input::typeText(w.edHossz, "99999999999");
    EXPECT_TRUE(QTest::qWaitFor([&boxes] { return boxes.pending() == 0; }, 5000));
}

}  // namespace

SHELLTEST_MAIN()
