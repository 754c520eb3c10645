/*
 * Hands out data rows across a run of sheets, opening a new sheet and writing its heading whenever
 * none is open or the current one is full.
 */
#include "platform/xls/sheetseries.h"

namespace klv::xls {

SheetSeries::SheetSeries(Workbook& book, std::string name, int headingRows, std::function<void(Sheet&)> writeHeading)
    : book_(book), name_(std::move(name)), headingRows_(headingRows), writeHeading_(std::move(writeHeading))
{
    // The heading must leave at least one row of a sheet for data.
    if (headingRows_ < 0 || headingRows_ >= Workbook::maxRows())
        throw XlsError("a heading of " + std::to_string(headingRows_) + " rows leaves no room for data");
}

Sheet& SheetSeries::openSheet()
{
    ++sheets_;
    // The first sheet takes the bare name, the later ones " (2)", " (3)" and so on; addSheet may
    // still alter a name that clashes with another sheet.
    current_ = &book_.addSheet(sheets_ == 1 ? name_ : name_ + " (" + std::to_string(sheets_) + ")");
    if (writeHeading_)
        writeHeading_(*current_);
    // Data rows start right below the heading on every sheet of the run.
    nextRow_ = headingRows_;
    return *current_;
}

SheetSeries::Place SheetSeries::nextRow()
{
    if (!current_ || nextRow_ >= Workbook::maxRows())
        openSheet();
    return {current_, nextRow_++};
}

}  // namespace klv::xls
