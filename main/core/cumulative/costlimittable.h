#pragma once
// The cost-limit table kkrt.dbf of the site folder (the data module's old kktabla): per cost
// centre and unit the net charges of each month of a year beside a yearly budget, filled month
// by month from a cost-centre cumulative list. The total row sorts last and sums the
// cost-centre rows.

#include "platform/rights/rightproof.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

struct CumulativeRow;

inline constexpr int kMonthCount = 12;
inline constexpr const char* kCostLimitTable = "kkrt.dbf";
inline constexpr const char* kCostLimitBackup = "kkrt.bak";

// JANUAR .. DECEMBER, the month columns in table order.
const std::array<const char*, kMonthCount>& monthColumns();

// The key of a list row: the cost centre padded to 6, the separator "\";\"" and the unit
// padded to 8. The column holds 17 characters: a longer key is cut to them, and a row is found
// again by the cut key. Trailing blanks are not part of a stored text, so they are cut here too.
std::string costLimitKey(const std::string& costCentre, const std::string& unit);
// Eight characters U+00FF, the separator and "++++++": sorts after every other key (a dBase file
// holds the eight as the byte 0xFF, U+02D9 in Windows-1250).
const std::string& costLimitTotalKey();

struct CostLimitRow {
    std::string key;
    std::string name;
    std::array<double, kMonthCount> months{};
    double yearlyBudget = 0;  // KK_HO

    // Cost-centre rows have a unit part that begins "K_"; they are drawn bold and summed into
    // the total row.
    bool isCostCentre() const;
    bool isTotal() const { return key == costLimitTotalKey(); }
    // The calculated columns: the year's sum, the average of the months above 0 (whole
    // number), and the per cent by which those months exceed their share of the budget.
    double sum() const;
    int64_t monthlyAverage() const;
    int64_t monthlyOverrun() const;
    // A month above the yearly budget is shown in red.
    bool monthOverBudget(int month) const { return months[static_cast<size_t>(month)] > yearlyBudget; }
};

// A file that is not a cost-limit table; the table is left as it was.
class CostLimitFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CostLimitTable {
public:
    // The table must exist (the site's table check makes it); its index "egyseg" is created when
    // missing.
    explicit CostLimitTable(Database& site);

    // Every row, ordered by key.
    std::vector<CostLimitRow> rows();

    // Writes the net total of every row of a cumulative list (the total row left out) into the
    // month (1..12); a key met for the first time gets a row with budget 0. The total row gets
    // the month's sum over the cost-centre rows. One transaction.
    void recordMonth(RightProof<rights::TotalRep>, const std::vector<CumulativeRow>& list, int month,
                     const std::string& totalName);

    // Sets the name and the yearly budget (whole number) of the row of that key.
    void setNameAndBudget(RightProof<rights::TotalRep>, const std::string& key, const std::string& name, double budget);
    // Empties the table.
    void clear(RightProof<rights::TotalRep>);
    // Sets one month (1..12), or all twelve, to 0 in every row; names and budgets stay.
    void resetMonth(RightProof<rights::TotalRep>, int month);
    void resetAllMonths(RightProof<rights::TotalRep>);

    // Copies the table into a new dBase file. Throws FileError.
    void saveTo(const std::string& path);
    // Replaces the table by the rows of a dBase file of the table's layout; the table before
    // is kept as kkrt.bak. The file is read and checked whole before anything changes: a file
    // of another layout or with a value that is not a number throws CostLimitFileError, an
    // unreadable one FileError, and the table stays as it was.
    void openFrom(RightProof<rights::TotalRep>, const std::string& path);

private:
    Database& db_;
};

}  // namespace klv::cumulative
