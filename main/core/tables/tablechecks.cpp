/*
 * Builds the call as its export name and the path, then each text, then the number, and last the
 * flag.
 */
#include "main/core/tables/tablechecks.h"

namespace klv {

std::string TableCheckCall::describe() const
{
    std::string out = name + "(" + path;
    for (const auto& t : texts)
        out += ", " + t;
    if (number)
        out += ", " + std::to_string(*number);
    if (flag)
        out += *flag ? ", true" : ", false";
    return out + ")";
}

}  // namespace klv
