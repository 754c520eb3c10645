/*
 * Joins the ids with commas inside brackets, so {3,1,2} becomes "[3,1,2]" and no ids give "[]".
 */
#include "main/core/lists/rowidarray.h"

namespace klv::lists {

std::string rowIdArray(const std::vector<int64_t>& ids)
{
    std::string json = "[";
    json.reserve(ids.size() * 8 + 2);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            json += ',';
        json += std::to_string(ids[i]);
    }
    json += ']';
    return json;
}

}  // namespace klv::lists
