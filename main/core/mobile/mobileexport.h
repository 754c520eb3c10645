#pragma once
// The exports of the mobile list shown: an Excel 5 workbook, delimited text, fixed-width text,
// an HTML page and an Excel 2003 XML workbook, each with the list's columns and rows in their
// current order. Each writes the file under a temporary name and puts it in place when complete;
// throws FileError (or XlsError) when the file cannot be written.

#include "main/core/mobile/mobilelist.h"

#include <string>

namespace klv::mobile {

// What the headers of the exports name: the device, the period texts and the currency text.
struct MobileExportHeader {
    std::string device;
    std::string startText;
    std::string endText;
    std::string currencyText = " Ft";
};

// The file name the export proposes: device, a space, the tab's caption, "_", start and end as
// "yyyymmddhhnnss".
std::string mobileExportName(const std::string& device, int tab, const MobilePeriod& period);

// The endings of the export filters 1 to 5.
const char* mobileExportEnding(int filter);

void ExportMobileXls(const MobileListData& list, MobileDisplayTexts& texts, const MobileExportHeader& header,
                     const std::string& path);
void ExportMobileCsv(const MobileListData& list, const std::string& path);
void ExportMobileTxt(const MobileListData& list, const MobileExportHeader& header, const std::string& path);
void ExportMobileHtml(const MobileListData& list, const std::string& path);
void ExportMobileXml(const MobileListData& list, const std::string& path);

// Runs the export of a filter (1 xls, 2 csv, 3 txt, 4 html, 5 xml) into path, which gets the
// filter's ending unless it ends in it already ("fontos.v1" as csv: "fontos.v1.csv"); returns the
// path written.
std::string exportMobileList(int filter, const MobileListData& list, MobileDisplayTexts& texts,
                             const MobileExportHeader& header, const std::string& path);

}  // namespace klv::mobile
