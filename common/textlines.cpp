/*
 * Reads lines one at a time from either a memory view or a stream. peek and get hand out one byte
 * at a time from data_. For a memory text, data_ is the text itself. For a stream, data_ views
 * block_, which each refill fills with the next block of up to 64 KiB. next gathers bytes up to a
 * line end and applies the options, while position_ and lineNumber_ keep counting across blocks.
 * splitTextLines reads a whole text through a memory reader, and joinTextLines writes lines back
 * with CR LF.
 */
#include "common/textlines.h"

#include <stdexcept>

namespace klv {

namespace {

// This is the size of one stream read; a line end may straddle two blocks.
constexpr size_t kBlockBytes = 65536;

}  // namespace

// Returns a length, not a position. For example, "a\r\nb" at 1 gives 2, and an index past the end
// gives 0.
size_t lineEndAt(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    if (text[at] == '\n')
        return 1;
    if (text[at] != '\r')
        return 0;
    // A CR as the view's last byte counts as 1, since nothing after it can be seen.
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

LineReader::LineReader(std::istream& in, Options options) : in_(&in), options_(options) {}

LineReader::LineReader(std::string_view text, Options options) : options_(options), data_(text) {}

int LineReader::peek()
{
    if (at_ == data_.size()) {
        // A memory reader has no stream, so running out of data_ is the end.
        if (!in_)
            return -1;
        // A stream at end of file or already failed is not read again, and the check below handles
        // it.
        if (in_->good()) {
            block_.resize(kBlockBytes);
            in_->read(block_.data(), static_cast<std::streamsize>(block_.size()));
            // gcount gives the bytes actually read, which are fewer at the end or on a failed
            // read.
            block_.resize(static_cast<size_t>(in_->gcount()));
            data_ = block_;
            at_ = 0;
        }
        // The bytes a failing read gave are read first; then the failure is told, not an end.
        if (at_ == data_.size()) {
            // bad() tells a failure from the end of the file. A stream already bad when handed
            // over throws at the first peek.
            if (in_->bad())
                throw ReadError("Read error after line " + std::to_string(lineNumber_));
            return -1;
        }
    }
    // The cast keeps bytes of 128 and above non-negative, so -1 means only the end.
    return static_cast<unsigned char>(data_[at_]);
}

int LineReader::get()
{
    const int c = peek();
    if (c >= 0) {
        ++at_;
        // For a line of 65535 bytes and its CR LF, this reaches 65537, the CR's LF coming from the
        // next block.
        ++position_;
    }
    return c;
}

bool LineReader::next(std::string& line)
{
    line.clear();
    lineCut_ = false;
    heldNul_ = false;
    lineEnded_ = false;
    // A text in memory is there already: its lines are kept whole.
    const size_t maxBytes = in_ ? options_.maxLineBytes : std::string::npos;
    bool any = false;
    for (;;) {
        const int c = get();
        if (c < 0) {
            // A last line with no line end counts only if it held a byte, so an empty text yields
            // no line.
            lineNumber_ += any ? 1 : 0;
            return any;
        }
        any = true;
        if (c == '\n' || c == '\r') {
            if (options_.foldStrayCarriageReturns) {
                bool carriageReturn = c == '\r';
                // After a CR, further CRs and one LF are swallowed. After an LF, only CRs are, so
                // LF LF still ends two lines.
                for (int n = peek(); n == '\r' || (n == '\n' && carriageReturn); n = peek()) {
                    get();
                    if (n == '\n')
                        break;
                    carriageReturn = true;
                }
            } else if (c == '\r' && peek() == '\n') {
                get();
            }
            ++lineNumber_;
            lineEnded_ = true;
            return true;
        }
        // This is set before control bytes are dropped, so a dropped NUL is still reported.
        heldNul_ = heldNul_ || c == 0;
        if (options_.dropControlBytes && c < 32)
            continue;
        // Bytes past the limit are read and thrown away, so the line end is still found and the
        // next line is read whole.
        if (line.size() < maxBytes)
            line += static_cast<char>(c);
        else
            lineCut_ = true;
    }
}

std::vector<std::string> splitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    LineReader reader(text);
    std::string line;
    while (reader.next(line))
        lines.push_back(line);
    return lines;
}

std::string joinTextLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

}  // namespace klv
