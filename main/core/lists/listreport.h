#pragma once
// The graphic report of a call list: a title block on the first page (operator, list, type,
// units, the totals with VAT and rounding, the subscription block of extension and trunk lists,
// period, daily window and detail limit), a caption line on every page, one line per row in the
// shown columns, and the page number with the list's name at the foot of every page. The
// columns are laid out by the shared print layout: widened to the width of the page when they
// fit, else in a smaller font down to the readable limit, else continued on following pages.

#include "main/core/lists/listinfo.h"

#include <QFont>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPagedPaintDevice;

namespace klv::lists {

struct ReportTotals {
    double net = 0;
    double vat = 0;
    double rounding = 0;
    double gross = 0;
    bool feeBlock = false;  // extension and trunk lists
    double fee = 0;
    double feeVat = 0;
    double feeGross = 0;
};
// Net and fee to three decimals, VAT to the cent, the gross to whole forints, each tie to even.
ReportTotals reportTotals(const ListInfo& info, int vatPercent);

struct ListReport {
    std::string title;  // the print job's name: the list table's file name
    std::string operatorName;
    std::string listText;  // site name + ":" + the list's name
    std::string typeName;
    ListInfo info;
    int vatPercent = 0;
    std::vector<std::string> units;  // lines of the units file

    // The list fields in the grid's order, the shown ones marked.
    std::vector<std::string> fields;
    std::vector<bool> visible;
    std::function<std::string(const std::string& field)> caption;
    std::function<bool(const std::string& field)> rightAligned;
    int64_t rows = 0;
    std::function<std::string(int64_t row, const std::string& field)> text;

    QFont font;                // the detail lines; the captions take it bold
    int leftMarginMm = 20;     // RMargin
    int correctPercent = 360;  // RCorrect: the share of the width the columns span, 360 = all of it
    int language = 0;
};

// The bold face of a font. A style chosen by name ("Condensed Italic") would keep the font
// from turning bold, so the bold face is asked for by weight, slant and width instead.
QFont boldFont(const QFont& font);

// Paints the report on the device's pages (a printer or a PDF writer); false when painting could
// not start.
bool paintListReport(QPagedPaintDevice& device, const ListReport& report);

}  // namespace klv::lists
