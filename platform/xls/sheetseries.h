#pragma once
// A list longer than a sheet runs on over further sheets: when a sheet is full, the next row
// opens a new sheet named after the first with " (2)", " (3)" ... added, whose first rows
// repeat the heading, so a long list never overruns a sheet's row numbers.

#include "platform/xls/workbook.h"

#include <functional>
#include <string>

namespace klv::xls {

class SheetSeries {
public:
    // writeHeading fills a new sheet's first headingRows rows (and sets its column widths).
    SheetSeries(Workbook& book, std::string name, int headingRows, std::function<void(Sheet&)> writeHeading);

    struct Place {
        Sheet* sheet;
        int row;
    };
    // Where the next data row goes; the first call opens the first sheet.
    Place nextRow();
    int sheetCount() const { return sheets_; }

private:
    Sheet& openSheet();

    Workbook& book_;
    std::string name_;
    int headingRows_;
    std::function<void(Sheet&)> writeHeading_;
    Sheet* current_ = nullptr;
    int nextRow_ = 0;
    int sheets_ = 0;
};

}  // namespace klv::xls
