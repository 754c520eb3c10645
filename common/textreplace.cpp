/*
 * ReplaceAllIn rebuilds the string through ReplaceAllStr. ReplaceAllStr scans the source left to
 * right, copying the gaps and the replacements into a new string. FillArgs copies a text in one
 * pass, putting an argument in place of each %1 to %9 that has one.
 */
#include "common/textreplace.h"

namespace klv {

void ReplaceAllIn(std::string& s, std::string_view oldPat, std::string_view newPat)
{
    s = ReplaceAllStr(s, oldPat, newPat);
}

std::string ReplaceAllStr(std::string_view s, std::string_view oldPat, std::string_view newPat)
{
    // An empty pattern would match at every position, so the text is returned unchanged.
    if (oldPat.empty())
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t from = 0;
    // Searching resumes in s after each match, never in out, so inserted text is never matched
    // again.
    for (size_t hit = s.find(oldPat); hit != std::string_view::npos; hit = s.find(oldPat, from)) {
        out.append(s, from, hit - from);
        out.append(newPat);
        from = hit + oldPat.size();
    }
    out.append(s, from);
    return out;
}

std::string FillArgs(std::string_view text, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only one digit is read, so "%10" is "%1" followed by '0'.
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out.append(*(args.begin() + n));
                // This also skips the digit, so the argument's own text is never read as a
                // placeholder.
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace klv
