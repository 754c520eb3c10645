#pragma once
// The rows of a table as an import compares them, and the copies of a table an import keeps
// beside it (platform/tableio/tableimport.h).

#include <cstdint>
#include <string>
#include <vector>

namespace klv {

class Database;

// The rows of a table, each by a hash of its values in order (a row there twice counts twice),
// and a digest of the whole table with the place of each row, to tell whether another program
// changed it.
struct TableRows {
    std::vector<uint64_t> rows;  // sorted
    std::string whole;           // with withWhole only
};
TableRows readRows(Database& db, const std::string& table, bool withWhole);

// How many rows of `a` `b` holds too, a row that is there twice counting twice.
int64_t rowsInBoth(const TableRows& a, const TableRows& b);

// Copies the table as it is (`now` its rows) to `backup` before an import changes it. The copy an
// earlier import left there is kept as an older copy only when it holds rows the table has lost
// since and no kept copy holds the same rows; of the older copies the latest two stay, numbered
// from 1 in the order they were made ("<backup>1", "<backup>2"). Returns the name the earlier copy
// was kept under, "" for none. In the caller's transaction.
std::string copyBeforeImport(Database& db, const std::string& table, const std::string& backup, const TableRows& now);

}  // namespace klv
