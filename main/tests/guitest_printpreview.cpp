// The program's print preview: its page number and count, zoom, the whole page or its width in
// view, and "Nyomtatás", which closes it with the print asked for; every showing starts on the
// first page at 100 %. scripts/screenshots.sh saves it with a call list's report in it. Also
// the page every printout draws on: its area clear of the paper's edges and inside what the
// preview shows, and a smaller font that is really no wider than the layout asked.
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/listreport.h"
#include "main/core/print/printpage.h"
#include "main/ui/lists/printpreviewwindow.h"
#include "testsupport/gui/screenshot.h"

#include <QApplication>
#include <QFontMetricsF>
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

// A printer at screen resolution sets fonts in whole pixels, a quarter of a point apart: a font
// asked for at 96 % of 9 points comes out at 9. The scaled font steps down instead, and by no
// more than a pixel, whatever the family resolves to on the machine.
TEST(PrintPage, AScaledFontIsNoWiderThanItsShare)
{
    const QString line =
        QString::fromUtf8("2345678 | 0:02:00| 2 db| 20.00 Ft|Hivatalos |Pizzéria és Kávéház a Sarkon K");
    for (const QPrinter::PrinterMode mode : {QPrinter::ScreenResolution, QPrinter::HighResolution}) {
        QPrinter printer(mode);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const double pixel = 72.0 / printer.logicalDpiY();
        for (const char* family : {"Courier New", "monospace", "Sans Serif", "Arial"})
            for (const double points : {8.0, 9.0, 10.0})
                for (const double scale : {0.99, 0.96, 0.9, 0.78}) {
                    QFont nominal{QString::fromLatin1(family)};
                    nominal.setPointSizeF(points);
                    const QFont scaled = klv::print::scaledFont(nominal, scale, &printer);
                    const double full = QFontMetricsF(nominal, &printer).horizontalAdvance(line);
                    const double shown = QFontMetricsF(scaled, &printer).horizontalAdvance(line);
                    const std::string what = std::string(family) + " " + std::to_string(points) + " pt at "
                        + std::to_string(scale) + ", " + std::to_string(printer.logicalDpiY()) + " dpi";
                    EXPECT_LE(shown, full * scale * 1.005) << what;
                    EXPECT_GE(scaled.pointSizeF(), points * scale - pixel - 1e-9) << what;
                }
        QFont same("Sans Serif", 9);
        EXPECT_EQ(klv::print::scaledFont(same, 1.0, &printer), same);
    }
}

// A field's text broken to its width: every line within it, no letter lost or doubled, a line
// ending at a blank, "_" or ":" where one falls in it, a word wider than the field cut within.
TEST(PrintPage, WrappedLinesKeepToTheWidthAndLoseNothing)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QFont font("Arial", 8);
    const QFontMetricsF metrics(font, &printer);
    struct Case {
        const char* text;
        const char* widest;  // the field is as wide as this text
        std::vector<const char*> lines;
    };
    for (const Case& c : {Case{"", "Mellék", {""}}, Case{"Mellék", "Mellék", {"Mellék"}},
                          Case{"Dunakeszi telephelye:[1001]_Kovácsné",
                               "telephelye:[1001]_",
                               {"Dunakeszi", "telephelye:[1001]_", "Kovácsné"}},
                          Case{"Vendégszolgálati", "Mel", {}}}) {
        const double width = metrics.horizontalAdvance(QString::fromUtf8(c.widest));
        const QStringList lines = klv::print::wrappedLines(QString::fromUtf8(c.text), font, width, &printer);
        QString joined;
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
            EXPECT_TRUE(!line.isEmpty() || lines.size() == 1) << c.text;
            joined += line + (line.endsWith('_') || line.endsWith(':') ? "" : " ");
        }
        EXPECT_EQ(QString(joined).remove(' '), QString::fromUtf8(c.text).remove(' ')) << c.text;
        if (!c.lines.empty()) {
            std::vector<std::string> got;
            for (const QString& line : lines)
                got.push_back(line.toStdString());
            EXPECT_EQ(got, std::vector<std::string>(c.lines.begin(), c.lines.end())) << c.text;
        } else {
            EXPECT_GT(lines.size(), 1) << c.text;
        }
    }
}

// The area inside the margins: never nearer the paper's edge than 5 mm, nor than the device's
// own margins (outside them the preview shows nothing), whatever margin the printout asks.
TEST(PrintPage, TheAreaKeepsClearOfTheEdgesAndInsideThePaintedPart)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const double perMm = klv::print::unitsPerMm(printer);
    struct Case {
        QMarginsF device;  // the page layout's margins, mm
        double asked;      // the printout's margin, mm
        double expected;   // from the paper's edge, mm
    };
    for (const Case& c : {Case{{0, 0, 0, 0}, 1, 5}, Case{{0, 0, 0, 0}, 20, 20}, Case{{3.53, 3.53, 3.53, 3.53}, 1, 5},
                          Case{{12, 12, 12, 12}, 1, 12}, Case{{12, 12, 12, 12}, 20, 20}}) {
        printer.setPageMargins(c.device, QPageLayout::Millimeter);
        const QRectF area = klv::print::printArea(printer, QMarginsF(c.asked, c.asked, c.asked, c.asked));
        const double deviceLeft = printer.pageLayout().paintRect(QPageLayout::Millimeter).left();
        EXPECT_NEAR(area.left() / perMm + deviceLeft, c.expected, 0.01) << c.asked << " asked";
        EXPECT_NEAR(area.top() / perMm + deviceLeft, c.expected, 0.01) << c.asked << " asked";
        EXPECT_NEAR(area.width() / perMm, 210 - 2 * c.expected, 0.01) << c.asked << " asked";
        EXPECT_GE(area.left(), 0);
        EXPECT_GE(area.top(), 0);
    }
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
    // A site name of 20 characters, an extension name of 30.
    r.listText = "Dunakeszi telephelye:[1001]_Kovácsné_Szabó_Erzsébet_Annamá_2026-12-02_083000";
    r.typeName = "Mellék";
    r.info.lt = "E";
    r.info.ne = 123456.78;
    r.info.ki = klv::DateTime{klv::Date{2026, 11, 1}, {}};
    r.info.vi = klv::DateTime{klv::Date{2026, 11, 30}, klv::Time::fromHms(23, 59, 0)};
    r.info.nvi = klv::Time::fromHms(23, 59, 0);
    r.vatPercent = 27;
    r.units = {"[1001] Kovácsné Szabó Erzsébet Annamá"};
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
