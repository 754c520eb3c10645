// The program's print preview: its page number and count, zoom, the whole page or its width in
// view, and "Nyomtatás", which closes it with the print asked for; every showing starts on the
// first page at 100 %. scripts/screenshots.sh saves it with a call list's report in it.
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/listreport.h"
#include "main/ui/lists/printpreviewwindow.h"
#include "testsupport/gui/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using klv::TPrevForm;

// Three pages, each with its number.
void threePages(QPrinter& printer)
{
    QPainter p(&printer);
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            printer.newPage();
        p.drawText(100, 100, QString("Lap %1").arg(page));
    }
}

// Shows the preview modally and runs the checks while it is up.
void whileShown(TPrevForm& preview, const std::function<void()>& checks)
{
    QTimer::singleShot(0, &preview, [&] {
        checks();
        if (preview.isVisible())
            preview.reject();
    });
    preview.exec();
}

TEST(PrintPreview, PagesZoomAndPrintRequest)
{
    QPrinter printer;
    int paints = 0;
    TPrevForm preview(
        printer,
        [&](QPrinter& p) {
            ++paints;
            threePages(p);
        },
        0);
    EXPECT_EQ(preview.windowTitle(), "Nyomtatási kép");
    EXPECT_EQ(preview.findChild<QLabel*>("lblPage")->text(), "Oldal");
    EXPECT_EQ(preview.findChild<QLabel*>("lblZoom")->text(), "Nagyítás");
    EXPECT_EQ(preview.Button1->text(), "Lap méret");
    EXPECT_EQ(preview.Button2->text(), "Kép méret");
    EXPECT_EQ(preview.PrintBtn->text(), "Nyomtatás");

    whileShown(preview, [&] {
        EXPECT_EQ(preview.pageCount(), 3);
        EXPECT_EQ(preview.lblPages->text(), "/3");
        EXPECT_EQ(preview.SpinEdit1->maximum(), 3);
        EXPECT_EQ(preview.SpinEdit1->value(), 1);
        EXPECT_EQ(preview.zoom(), 100);
        EXPECT_EQ(preview.SpinEdit2->minimum(), 10);
        EXPECT_EQ(preview.SpinEdit2->maximum(), 300);
        EXPECT_EQ(preview.SpinEdit2->singleStep(), 10);

        preview.SpinEdit1->setValue(3);
        EXPECT_EQ(preview.Preview->currentPage(), 3);
        preview.SpinEdit2->setValue(150);
        EXPECT_NEAR(preview.Preview->zoomFactor(), 1.5, 0.01);

        // The whole page, then the page's width: a portrait page in a wide window is shown
        // larger by its width; the zoom box follows each.
        preview.Button1->click();
        const int whole = preview.zoom();
        EXPECT_EQ(whole, qRound(preview.Preview->zoomFactor() * 100));
        preview.Button2->click();
        EXPECT_GT(preview.zoom(), whole);
        EXPECT_EQ(preview.zoom(), qRound(preview.Preview->zoomFactor() * 100));

        preview.PrintBtn->click();
    });
    EXPECT_TRUE(preview.PrintRequested);
    EXPECT_EQ(preview.result(), QDialog::Accepted);

    // Shown again: the first page at 100 %, no print asked for until "Nyomtatás".
    whileShown(preview, [&] {
        EXPECT_EQ(preview.SpinEdit1->value(), 1);
        EXPECT_EQ(preview.Preview->currentPage(), 1);
        EXPECT_EQ(preview.zoom(), 100);
        EXPECT_FALSE(preview.PrintRequested);
    });
    EXPECT_FALSE(preview.PrintRequested) << "closed otherwise: nothing printed";
    EXPECT_EQ(paints, 1) << "a long list is painted once";
}

