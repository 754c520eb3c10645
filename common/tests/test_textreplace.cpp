#include "common/textreplace.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

struct ReplaceCase {
    const char* text;
    const char* oldPat;
    const char* newPat;
    const char* result;
};

TEST(ReplaceAll, EveryOccurrenceLeftToRight)
{
    const ReplaceCase cases[] = {
        {"a b  c", " ", "&nbsp;", "a&nbsp;b&nbsp;&nbsp;c"},
        {"R&D & Co", "&", "&amp;", "R&amp;D &amp; Co"},  // new text holds the old one
        {"aaa", "a", "aa", "aaaaaa"},
        {"aaaa", "aa", "a", "aa"},  // replaced text is not searched again
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"", "a", "b", ""},
        {"abcabc", "abc", "", ""},
        {"árvíztűrő", "ű", "u", "árvízturő"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceAllStr(c.text, c.oldPat, c.newPat), c.result);
        std::string s = c.text;
        ReplaceAllIn(s, c.oldPat, c.newPat);
        EXPECT_EQ(s, c.result);
    }
}

}  // namespace
}  // namespace klv
