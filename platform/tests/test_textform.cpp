// What a code and a name are: the blanks around a text, what a code may hold, how two names
// compare, and a text written out for a log line.
#include "platform/text/textform.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using klv::CodeFault;

TEST(TextForm, WhatIsWrongWithACode)
{
    const struct {
        const char* text;
        CodeFault fault;
    } cases[] = {
        {"100", CodeFault::None},
        {"10 1", CodeFault::None},  // a plain space inside is part of the code
        {"ÁRVÍZ1", CodeFault::None},
        {"", CodeFault::Empty},
        {" \t\u00a0\u3000", CodeFault::Empty},
        {"100\v", CodeFault::Control},
        {"\v100", CodeFault::Control},
        {"10\t1", CodeFault::Control},
        {"100\x7f", CodeFault::Control},
        {"100\u0085", CodeFault::Control},
        {"100\u200b", CodeFault::Control},
        {"\ufeff100", CodeFault::Control},
        {"1\u00ad00", CodeFault::Control},
        // Characters that show nothing beyond the zero-width ones: a direction mark, a grapheme
        // joiner, a filler, a variation selector, an annotation mark, a tag.
        {"100\u061c", CodeFault::Control},
        {"10\u034f0", CodeFault::Control},
        {"\u3164100", CodeFault::Control},
        {"100\ufe0f", CodeFault::Control},
        {"100\ufffa", CodeFault::Control},
        {"100\U000E0041", CodeFault::Control},
        {"10\u20071", CodeFault::Control},  // a special space inside
        {"10\u00a01", CodeFault::Control},
        {" 101", CodeFault::Blanks},
        {"101 ", CodeFault::Blanks},
        {"101\u00a0", CodeFault::Blanks},
        {"\u3000101", CodeFault::Blanks},
        {"\u2028101", CodeFault::Control},  // a line break
        // Bytes that are no part of a character: a stray one, an overlong vertical tab, a
        // surrogate, a first byte without the rest.
        {"100\x85", CodeFault::Control},
        {"1\xC0\x8B"
         "00",
         CodeFault::Control},
        {"10\xED\xA0\x80"
         "0",
         CodeFault::Control},
        {"10\xC3", CodeFault::Control},
        {"\xE0\x83\xA9", CodeFault::Control},  // an overlong é
        // Compatibility characters: fullwidth digits and letters, a ligature, a superscript.
        {"\uff11\uff10\uff11", CodeFault::Compatibility},
        {"1\uff101", CodeFault::Compatibility},
        {"\uff54\uff45\uff4c", CodeFault::Compatibility},
        {"\ufb01x", CodeFault::Compatibility},
        {"10\u00b2", CodeFault::Compatibility},
        {"\u212b1", CodeFault::Compatibility},  // the angstrom sign, which is an Å
        // Letters of scripts that look alike side by side; each script alone is a code.
        {"V\u0415Z", CodeFault::Scripts},
        {"\u0391B1", CodeFault::Scripts},
        {"\u0410\u0391", CodeFault::Scripts},
        {"\u0412\u0415\u0417", CodeFault::None},
        {"\u0391\u0392", CodeFault::None},
        {"ÁRVÍZ\u0171", CodeFault::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(klv::codeFault(c.text), c.fault) << klv::visibleText(c.text);
}

TEST(TextForm, BlanksAroundAndSpacesAround)
{
    EXPECT_EQ(klv::withoutBlanks("\u00a0\t Vezetés \u3000\v"), "Vezetés");
    EXPECT_EQ(klv::withoutBlanks("\u00a0 \u2007"), "");
    EXPECT_EQ(klv::withoutBlanks("a\u00a0b"), "a\u00a0b");
    // A typed text loses its spaces; a control character stays, for its rule to refuse.
    EXPECT_EQ(klv::withoutSpaces("\u00a0 100\v \u3000"), "100\v");
    EXPECT_EQ(klv::withoutSpaces("\u200b100"), "\u200b100");
    EXPECT_FALSE(klv::nameHoldsControl("Új\u00a0név"));
    EXPECT_TRUE(klv::nameHoldsControl("Veze\u200btés"));
    EXPECT_TRUE(klv::nameHoldsControl("Vezetés\v"));
    // Line breaks, and bytes that are no part of a character, have no place in a name either.
    for (const char* name : {"Kiss\r\nAnna", "Kiss\u2028Anna", "Kiss\u0085", "K\xE9ss", "K\xC0\x8Bss"})
        EXPECT_TRUE(klv::nameHoldsControl(name)) << klv::visibleText(name);
    EXPECT_FALSE(klv::nameHoldsControl("１０１ Ⅻ ﬁ"));
}

TEST(TextForm, NamesCompareEveryLetterInOneCaseAndEverySpaceAsOne)
{
    const std::pair<const char*, const char*> same[] = {
        {"Vezetés", " VEZETÉS\u00a0"},
        {"čaba", "ČABA"},
        {"łódź", "ŁÓDŹ"},
        {"škoda", "ŠKODA"},
        {"ñandú", "ÑANDÚ"},
        {"москва", "МОСКВА"},
        {"ßtrasse", "ẞTRASSE"},
        {"Új név", "új\u00a0NÉV"},
        {"kelvin", "\u212aELVIN"},
        {"ΣΊΣΥΦΟΣ", "σίσυφος"},
    };
    for (const auto& [a, b] : same)
        EXPECT_EQ(klv::comparedName(a), klv::comparedName(b)) << a << " / " << b;
    const std::pair<const char*, const char*> other[] = {
        {"Új név", "Újnév"}, {"čaba", "caba"}, {"ab", "ba"}, {"Új név", "Új  név"}};
    for (const auto& [a, b] : other)
        EXPECT_NE(klv::comparedName(a), klv::comparedName(b)) << a << " / " << b;
}

// The tables' rules compare a name character by character by the list: it must give what the
// stores' compare gives, Qt's case folding of the whole text.
TEST(TextForm, TheListOfComparedCharactersIsQtsCaseFolding)
{
    for (const auto& [from, to] : klv::comparedChars()) {
        const char32_t c = from;
        const QString folded = QString::fromUcs4(&c, 1).toCaseFolded();
        const QString space = QStringLiteral(" ");
        EXPECT_EQ(QString::fromUcs4(&to, 1), klv::inChars(from, klv::specialSpaces()) ? space : folded)
            << static_cast<uint32_t>(from);
    }
}

TEST(TextForm, AControlCharacterWrittenOutForALogLine)
{
    EXPECT_EQ(klv::visibleText("100\v"), "100<U+000B>");
    EXPECT_EQ(klv::visibleText("101\u00a0"), "101<U+00A0>");
    EXPECT_EQ(klv::visibleText("Ár\u200bvíz"), "Ár<U+200B>víz");
    EXPECT_EQ(klv::visibleText("a\nb"), "a<U+000A>b") << "a log line stays one line";
    EXPECT_EQ(klv::visibleText("a\xC0\x8B"
                               "b"),
              "a<0xC0><0x8B>b");
}

}  // namespace