TEST(PrintPreview, EnglishTexts)
{
    QPrinter printer;
    TPrevForm preview(printer, threePages, 1);
    EXPECT_EQ(preview.windowTitle(), "Print preview");
    EXPECT_EQ(preview.findChild<QLabel*>("lblPage")->text(), "Page");
    EXPECT_EQ(preview.findChild<QLabel*>("lblZoom")->text(), "Zoom");
    EXPECT_EQ(preview.Button1->text(), "Page size");
    EXPECT_EQ(preview.Button2->text(), "Zoom fit");
    EXPECT_EQ(preview.PrintBtn->text(), "Print");
}

TEST(PrintPreview, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    // A call list of every column, its texts as long as they come.
    klv::lists::ListReport r;
    r.title = "gyujto.dbf";
    r.operatorName = "Minta Kft.";
    r.listText = "Minta telephely:gyujto";
    r.typeName = "Mellék";
    r.info.lt = "E";
    r.info.ne = 123456.78;
    r.info.ki = klv::DateTime{klv::Date{2026, 11, 1}, {}};
    r.info.vi = klv::DateTime{klv::Date{2026, 11, 30}, klv::Time::fromHms(23, 59, 0)};
    r.info.nvi = klv::Time::fromHms(23, 59, 0);
    r.vatPercent = 27;
    r.units = {"[100] Kovács Anna"};
    for (const char* f : klv::lists::kListColumns) {
        r.fields.push_back(f);
        r.visible.push_back(true);
    }
    r.caption = [](const std::string& f) {
        static const std::map<std::string, std::string> captions{{"EXT", "Mellék"},
                                                                 {"DDATE", "Dátum"},
                                                                 {"START", "Időpont"},
                                                                 {"DUR", "Tartam"},
                                                                 {"CALLED", "Hívott szám"},
                                                                 {"CO", "Fővonal"},
                                                                 {"IMP", "Impulzus"},
                                                                 {"TRF", "Átadás"},
                                                                 {"PIN", "Pinkód"},
                                                                 {"ACC", "Témakód"},
                                                                 {"AREA", "Hívás körzet"},
                                                                 {"OFFICIAL", "Típus"},
                                                                 {"N_VAL", "Nettó érték"},
                                                                 {"EXTCLASS", "Ktg.hely"},
                                                                 {"OUT", "Irány"},
                                                                 {"NOD", "Nod"},
                                                                 {"DK", "DK"}};
        return captions.at(f);
    };
    r.rightAligned = [](const std::string& f) { return f == "N_VAL" || f == "IMP"; };
    r.rows = 80;
    r.text = [](int64_t row, const std::string& f) -> std::string {
        static const std::map<std::string, std::string> texts{{"EXT", "[100] Kovács Anna"},
                                                              {"DDATE", "2026.11.13"},
                                                              {"START", "13:33:05"},
                                                              {"DUR", "00:12:45"},
                                                              {"CALLED", "06301234567"},
                                                              {"CO", "[T01] 4561100"},
                                                              {"IMP", "12"},
                                                              {"TRF", "101"},
                                                              {"PIN", "1234"},
                                                              {"ACC", "Projekt"},
                                                              {"AREA", "Mobil (Telekom)"},
                                                              {"OFFICIAL", "H"},
                                                              {"EXTCLASS", "[K10] Értékesítés"},
                                                              {"OUT", "K"},
                                                              {"NOD", "1"},
                                                              {"DK", "M30"}};
        if (f == "N_VAL")
            return std::to_string(1000 + row) + ".50";
        return texts.at(f);
    };
    r.font = QFont("Arial", 8);
    QPrinter printer;
    TPrevForm preview(
        printer,
        [&](QPrinter& p) {
            p.setFullPage(true);
            klv::lists::paintListReport(p, r);
        },
        0);
    preview.resize(1000, 800);
    whileShown(preview, [&] {
        preview.Button2->click();
        klv::testing::saveScreenshot(preview, "print-preview.png");
        preview.SpinEdit1->setValue(2);
        klv::testing::saveScreenshot(preview, "print-preview-page2.png");
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
