#include "common/utf8text.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

TEST(ToUtf8ByTable, EveryByteThroughTheTable)
{
    std::array<char32_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<char32_t>(i);
    table[0xF5] = U'ő';     // two bytes
    table[0x80] = U'€';     // three bytes
    table[0x81] = 0x1F4DE;  // four bytes
    table[0x82] = 0xD800;   // no character

    EXPECT_EQ(ToUtf8ByTable("abc", table), "abc");
    EXPECT_EQ(ToUtf8ByTable("t\xF5z", table), "tőz");
    EXPECT_EQ(ToUtf8ByTable("\x80", table), "€");
    EXPECT_EQ(ToUtf8ByTable("\x81", table), "\xF0\x9F\x93\x9E");
    EXPECT_EQ(ToUtf8ByTable("\x82", table), "\xEF\xBF\xBD");
    EXPECT_EQ(ToUtf8ByTable("\xE9", table), "é");  // same code point: Latin-1 range
    EXPECT_EQ(ToUtf8ByTable(std::string_view("a\0b", 3), table), std::string("a\0b", 3));
    EXPECT_EQ(ToUtf8ByTable("", table), "");
}

TEST(Utf8Length, CharactersAndStrayBytes)
{
    EXPECT_EQ(utf8Length("abc"), 3u);
    EXPECT_EQ(utf8Length("árvíztűrő"), 9u);
    EXPECT_EQ(utf8Length("\xF0\x9F\x93\x9E"), 1u);
    EXPECT_EQ(utf8Length("a\xF5z"), 3u);    // a stray byte is one character
    EXPECT_EQ(utf8Length("\xE2\x82"), 2u);  // cut sequence
    EXPECT_EQ(utf8Length("\xC0\xAF"), 2u);  // overlong form
    EXPECT_EQ(toCodePoints("t\xC5\x91z"), U"tőz");
}

}  // namespace
}  // namespace klv
