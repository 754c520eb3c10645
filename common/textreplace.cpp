#include "common/textreplace.h"

namespace klv {

void ReplaceAllIn(std::string& s, std::string_view oldPat, std::string_view newPat)
{
    s = ReplaceAllStr(s, oldPat, newPat);
}

std::string ReplaceAllStr(std::string_view s, std::string_view oldPat, std::string_view newPat)
{
    if (oldPat.empty())
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t from = 0;
    for (size_t hit = s.find(oldPat); hit != std::string_view::npos; hit = s.find(oldPat, from)) {
        out.append(s, from, hit - from);
        out.append(newPat);
        from = hit + oldPat.size();
    }
    out.append(s, from);
    return out;
}

}  // namespace klv
