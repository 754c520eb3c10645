#include "platform/text/textform.h"

#include "common/utf8text.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace klv {

namespace {

constexpr CharRange kBlanks[] = {{0x0000, 0x0020}, {0x007F, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
                                 {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
constexpr CharRange kSpaces[] = {{0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
                                 {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
constexpr CharRange kSpecialSpaces[] = {{0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029},
                                        {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
// The control characters, then the ones that show nothing (Unicode's default ignorable code
// points, and the interlinear annotation marks): the soft hyphen, the combining grapheme joiner,
// the Arabic letter mark, the Hangul fillers, the Khmer inherent vowels, the Mongolian variation
// selectors and vowel separator, zero-width space, joiners and direction marks, the embeddings
// and isolates of bidirectional text, the word joiner and invisible operators, the variation
// selectors, the byte-order mark, the shorthand and musical format controls, the tags; and the
// line and paragraph separators, which break a line as a line feed does.
constexpr CharRange kControls[] = {{0x0000, 0x001F}, {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},
                                   {0x061C, 0x061C}, {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},
                                   {0x200B, 0x200F}, {0x2028, 0x2029},   {0x202A, 0x202E},   {0x2060, 0x206F},
                                   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
                                   {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};

// What a byte that is no part of a well-formed character reads as: beyond Unicode, so that no set
// of characters holds it; it counts as a control character.
constexpr char32_t kMalformed = 0x110000;

struct Char {
    char32_t c;
    size_t at;   // byte offset
    size_t len;  // bytes
};

// The characters of a text; a byte that starts no well-formed sequence (a stray byte, an
// overlong form, a surrogate, a code point beyond U+10FFFF) reads as kMalformed, alone. So do the
// bytes of U+FFFE and U+FFFF: SQLite reads each as U+FFFD, so the tables' rules cannot tell them
// from one.
std::vector<Char> charsOf(std::string_view s)
{
    std::vector<Char> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = len > 0 && i + len <= s.size();
        for (size_t k = 1; valid && k < len; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            valid = (n & 0xC0) == 0x80;
            c = (c << 6) | (n & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        valid =
            valid && c >= kLeast[len] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
        if (!valid) {
            out.push_back({kMalformed, i, 1});
            ++i;
            continue;
        }
        out.push_back({c, i, len});
        i += len;
    }
    return out;
}

bool controlOrMalformed(char32_t c) { return c == kMalformed || inChars(c, kControls); }

// The ranges of the code points a test holds for, made once from Qt's Unicode tables.
template <class Test>
std::vector<CharRange> rangesOf(Test&& holds)
{
    std::vector<CharRange> out;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || !holds(c))
            continue;
        if (!out.empty() && out.back().last + 1 == c)
            out.back().last = c;
        else
            out.push_back({c, c});
    }
    return out;
}

std::vector<CharRange> scriptChars(QChar::Script script)
{
    return rangesOf([script](char32_t c) { return QChar::script(c) == script; });
}

std::string_view cut(std::string_view text, std::span<const CharRange> chars)
{
    const std::vector<Char> cs = charsOf(text);
    size_t first = 0, last = cs.size();
    while (first < last && inChars(cs[first].c, chars))
        ++first;
    while (last > first && inChars(cs[last - 1].c, chars))
        --last;
    if (first == last)
        return {};
    return text.substr(cs[first].at, cs[last - 1].at + cs[last - 1].len - cs[first].at);
}

char32_t comparedAs(char32_t c)
{
    const auto& pairs = comparedChars();
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), c,
                                     [](const std::pair<char32_t, char32_t>& p, char32_t v) { return p.first < v; });
    return it != pairs.end() && it->first == c ? it->second : c;
}

}  // namespace

std::span<const CharRange> blankChars() { return kBlanks; }
std::span<const CharRange> spaceChars() { return kSpaces; }
std::span<const CharRange> controlChars() { return kControls; }
std::span<const CharRange> specialSpaces() { return kSpecialSpaces; }

std::span<const CharRange> compatibilityChars()
{
    // Only a character with a decomposition can change: the canonical ones that NFC composes
    // back to themselves do not.
    static const std::vector<CharRange> chars = rangesOf([](char32_t c) {
        if (c < 0xA0 || QChar::decompositionTag(c) == QChar::NoDecomposition)
            return false;
        const QString one = QString::fromUcs4(&c, 1);
        return one.normalized(QString::NormalizationForm_KC) != one;
    });
    return chars;
}

std::span<const CharRange> latinChars()
{
    static const std::vector<CharRange> chars = scriptChars(QChar::Script_Latin);
    return chars;
}

std::span<const CharRange> greekChars()
{
    static const std::vector<CharRange> chars = scriptChars(QChar::Script_Greek);
    return chars;
}

std::span<const CharRange> cyrillicChars()
{
    static const std::vector<CharRange> chars = scriptChars(QChar::Script_Cyrillic);
    return chars;
}

bool wellFormed(std::string_view text)
{
    for (const Char& c : charsOf(text))
        if (c.c == kMalformed)
            return false;
    return true;
}

bool inChars(char32_t c, std::span<const CharRange> chars)
{
    for (const CharRange& r : chars)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

std::string_view withoutBlanks(std::string_view text) { return cut(text, kBlanks); }
std::string_view withoutSpaces(std::string_view text) { return cut(text, kSpaces); }

CodeFault codeFault(std::string_view code)
{
    // Visible ASCII is neither blank nor control: most codes are told by their bytes alone.
    if (!code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c > ' ' && c < 0x7F; }))
        return CodeFault::None;
    const std::vector<Char> cs = charsOf(code);
    if (withoutBlanks(code).empty())
        return CodeFault::Empty;
    for (const Char& c : cs)
        if (controlOrMalformed(c.c))
            return CodeFault::Control;
    if (inChars(cs.front().c, kBlanks) || inChars(cs.back().c, kBlanks))
        return CodeFault::Blanks;
    for (const Char& c : cs)
        if (inChars(c.c, kSpecialSpaces))
            return CodeFault::Control;
    for (const Char& c : cs)
        if (c.c >= 0xA0 && inChars(c.c, compatibilityChars()))
            return CodeFault::Compatibility;
    int scripts = 0;
    for (const auto& chars : {latinChars(), greekChars(), cyrillicChars()})
        scripts += std::any_of(cs.begin(), cs.end(), [&chars](const Char& c) { return inChars(c.c, chars); });
    return scripts > 1 ? CodeFault::Scripts : CodeFault::None;
}

bool nameHoldsControl(std::string_view name)
{
    for (const Char& c : charsOf(name))
        if (controlOrMalformed(c.c))
            return true;
    return false;
}

std::string comparedName(std::string_view name)
{
    std::string out;
    const std::string_view text = withoutBlanks(name);
    for (const Char& c : charsOf(text)) {
        if (c.c == kMalformed)
            out += text[c.at];  // no character: kept as it is
        else
            appendUtf8(out, comparedAs(c.c));
    }
    return out;
}

const std::vector<std::pair<char32_t, char32_t>>& comparedChars()
{
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> out;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            if (inChars(c, kSpecialSpaces))
                out.emplace_back(c, U' ');
            else if (const char32_t folded = QChar::toCaseFolded(c); folded != c)
                out.emplace_back(c, folded);
        }
        return out;
    }();
    return pairs;
}

std::string visibleText(std::string_view text)
{
    std::string out;
    for (const Char& c : charsOf(text)) {
        if (c.c == kMalformed) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "<0x%02X>", static_cast<unsigned>(static_cast<unsigned char>(text[c.at])));
            out += byte;
        } else if (inChars(c.c, kControls) || inChars(c.c, kSpecialSpaces)) {
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c.c));
            out += code;
        } else {
            out.append(text.substr(c.at, c.len));
        }
    }
    return out;
}

}  // namespace klv
