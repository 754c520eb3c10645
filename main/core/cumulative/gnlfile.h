#pragma once
// A saved cumulative list (".gnl"): a dBase table of the displayed rows with every column of
// the list, the VAT and the gross amount. Lists that the batch program saves open too: a
// column a file lacks reads as empty.

#include <string>
#include <vector>

namespace klv::cumulative {

struct CumulativeRow;

// Writes the rows (as shown: filtered and ordered) into a new dBase file. Throws FileError.
void writeGnlFile(const std::vector<const CumulativeRow*>& rows, const std::string& path, int vatPercent);
// Every row of a saved list. Throws FileError.
std::vector<CumulativeRow> readGnlFile(const std::string& path);

}  // namespace klv::cumulative
