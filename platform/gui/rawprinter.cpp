/*
 * Picks the raw print job for a QPrinter that a print dialog set up: a documents-only destination
 * for file output, otherwise the named CUPS queue.
 */
#include "platform/gui/rawprinter.h"

#include <QCoreApplication>
#include <QPrinter>

namespace klv {

std::unique_ptr<RawPrintJob> rawJobForPrinter(const QPrinter& printer)
{
    // An output file name counts as printing to a file even when the format is not PDF.
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return documentOnlyDestination(
            QCoreApplication::translate("QPrintDialog", "Print to File (PDF)").toStdString());
    return cupsRawPrintJob(printer.printerName().toStdString());
}

}  // namespace klv
