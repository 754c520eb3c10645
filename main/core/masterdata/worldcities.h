#pragma once
// The major international cities (kodnvar.db, shared data folder): an international code with
// the city pricing shows for numbers that begin with it.

#include <string>

namespace klv {

inline constexpr const char* kCityTable = "kodnvar.db";
inline constexpr const char* kCityNameIndex = "Varos";

// A city row is kept only with its number: a row without one names no call. Refused "@cNoKod"
// for a blank one.
void checkCityCode(const std::string& code);

// Creates the index "Varos" on the city names when it is missing (the order by name uses it).
// Throws DbError.
void ensureCityNameIndex(const std::string& sharedDataPath);

}  // namespace klv
