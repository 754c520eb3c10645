// The exchange types of KOZPONT.DB (shared data folder), for the site windows' type combos.
#pragma once

#include <string>
#include <vector>

namespace klv {

// The Kozpont column in table order, or ordered by name; empty when the table is missing.
std::vector<std::string> exchangeTypes(const std::string& sharedDataPath, bool byName);

}  // namespace klv
