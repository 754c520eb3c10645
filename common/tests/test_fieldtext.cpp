/*
 * Checks PadFieldText: the padding side by field kind, texts at or over the width left whole,
 * widths of zero or below, UTF-8 counted by character, and the 30-blank cap.
 */
#include "common/fieldtext.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

TEST(PadFieldText, SideByKindAndThirtyBlankCap)
{
    EXPECT_EQ(PadFieldText(FieldKind::Character, 6, "abc"), "abc   ");
    EXPECT_EQ(PadFieldText(FieldKind::Other, 6, "12.5"), "  12.5");
    EXPECT_EQ(PadFieldText(FieldKind::Character, 3, "abcdef"), "abcdef");  // never cut
    EXPECT_EQ(PadFieldText(FieldKind::Other, 3, "abc"), "abc");
    EXPECT_EQ(PadFieldText(FieldKind::Character, 0, ""), "");
    EXPECT_EQ(PadFieldText(FieldKind::Character, -5, "x"), "x");
    // Width counts characters, not bytes.
    EXPECT_EQ(PadFieldText(FieldKind::Character, 5, "őrű"), "őrű  ");

    // Width 50 on one character would need 49 blanks; the cap stops at 30 on either side, while
    // width 30 needs only 29 and is not cut.
    EXPECT_EQ(PadFieldText(FieldKind::Character, 50, "x"), "x" + std::string(30, ' '));
    EXPECT_EQ(PadFieldText(FieldKind::Other, 50, "x"), std::string(30, ' ') + "x");
    EXPECT_EQ(PadFieldText(FieldKind::Other, 31, "x"), std::string(30, ' ') + "x");
    EXPECT_EQ(PadFieldText(FieldKind::Other, 30, "x"), std::string(29, ' ') + "x");
}

}  // namespace
}  // namespace klv
