// The one line reader of every text file: CR LF, LF and CR alone each end a line, read from a
// stream in blocks or from memory alike; the options of raw call records.

#include "common/textlines.h"

#include <gtest/gtest.h>

#include <sstream>

using klv::LineReader;
using Lines = std::vector<std::string>;

namespace {

Lines readAll(LineReader& reader)
{
    Lines lines;
    std::string line;
    while (reader.next(line))
        lines.push_back(line);
    return lines;
}

Lines fromStream(const std::string& text, LineReader::Options options = {})
{
    std::istringstream in(text);
    LineReader reader(in, options);
    return readAll(reader);
}

Lines fromMemory(const std::string& text, LineReader::Options options = {})
{
    LineReader reader(text, options);
    return readAll(reader);
}

}  // namespace

TEST(LineReader, EveryKindOfLineEndEndsALine)
{
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},  // mixed, the last line without an end
        {"a\n\r\nb", {"a", "", "b"}},            // an empty line between
        {"a\r\r\nb", {"a", "", "b"}},            // CR, then CR LF: two ends
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\tb\x01\r\n", {"a\tb\x01"}},  // every other byte is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(fromStream(c.text), c.lines);
        EXPECT_EQ(fromMemory(c.text), c.lines);
        EXPECT_EQ(klv::splitTextLines(c.text), c.lines);
    }
}

TEST(LineReader, RecordOptionsFoldStrayCarriageReturnsAndDropControlBytes)
{
    const LineReader::Options record{.foldStrayCarriageReturns = true, .dropControlBytes = true};
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"a\r\r\nb\r\r\n", {"a", "b"}},
        {"a\n\rb\n\r", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},  // a second LF is a line of its own
        {"a\tb\x01"
         "c\r\n",
         {"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(fromStream(c.text, record), c.lines);
    }
}

TEST(LineReader, ACarriageReturnAtTheEndOfABlockEndsOneLineWithTheLineFeedAfterIt)
{
    // The stream is read in blocks of 64 KiB: put the CR of a CR LF as the block's last byte.
    const std::string first(65535, 'x');
    const std::string text = first + "\r\nsecond\r\n";
    const Lines expected{first, "second"};
    EXPECT_EQ(fromStream(text), expected);

    std::istringstream in(text);
    LineReader reader(in);
    std::string line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(reader.position(), 65537u);
    EXPECT_EQ(reader.lineNumber(), 1u);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(reader.lineNumber(), 2u);
    EXPECT_FALSE(reader.next(line));
    EXPECT_EQ(reader.lineNumber(), 2u);
}

TEST(LineReader, ALongLineKeepsItsStartAndTheNextLineIsReadWhole)
{
    const Lines lines = fromMemory(std::string(100, 'a') + "\rnext", {.maxLineBytes = 10});
    EXPECT_EQ(lines, (Lines{std::string(10, 'a'), "next"}));
}

TEST(LineReader, LineEndAt)
{
    EXPECT_EQ(klv::lineEndAt("a\r\nb", 1), 2u);
    EXPECT_EQ(klv::lineEndAt("a\rb", 1), 1u);
    EXPECT_EQ(klv::lineEndAt("a\nb", 1), 1u);
    EXPECT_EQ(klv::lineEndAt("a\r", 1), 1u);
    EXPECT_EQ(klv::lineEndAt("ab", 1), 0u);
    EXPECT_EQ(klv::lineEndAt("ab", 5), 0u);
}
