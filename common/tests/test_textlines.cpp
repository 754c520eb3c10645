// The one line reader of every text file: CR LF, LF and CR alone each end a line, read from a
// stream in blocks or from memory alike; the options of raw call records; a line too long for a
// stream's reader is named, and a stream that fails is an error, never the end of the text.

#include "common/textlines.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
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

TEST(LineReader, ALongLineOfAStreamKeepsItsStartAndIsNamedAndTheNextIsReadWhole)
{
    const std::string text = "first\r\n" + std::string(100, 'a') + "\rnext";
    std::istringstream in(text);
    LineReader reader(in, {.maxLineBytes = 10});
    std::vector<std::string> read;
    std::string line;
    while (reader.next(line))
        read.push_back(std::to_string(reader.lineNumber()) + (reader.lineCut() ? " cut " : " ") + line);
    EXPECT_EQ(read, (Lines{"1 first", "2 cut " + std::string(10, 'a'), "3 next"}));

    // A line of exactly the length is whole; a text in memory is read whole whatever its lines.
    EXPECT_EQ(fromStream(std::string(10, 'b'), {.maxLineBytes = 10}), Lines{std::string(10, 'b')});
    EXPECT_EQ(fromMemory(text, {.maxLineBytes = 10}), (Lines{"first", std::string(100, 'a'), "next"}));
}

// A real file whose reading fails part way: this process's memory read through /proc/self/mem,
// where a mapping of a file runs on past the file's end. The pages beyond it cannot be read
// (EIO), so the stream fails after the file's bytes.
class FailingFile {
public:
    explicit FailingFile(const std::string& text)
    {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t size = (text.size() + page - 1) / page * page;
        fd_ = ::memfd_create("lines", 0);
        if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0
            || ::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("memfd");
        mappedBytes_ = size + 2 * page;
        mapped_ = ::mmap(nullptr, mappedBytes_, PROT_READ, MAP_SHARED, fd_, 0);
        if (mapped_ == MAP_FAILED)
            throw std::runtime_error("mmap");
    }
    ~FailingFile()
    {
        ::munmap(mapped_, mappedBytes_);
        ::close(fd_);
    }
    FailingFile(const FailingFile&) = delete;
    FailingFile& operator=(const FailingFile&) = delete;

    // The file as a stream from its first byte on.
    void open(std::ifstream& in) const
    {
        in.open("/proc/self/mem", std::ios::binary);
        in.seekg(static_cast<std::streamoff>(reinterpret_cast<uintptr_t>(mapped_)));
    }

private:
    int fd_ = -1;
    void* mapped_ = MAP_FAILED;
    size_t mappedBytes_ = 0;
};

TEST(LineReader, AReadErrorIsAnErrorAfterTheWholeLinesBeforeIt)
{
    // More than one block of 64 KiB: the second read fails.
    std::string text;
    for (int i = 0; i < 7000; ++i)
        text += "0123456789\n";
    const FailingFile file(text);
    std::ifstream in;
    file.open(in);
    ASSERT_TRUE(in.good());
    LineReader reader(in);
    std::string line;
    uint64_t lines = 0;
    try {
        while (reader.next(line)) {
            ASSERT_EQ(line, "0123456789");
            ++lines;
        }
        FAIL() << "the failed read ended the text after " << lines << " lines";
    } catch (const klv::ReadError& e) {
        EXPECT_EQ(lines, 65536u / 11) << "the lines whole in the first block";
        EXPECT_EQ(std::string(e.what()), "Read error after line " + std::to_string(lines));
    }

    // A stream that failed before the reader got it (after part of its text went to another
    // reader) is no empty text either.
    ASSERT_TRUE(in.bad());
    LineReader rest(in);
    EXPECT_THROW(rest.next(line), klv::ReadError);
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
