#pragma once
// What a code and a name of the master data are, in one place. The stores check by it, the
// tables' own rules are written from its character sets (dbstru), and pricing looks codes up by
// it, so that what a rule refuses no look-up finds twice and what a look-up finds the rule saw.
//
// - A text is UTF-8; a byte that is no part of a well-formed character (a stray byte, an overlong
//   form, a surrogate, and the bytes of U+FFFE and U+FFFF, which SQLite reads as U+FFFD) is a
//   control character of the text, refused wherever one is.
// - Blanks around a text are every Unicode space and every control character.
// - A code is its text to the letter. It holds no control character, no character that shows
//   nothing (zero-width spaces and joiners, direction marks, the soft hyphen, the byte-order mark),
//   no line break and no space but the plain one, and it has no blank at either end. It holds no
//   compatibility character either (a fullwidth digit, a ligature, a superscript: one that
//   Unicode's NFKC folds into another), and no letters of two of the scripts that look alike
//   (Latin, Greek, Cyrillic): such a code looks like another one that pricing would never take it for.
// - A name is compared without the blanks around it, every letter in one case (Qt's simple case
//   folding, one character to one), every space inside it as the plain space. It holds no
//   control character, no character that shows nothing and no line break.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klv {

struct CharRange {
    char32_t first;
    char32_t last;
};

// The blanks around a text: every Unicode space and every control character.
std::span<const CharRange> blankChars();
// The Unicode spaces alone (no control character among them): what a typed text loses at its ends.
std::span<const CharRange> spaceChars();
// Control characters, characters that show nothing and line breaks: no code or name holds one.
std::span<const CharRange> controlChars();
// The spaces other than the plain space: no code holds one.
std::span<const CharRange> specialSpaces();
// The compatibility characters (NFKC folds each into another text): no code holds one.
std::span<const CharRange> compatibilityChars();
// The letters of the scripts that look alike: a code holds those of one of them at most.
std::span<const CharRange> latinChars();
std::span<const CharRange> greekChars();
std::span<const CharRange> cyrillicChars();

bool inChars(char32_t c, std::span<const CharRange> chars);

// Whether the text is well-formed UTF-8 (no stray byte, no overlong form, no surrogate, nothing
// beyond U+10FFFF) and holds neither U+FFFE nor U+FFFF.
bool wellFormed(std::string_view text);

// The text without the blanks at either end. Keep the text alive while the view is in use.
std::string_view withoutBlanks(std::string_view text);
// The text without the spaces at either end, as a typed code or name is taken: a control
// character stays, to be refused by its rule.
std::string_view withoutSpaces(std::string_view text);

// What is wrong with a code, the first fault in this order.
enum class CodeFault {
    None,
    Empty,          // nothing but blanks
    Control,        // a control character, one that shows nothing, or a space other than the plain one inside
    Blanks,         // a blank at either end
    Compatibility,  // a character NFKC folds into another
    Scripts,        // letters of two scripts that look alike
};
CodeFault codeFault(std::string_view code);
// Whether a name holds a control character, one that shows nothing or a line break.
bool nameHoldsControl(std::string_view name);

// The form two names are compared in: without the blanks around, folded as said above.
std::string comparedName(std::string_view name);
// Every character whose compare form is another: a capital and its small letter, a space other
// than the plain one and U+0020. The tables' rules compare names by this list.
const std::vector<std::pair<char32_t, char32_t>>& comparedChars();

// The text with every control character, character that shows nothing and special space written
// as <U+XXXX>, and a byte that is no part of a character as <0xXX>, for a message or a line of a
// log that must show what the text holds.
std::string visibleText(std::string_view text);

}  // namespace klv
