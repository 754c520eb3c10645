#include "platform/text/codepage.h"
#include "platform/text/utf16le.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string_view>

namespace {

// Python's codecs are the independent reference: the script prints hex, so that no code page
// stands between it and the test.
std::string python(const std::string& code)
{
    std::string command = "/usr/bin/python3 -c '" + code + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    if (::pclose(pipe) != 0)
        return {};
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string fromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// őŐűŰáéíóöüúÁÉÍÓÖÜÚ and a few neighbours of the region, in UTF-8.
const std::string kHungarian =
    "\xC5\x91\xC5\x90\xC5\xB1\xC5\xB0\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xB6\xC3\xBC\xC3\xBA"
    "\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x96\xC3\x9C\xC3\x9A \xC4\x8D\xC5\xA1\xC5\xBE";

TEST(CodePageTest, Windows1250TableMatchesPython)
{
    std::string listed = python(
        "print(\" \".join(\"%04X\" % ord(bytes([b]).decode(\"cp1250\", errors=\"replace\")) for b in range(256)))");
    ASSERT_FALSE(listed.empty()) << "python3 did not answer";
    std::istringstream in(listed);
    const auto& table = klv::windows1250Table();
    for (int b = 0; b < 256; ++b) {
        std::string hex;
        in >> hex;
        EXPECT_EQ(table[b], char32_t(std::stoul(hex, nullptr, 16))) << "byte " << b;
    }
    // Python leaves exactly these undefined; here they read as U+FFFD.
    for (int b : {0x81, 0x83, 0x88, 0x90, 0x98})
        EXPECT_EQ(table[b], char32_t(0xFFFD));
}

TEST(CodePageTest, HungarianLettersBothWaysAgainstPython)
{
    std::string hexUtf8;
    for (unsigned char c : kHungarian) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", c);
        hexUtf8 += two;
    }
    std::string cp1250 = fromHex(python("print(bytes.fromhex(\"" + hexUtf8 + "\").decode().encode(\"cp1250\").hex())"));
    std::string cp852 = fromHex(python("print(bytes.fromhex(\"" + hexUtf8 + "\").decode().encode(\"cp852\").hex())"));
    ASSERT_EQ(cp1250.size(), 22u);
    ASSERT_EQ(cp852.size(), 22u);

    EXPECT_EQ(klv::encodeWindows1250(kHungarian), cp1250);
    EXPECT_EQ(klv::decodeWindows1250(cp1250), kHungarian);
    EXPECT_EQ(klv::encodeOem852(kHungarian), cp852);
    EXPECT_EQ(cp1250.substr(0, 4), "\xF5\xD5\xFB\xDB");  // ő Ő ű Ű: where Latin-1 would go wrong
    EXPECT_EQ(cp852.substr(0, 4), "\x8B\x8A\xFB\xEB");
}

TEST(CodePageTest, EveryCharacterOfTheUpperHalvesEncodesToItsByte)
{
    std::string all;
    for (int b = 128; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::string oemText = fromHex(python("print(bytes(range(128, 256)).decode(\"cp852\").encode().hex())"));
    ASSERT_FALSE(oemText.empty());
    EXPECT_EQ(klv::encodeOem852(oemText), all);

    std::string ansi = klv::encodeWindows1250(klv::decodeWindows1250(all));
    for (int b = 128; b < 256; ++b) {
        bool undefined = b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98;
        EXPECT_EQ(static_cast<unsigned char>(ansi[b - 128]), undefined ? '?' : b) << "byte " << b;
    }
}

TEST(CodePageTest, WhatThePageLacksBecomesQuestionMark)
{
    EXPECT_EQ(klv::encodeWindows1250("\xCE\xA9 \xE2\x82\xAC 5"), "? \x80 5");  // Ω € 5
    EXPECT_EQ(klv::encodeOem852("\xE2\x82\xAC \xE2\x80\x9E"), "? ?");          // € „
    EXPECT_EQ(klv::encodeWindows1250("\xF0\x9F\x93\x9E"), "?");                // one character, one "?"
    EXPECT_EQ(klv::encodeWindows1250("a\xF5"
                                     "b"),
              "a?b");                                 // not UTF-8
    EXPECT_EQ(klv::encodeOem852("tel\xC3"), "tel?");  // cut short
    EXPECT_EQ(klv::encodeWindows1250(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(CodePageTest, Utf8ValidityAndTextFromOutside)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    for (const Case& c : {Case{"", true},
                          {"plain", true},
                          {kHungarian, true},
                          {"\xF0\x9F\x93\x9E", true},
                          {"\xC0\x80", false},          // overlong NUL
                          {"\xE0\x80\xAF", false},      // overlong "/"
                          {"\xED\xA0\x80", false},      // surrogate
                          {"\xF4\x90\x80\x80", false},  // past U+10FFFF
                          {"\xC5", false},              // cut short
                          {"\x80", false},              // lone continuation byte
                          {"K\xE1lm\xE1n", false}})     // Windows-1250 text
        EXPECT_EQ(klv::isValidUtf8(c.bytes), c.valid) << c.bytes;

    EXPECT_EQ(klv::toUtf8Text(kHungarian), kHungarian);
    EXPECT_EQ(klv::toUtf8Text("Kov\xE1"
                              "cs \xD5rs"),
              "Kov\xC3\xA1"
              "cs \xC5\x90rs");  // Kovács Őrs
    EXPECT_EQ(klv::toUtf8Text("x\x81y"), "x\xEF\xBF\xBDy");
}

std::string toHex(std::string_view bytes)
{
    std::string hex;
    for (unsigned char c : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

// What the decoding buffer gives for bytes fed to it `block` bytes at a time.
std::string decodedUtf16Le(const std::string& bytes, size_t block)
{
    std::stringbuf source(bytes);
    klv::Utf16LeDecodingBuffer decoder(source, block);
    std::istream in(&decoder);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(decoder.bytesTaken(), bytes.size());
    return text;
}

// Python's UTF-16LE codec is the reference, its leading byte-order mark dropped as the buffer
// drops it; every other damage (an unpaired surrogate, an odd last byte) gives U+FFFD in both.
// Each text begins with its mark, which tells the buffer it is UTF-16LE.
TEST(CodePageTest, Utf16LeReadsAsPythonReadsItInBlocksOfAnySize)
{
    const std::string cases[] = {
        std::string("S\0z\0\xE1\0m\0l\0a\0 \0\x51\x01\x70\x01\r\0\n\0", 20),  // "Számla őŰ", CR LF
        std::string("1\0\t\0\x3D\xD8\x00\xDE\t\0", 10),                       // a character beyond the first plane
        std::string("\x3D\xD8"
                    "A\0"
                    "\x00\xDC"
                    "B\0",
                    8),                                 // unpaired high and low surrogates
        std::string("A\0\x3D\xD8\x3D\xD8\x00\xDE", 8),  // a high surrogate, then a pair
        std::string("A\0\x3D\xD8", 4),                  // a high surrogate at the end
        std::string("A\0B", 3),                         // an odd last byte
        std::string("A\0\xFF\xFE", 4),                  // a mark past the start is text
        std::string(),
    };
    for (const std::string& text : cases) {
        const std::string bytes = "\xFF\xFE" + text;
        const std::string expected = fromHex(python("import sys; t = bytes.fromhex(\"" + toHex(bytes)
                                                    + "\").decode(\"utf-16-le\", errors=\"replace\"); "
                                                      "sys.stdout.write(t.removeprefix(\"\\ufeff\").encode().hex())"));
        for (size_t block : {1u, 2u, 3u, 5u, 65536u})
            EXPECT_EQ(toHex(decodedUtf16Le(bytes, block)), toHex(expected))
                << toHex(bytes) << " in blocks of " << block;
    }
    // Without its mark, told by its NUL bytes; any other text is given on as it stands.
    EXPECT_EQ(decodedUtf16Le(std::string("S\0z\0\xE1\0m\0", 8), 3), "Sz\xC3\xA1m");
    const std::string other = "Sz\xE1mla\r\n" + std::string(70000, 'x') + "\xC5\x91";
    for (size_t block : {1u, 4096u, 65536u})
        EXPECT_EQ(decodedUtf16Le(other, block), other) << "in blocks of " << block;
}

TEST(CodePageTest, Utf16LeIsToldByItsMarkOrByItsNulBytes)
{
    const struct {
        std::string head;
        bool utf16;
    } cases[] = {
        {"\xFF\xFE", true},
        {std::string("\xFF\xFE\x51\x01", 4), true},
        {std::string("S\0z\0\xE1\0m\0", 8), true},  // no mark: Latin letters
        {std::string("\x51\x01\x70\x01"
                     "a\0b\0",
                     8),
         true},  // half of them NULs
        {std::string("\x51\x01\x70\x01\x51\x01"
                     "a\0",
                     8),
         false},                            // too few NULs to tell
        {"Sz\xE1mla", false},               // Windows-1250
        {"Sz\xC3\xA1mla", false},           // UTF-8
        {std::string("\0S\0z", 4), false},  // big-endian
        {std::string("a\0\0b", 4), false},  // a NUL as a first byte
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(klv::startsAsUtf16Le(c.head), c.utf16) << toHex(c.head);
}

}  // namespace
