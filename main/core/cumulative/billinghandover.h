#pragma once
// Hand-overs of a cumulative list to billing: the monthly billing table (a dBase file of the
// gross amount per unit for one month) and the ERP text file of the PIN owners' amounts.

#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

struct CumulativeRow;

struct BillingMonth {
    int year = 0;
    int month = 0;
};

// "yyyy.mm": characters 1-4 a year from 2001 to 2099, characters 6-7 a month from 1 to 12;
// nullopt otherwise.
std::optional<BillingMonth> parseBillingMonth(const std::string& text);

// Writes a new dBase table MELLEK C12, BRUTTO N19.2, EVSZAM N4, HONAP N2 with one row per list
// row that has a unit code (structure rows too; the total row left out): the gross amount (net
// plus VAT) of the row. Throws FileError.
void WriteBillingDbf(const std::vector<CumulativeRow>& rows, const std::string& path, BillingMonth month,
                     int vatPercent);

// The ERP text hand-over of the site's last list (gongy.dbf): one line per PIN code of the list
// whose owner has a personnel number, ordered by that number, into folder + "atad" + yy + mm +
// ".txt" after the period's start. A PIN with several versions gives one line, with the
// personnel number of its latest version. Returns the file written, empty when the list has no
// such PIN. Throws DbError, FileError.
std::string WriteSapTextFile(Database& site, const std::string& folder, int vatPercent);

}  // namespace klv::cumulative
