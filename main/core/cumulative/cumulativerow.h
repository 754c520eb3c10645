#pragma once
// One row of a cumulative list (gongy.dbf, BatGongy.DBF, a saved ".gnl"): a unit version, a
// node of the tree or the grand total, with its calls summed per direction.

#include "main/core/cumulative/cumulativekind.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

// Exp of the row.
inline constexpr const char* kUnitRow = "1";
inline constexpr const char* kStructureRow = "0";
inline constexpr const char* kTotalRow = "2";
// egyseg and trx of the grand-total row: it sorts last.
inline constexpr const char* kTotalCode = "++++++++";
inline constexpr int64_t kTotalTrx = 999999999;

struct DirectionSums {
    int64_t count = 0;
    double charge = 0;
    int64_t seconds = 0;
};

struct CumulativeRow {
    std::string egyseg;  // unit or node code
    std::string nev;
    std::string ktgh;    // node code of a structure row, the node of a unit row of a tree
    std::string parent;  // parent node of a structure row, the node of a unit row of a tree
    std::string datum;   // the period label once the list is complete
    std::string exp = kUnitRow;
    std::string maszk;  // "*": the unit code is a PIN to be masked
    std::string mobil;  // mobile devices billed to the unit
    std::array<DirectionSums, kDirectionCount> dir{};
    int64_t dur = 0;  // sum of the four directions' seconds
    int64_t db = 0;   // sum of the four counts
    double ossz = 0;  // sum of the four charges (no fee, no mobile cost)
    int64_t trx = 0;
    int64_t strl = 0;
    double elof = 0;   // subscription fee
    double mobNd = 0;  // billed mobile cost
    double magan = 0;  // charge of private calls
    double hivat = 0;  // charge of all other calls

    bool isUnit() const { return exp == kUnitRow; }
    bool isStructure() const { return exp == kStructureRow; }
    bool isTotal() const { return exp == kTotalRow; }

    // db, DUR and ossz from the four directions.
    void sumDirections();
    // Adds the direction sums, ossz, db, DUR, fee, private and official charges of another row.
    void add(const CumulativeRow& other, bool withMobile);
};

// Re-creates table (the cumulative totals layout) in db and writes the rows in order, in one
// transaction. Throws DbError.
void writeCumulativeTable(Database& db, std::string_view table, const std::vector<CumulativeRow>& rows);

// Every row of a table of the cumulative totals layout, in table order. Columns a table lacks
// (a list saved by another program) read as empty. Throws DbError.
std::vector<CumulativeRow> readCumulativeTable(Database& db, std::string_view table);

}  // namespace klv::cumulative
