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

TEST(CutWithMark, ALongTextEndsInAMarkAtItsWidthAndAShortOneStaysWhole)
{
    const struct {
        const char* text;
        size_t width;
        const char* cut;
    } cases[] = {
        {"abcdef", 6, "abcdef"},   {"abcdefg", 6, "abcde…"},
        {"árvíztűrő", 5, "árví…"},  // counted in characters, never a character cut in two
        {"abc   ", 3, "abc"},       // trailing blanks are not kept by the tables
        {"ab  cd", 4, "ab …"},     {"", 3, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutWithMark(c.text, c.width), c.cut) << c.text;
        EXPECT_EQ(longerThan(c.text, c.width), std::string(c.cut).ends_with("…")) << c.text;
    }
}

}  // namespace
}  // namespace klv
