// The codes that begin a number, longest first, as the classification's prefix searches ask
// for them; codes added in any order, later extended by longer ones, and of other characters.

#include "calc/prefixtrie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using klv::calc::PrefixTrie;

namespace {

// "length:value" of every code met, longest first, until stopAt is met.
std::string met(const PrefixTrie<int>& trie, std::string_view number, size_t minLength, size_t maxLength,
                int stopAt = -1)
{
    std::string out;
    trie.longestFirst(number, minLength, maxLength, [&](size_t length, int value) {
        out += (out.empty() ? "" : " ") + std::to_string(length) + ":" + std::to_string(value);
        return value == stopAt;
    });
    return out;
}

}  // namespace

TEST(PrefixTrie, CodesThatBeginANumberLongestFirst)
{
    PrefixTrie<int> trie;
    // A code that first ends a path and is then extended, a code added twice, a code that is not
    // all digits, and the empty code.
    trie.add("061234", 1);
    trie.add("06", 2);
    trie.add("0612", 3);
    trie.add("06123456", 4);
    trie.add("0612", 99);
    trie.add("06#1", 5);
    trie.add("", 6);

    struct Case {
        const char* number;
        size_t minLength, maxLength;
        int stopAt;
        const char* expected;
    } cases[] = {
        {"0612345678", 1, 16, -1, "8:4 6:1 4:3 2:2"},
        {"0612345678", 0, 16, -1, "8:4 6:1 4:3 2:2 0:6"},
        {"0612345678", 1, 7, -1, "6:1 4:3 2:2"},  // no code longer than the bound
        {"0612345678", 1, 16, 1, "8:4 6:1"},      // the search ends where the caller says so
        {"061299", 1, 16, -1, "4:3 2:2"},
        {"0612", 1, 16, -1, "4:3 2:2"},  // a number no longer than a code
        {"06#199", 1, 16, -1, "4:5 2:2"},
        {"07", 1, 16, -1, ""},
        {"", 0, 16, -1, "0:6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(met(trie, c.number, c.minLength, c.maxLength, c.stopAt), c.expected) << c.number;

    ASSERT_NE(trie.find("0612"), nullptr);
    EXPECT_EQ(*trie.find("0612"), 3) << "the first value of a code added twice stays";
    EXPECT_EQ(*trie.find("061234"), 1);
    EXPECT_EQ(*trie.find(""), 6);
    EXPECT_EQ(trie.find("061"), nullptr);
    EXPECT_EQ(trie.find("0612345"), nullptr);
    EXPECT_EQ(trie.find("06123456789"), nullptr);
    EXPECT_EQ(trie.longest(), 8u);
}

TEST(PrefixTrie, MoreCodesOnOneNumberThanAWalkKeepsAtHand)
{
    PrefixTrie<int> trie;
    const std::string number(40, '5');
    for (int n = 1; n <= 40; ++n)
        trie.add(number.substr(0, static_cast<size_t>(n)), n);
    std::vector<size_t> lengths;
    trie.longestFirst(number, 1, 40, [&](size_t length, int value) {
        EXPECT_EQ(static_cast<size_t>(value), length);
        lengths.push_back(length);
        return false;
    });
    ASSERT_EQ(lengths.size(), 40u);
    EXPECT_EQ(lengths.front(), 40u);
    EXPECT_EQ(lengths.back(), 1u);
}
