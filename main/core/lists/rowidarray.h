#pragma once
// Row ids handed to one statement as a single bound text: the JSON array that json_each() reads.

#include <cstdint>
#include <string>
#include <vector>

namespace klv::lists {

// "[3,1,2]": json_each() gives the ids back in this order, with their positions as its key.
std::string rowIdArray(const std::vector<int64_t>& ids);

}  // namespace klv::lists
