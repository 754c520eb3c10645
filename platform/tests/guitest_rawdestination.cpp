// Which destinations take character-mode (raw) printing: a CUPS queue whatever its driver, as a
// raw job skips it, but not one whose output is a file (a PDF writer, a file device); the print
// dialog's printing to a file never, since it writes PDF; the file destination of the tests
// always.
#include "platform/gui/rawprinter.h"
#include "platform/print/rawprintjob.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace klv {
namespace {

// Each case gives passesRawData a queue description and its expected answer; only queues with both
// flags true whose driver or device names neither a PDF writer nor a file expect raw lines.
TEST(RawDestination, QueuesTakeRawLinesUnlessTheirOutputIsAFile)
{
    struct Case {
        const char* what;
        QueueDriver queue;
        bool raw;
    };
    // "CUPS-PDF:/" beside "cups-pdf:/" expects the PDF writer to be found whatever the letter
    // case; since empty names with both flags true still expect raw, the last two cases are
    // refused by their flags alone.
    const std::vector<Case> cases{
        {"a queue without a driver", {true, true, "Local Raw Printer", "usb://EPSON/LQ-690"}, true},
        {"a dot-matrix printer with its own driver", {true, true, "Epson 9-Pin Series", "parallel:/dev/lp0"}, true},
        {"a PostScript driver", {true, true, "Generic PostScript Printer", "socket://192.168.1.20"}, true},
        {"a driverless printer", {true, true, "HP LaserJet MFP - IPP Everywhere", "ipp://hp.local/ipp/print"}, true},
        {"a queue of another server", {true, true, "Remote Printer", "ipp://server/printers/epson9"}, true},
        {"what CUPS did not describe further", {true, true, "", ""}, true},
        {"a PDF writer", {true, true, "Generic CUPS-PDF Printer (w/ options)", "cups-pdf:/"}, false},
        {"a PDF writer by its device", {true, true, "Local Raw Printer", "CUPS-PDF:/"}, false},
        {"a PDF writer by its driver", {true, true, "Generic PDF Printer", "lpd://server/pdf"}, false},
        {"a queue that writes a file", {true, true, "Local Raw Printer", "file:///var/spool/lpt1.prn"}, false},
        {"a file queue with a driver", {true, true, "Epson 9-Pin Series", "file:/dev/null"}, false},
        {"raw jobs switched off", {true, false, "Local Raw Printer", "usb://EPSON/LQ-690"}, false},
        {"no such queue", {false, false, "", ""}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesRawData(c.queue), c.raw) << c.what;
}

// Each case builds a fresh job through one factory and checks its raw support and reported name.
TEST(RawDestination, ChosenPrintersAndFiles)
{
    testing::TempFolder temp;
    // Nothing but the loopback: a CUPS server that is not there.
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    // Jobs made from a QPrinter that writes a file report the dialog's own name for printing to a
    // file, fetched through the same translation lookup so that it matches the language in use.
    const std::string printToFile = QCoreApplication::translate("QPrintDialog", "Print to File (PDF)").toStdString();
    struct Case {
        const char* what;
        std::function<std::unique_ptr<RawPrintJob>()> destination;
        bool raw;
        std::string name;
    };
    const std::vector<Case> cases{
        {"the dialog's PDF file",
         [&] {
             QPrinter printer;
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(QString::fromStdString(temp.path() + "lista.pdf"));
             return rawJobForPrinter(printer);
         },
         false, printToFile},
        {"a file by another name, still written as PDF",
         [&] {
             QPrinter printer;
             // No output format is set; the case expects the job to treat it as PDF anyway,
             // despite the .prn suffix.
             printer.setOutputFileName(QString::fromStdString(temp.path() + "lpt1.prn"));
             return rawJobForPrinter(printer);
         },
         false, printToFile},
        {"a queue CUPS does not know", [] { return cupsRawPrintJob("nincs_ilyen"); }, false, "nincs_ilyen"},
        {"the file destination", [&] { return fileRawPrintJob(temp.path() + "lpt1.prn"); }, true,
         temp.path() + "lpt1.prn"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<RawPrintJob> job = c.destination();
        EXPECT_EQ(job->supportsRaw(), c.raw) << c.what;
        EXPECT_EQ(job->printerName(), c.name) << c.what;
        // Only jobs that refuse raw data are begun, and each must fail with an error text to show.
        if (!c.raw) {
            EXPECT_FALSE(job->begin("lista")) << c.what;
            EXPECT_FALSE(job->errorText().empty()) << c.what;
        }
    }
    // Refusing to begin must not leave the PDF behind, although the first printer pointed at it.
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "lista.pdf"));
}

}  // namespace
}  // namespace klv

int main(int argc, char** argv)
{
    // A QApplication has to exist before the cases make QPrinter objects and ask for translations.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
