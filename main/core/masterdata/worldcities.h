#pragma once
// The major international cities (kodnvar.db, shared data folder): an international code with
// the city pricing shows for numbers that begin with it.

#include <cstdint>
#include <string>

namespace klv {

inline constexpr const char* kCityTable = "kodnvar.db";
inline constexpr const char* kCityNameIndex = "Varos";

class Database;

// The rule of a city row as the grid writes it: a row without a number names no call ("@cNoKod"),
// the number fits its column ("@cTooLong") and no other row has it ("@cCodeExists"). rowId is
// the row's rowid, 0 for a new row.
void checkCityRow(Database& db, int64_t rowId, const std::string& code);

// Creates the index "Varos" on the city names when it is missing (the order by name uses it).
// Throws DbError.
void ensureCityNameIndex(const std::string& sharedDataPath);

}  // namespace klv
