#pragma once
// TfrmMobLstPrint: the printed page of the mobile list shown: a title band with the device, the
// report kind, the period, the item count and the net sum; the column headings; one line per
// row; and the page number at the foot of each page. Column widths follow the widest text of
// each column, laid out by the shared print layout (a smaller font down to the readable limit,
// then the columns that do not fit on following pages).

#include "main/core/mobile/mobilelist.h"

#include <string>

class QPagedPaintDevice;

namespace klv::mobile {

struct MobilePrintHeader {
    std::string device;
    std::string reportKind;  // the tab's caption
    std::string startText;
    std::string endText;
    std::string netSumText;
};

// Paints the list onto the device page by page; returns the number of pages.
int printMobileList(QPagedPaintDevice& device, const MobileListData& list, MobileDisplayTexts& texts,
                    const MobilePrintHeader& header);

}  // namespace klv::mobile
