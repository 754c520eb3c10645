#pragma once
// The first operator's bill: a tab-separated text file whose items carry their date without the
// year; the user gives the year.

#include "main/core/mobile/billimport.h"
#include "platform/rights/rightproof.h"

#include <string>
#include <string_view>

namespace klv::mobile {

// The first operator's columns (from 0).
namespace tmobil {
inline constexpr int kDevice = 2, kCallType = 4, kTime = 5, kQuantity = 8, kUnit = 9, kCalled = 11, kCountry = 12,
                     kNetwork = 13, kDirection = 14, kZone = 15, kPeriod = 16, kService = 21, kNet = 22;
// The columns of an item's line.
inline constexpr int kColumns = 23;
}  // namespace tmobil

// The year of each month of a bill. A bill that holds both December and January items spans the
// turn of the year: the year typed is the year of its January, and its months from July to
// December belong to the year before. Any other bill is read in the year typed.
class BillYears {
public:
    BillYears(int typedYear, bool spansNewYear) : year_(typedYear), spans_(spansNewYear) {}
    int yearOf(int month) const { return spans_ && month >= 7 ? year_ - 1 : year_; }

private:
    int year_;
    bool spans_;
};

// Whether a line of the bill is a bill item. An item has a date in its date column, taken by its
// form so that an impossible date makes an item to refuse and not a line to pass over, or it
// carries a charge (the net charge column, or the last column of a line cut short) with more on
// the line than a label in its first column. Titles and column heads (no date, no charge), the
// totals line (a label and the charge alone) and empty lines are no items.
bool isTMobilItemLine(std::string_view line);

// Whether the file's items hold both December and January.
bool tmobilBillSpansNewYear(const std::string& path);

// Imports one bill file into TMOBIL.DBF of the site folder; yearText as the user typed it (a text
// that is no year files nothing and says so). Throws FileError or DbError; items filed before an
// error stay.
BillImportResult ImportTMobilBill(RightProof<rights::Imp>, const std::string& path, const std::string& yearText,
                                  Database& site, const std::string& sharedFolder, BillImportEvents& events);

}  // namespace klv::mobile
