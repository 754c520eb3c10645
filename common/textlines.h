#pragma once
// Lines of text as every file the programs read them (raw calls, bills, code files, table
// imports, units files, settings): CR LF, LF and CR alone each end a line, whichever the program
// that wrote the file used, also mixed in one file. The end of the text ends a last line that has
// no line end; an empty text holds no line. Lists of lines that programs hand to one another are
// read the same way.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace klv {

// The length of the line end that begins at text[at]: 2 for CR LF, 1 for CR or LF alone, 0 where
// no line ends.
size_t lineEndAt(std::string_view text, size_t at);

struct LineOptions {
    // A line of a stream longer than this many bytes keeps its start and the rest is read past,
    // so that a file without line ends cannot fill the memory; the reader tells which line was
    // cut (LineReader::lineCut). A text in memory is read whole.
    size_t maxLineBytes = 65536;
    // Carriage returns that stray beside a line end (CR CR LF, LF CR) belong to it and make no
    // line of their own: exchanges and their collectors write such ends.
    bool foldStrayCarriageReturns = false;
    // Every other byte below 32 is dropped from the line (raw call records are printable text).
    bool dropControlBytes = false;
};

// The stream beneath a line reader failed: what it gave up to then may be only part of the text.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LineReader {
public:
    using Options = LineOptions;

    // Reads a stream from where it stands, in blocks. A stream that fails, whenever it does and
    // whatever it gave before, throws ReadError: it never reads as the end of the text.
    explicit LineReader(std::istream& in, Options options = {});
    // Reads a text held in memory, which must outlive the reader.
    explicit LineReader(std::string_view text, Options options = {});
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its end; false when the text has ended. Throws ReadError.
    bool next(std::string& line);
    // The line last read was longer than the options' maxLineBytes and holds its start only.
    bool lineCut() const { return lineCut_; }
    // The line last read ended with a line end; false when the end of the text ended it (a file
    // that may have been cut inside its last line).
    bool lineEnded() const { return lineEnded_; }
    // The line last read held a NUL byte. Dropped as a control byte it would move every later
    // column of a record one place on, so a record reader takes such a line for no record.
    bool heldNul() const { return heldNul_; }
    // Bytes read so far, line ends included.
    uint64_t position() const { return position_; }
    // The number of the line last read, from 1 (line ends counted as the rules above count them).
    uint64_t lineNumber() const { return lineNumber_; }

private:
    int peek();
    int get();

    std::istream* in_ = nullptr;
    Options options_;
    std::string block_;
    std::string_view data_;
    size_t at_ = 0;
    uint64_t position_ = 0;
    uint64_t lineNumber_ = 0;
    bool lineCut_ = false;
    bool heldNul_ = false;
    bool lineEnded_ = false;
};

std::vector<std::string> splitTextLines(std::string_view text);
// Every line followed by CR LF.
std::string joinTextLines(const std::vector<std::string>& lines);

}  // namespace klv
