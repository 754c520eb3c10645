/*
 * Runs ReplaceAllStr and ReplaceAllIn on the same cases, and checks that FillArgs fills each
 * placeholder once from its argument.
 */
#include "common/textreplace.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

// One replacement case: the text, the pattern, its replacement and the expected result.
struct ReplaceCase {
    const char* text;
    const char* oldPat;
    const char* newPat;
    const char* result;
};

TEST(ReplaceAll, EveryOccurrenceLeftToRight)
{
    // "aaaa" with "aa" matches at 0 and 2 only, so matches never overlap. The UTF-8 'ű' is
    // replaced as its byte sequence, and the other accented letters stay untouched.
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

TEST(FillArgs, EachPlaceFilledOnceFromItsArgument)
{
    EXPECT_EQ(FillArgs("%1: %2; kept as %3", {"a%2.txt", "why %1", "a%2.txt.bad"}),
              "a%2.txt: why %1; kept as a%2.txt.bad")
        << "an argument's own %N is never filled again";
    EXPECT_EQ(FillArgs("%2 before %1", {"one", "two"}), "two before one");
    // "%3" has no third argument and stays, and the final "%" has no digit after it and stays.
    EXPECT_EQ(FillArgs("%1 of %3, 100%", {"x"}), "x of %3, 100%") << "a place without its argument stays";
    // The first '%' is followed by '%', not a digit, so it is kept, and then "%1" is filled:
    // "%x%".
    EXPECT_EQ(FillArgs("%%1%", {"x"}), "%x%");
}

}  // namespace
}  // namespace klv
