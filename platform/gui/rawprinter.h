#pragma once
// The raw destination of the printer that a print dialog chose: its CUPS queue, or, when the
// dialog prints to a file (which Qt writes as PDF), a destination that takes documents only,
// named as the dialog names that choice.

#include "platform/print/rawprintjob.h"

#include <memory>

class QPrinter;

namespace klv {

std::unique_ptr<RawPrintJob> rawJobForPrinter(const QPrinter& printer);

}  // namespace klv
