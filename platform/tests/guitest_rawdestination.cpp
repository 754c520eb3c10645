// Which destinations take character-mode (raw) printing: a CUPS queue only when it has no driver
// of its own; the print dialog's printing to a file never, since it writes PDF; the file
// destination of the tests always.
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

TEST(RawDestination, QueuesTakeRawLinesOnlyWithoutADriver)
{
    struct Case {
        const char* what;
        QueueDriver queue;
        bool raw;
    };
    const std::vector<Case> cases{
        {"a queue without a driver", {true, true, "Local Raw Printer"}, true},
        {"a PostScript driver", {true, true, "Generic PostScript Printer"}, false},
        {"a driverless printer", {true, true, "HP LaserJet MFP - IPP Everywhere"}, false},
        {"a PDF writer", {true, true, "Generic CUPS-PDF Printer (w/ options)"}, false},
        {"a queue of another server", {true, true, "Remote Printer"}, false},
        {"raw jobs switched off", {true, false, "Local Raw Printer"}, false},
        {"no such queue", {false, false, ""}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesRawData(c.queue), c.raw) << c.what;
}

TEST(RawDestination, ChosenPrintersAndFiles)
{
    testing::TempFolder temp;
    // Nothing but the loopback: a CUPS server that is not there.
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);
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
        if (!c.raw) {
            EXPECT_FALSE(job->begin("lista")) << c.what;
            EXPECT_FALSE(job->errorText().empty()) << c.what;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "lista.pdf"));
}

}  // namespace
}  // namespace klv

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
