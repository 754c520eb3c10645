#pragma once
// The lines of totals that the desktop program's exports put under a list: the number of calls,
// the net total, its VAT and the gross total, each with its label from the caller's words.

#include "export/core/exportrequest.h"

#include <string>
#include <vector>

namespace klv::exporter {

struct TotalLine {
    std::string label;
    double value = 0;
    bool money = false;
    std::string text;  // the value as shown in text formats

    // The label and the value as one line of text.
    std::string line() const { return label + (label.empty() || label.back() == ' ' ? "" : " ") + text; }
};

// Empty for a batch export, which writes no totals.
std::vector<TotalLine> listTotals(const ExportRequest& request, int64_t calls);

}  // namespace klv::exporter
