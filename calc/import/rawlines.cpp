/*
 * Splits a byte stream into lines through a local buffer. Record mode treats runs of CR and LF as
 * one line end and drops control bytes, while Text mode ends a line at LF, CR or CRLF and keeps
 * all other bytes. Bytes beyond maxLineBytes are read but not kept.
 */
#include "calc/import/rawlines.h"

#include <stdexcept>

namespace klv::calc {

RawLineReader::RawLineReader(std::istream& in, Mode mode, size_t maxLineBytes)
    : in_(in), mode_(mode), maxLineBytes_(maxLineBytes)
{
}

int RawLineReader::peek()
{
    if (at_ == filled_) {
        if (!in_.good())
            return -1;
        in_.read(buffer_, sizeof buffer_);
        filled_ = static_cast<size_t>(in_.gcount());
        at_ = 0;
        // Zero bytes means end of input, unless the stream went bad, which throws.
        if (filled_ == 0) {
            if (in_.bad())
                throw std::runtime_error("Read error");
            return -1;
        }
    }
    // The unsigned char cast keeps bytes 0x80 and up from turning negative, so -1 always means
    // end.
    return static_cast<unsigned char>(buffer_[at_]);
}

int RawLineReader::get()
{
    const int c = peek();
    if (c >= 0) {
        ++at_;
        ++position_;
    }
    return c;
}

bool RawLineReader::next(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        const int c = get();
        // A last line without a line end still returns true; false only when nothing was read.
        if (c < 0)
            return any;
        any = true;
        if (mode_ == Mode::Record && (c == '\n' || c == '\r')) {
            bool carriageReturn = c == '\r';
            // "\n\r\n" and "\r\r\n" each make one line end, but "\n\n" ends at the first LF and
            // yields an empty line.
            for (int n = peek(); n == '\r' || (n == '\n' && carriageReturn); n = peek()) {
                get();
                if (n == '\n')
                    break;
                carriageReturn = true;
            }
            return true;
        }
        if (c == '\n')
            return true;
        if (mode_ == Mode::Text && c == '\r') {
            if (peek() == '\n')
                get();
            return true;
        }
        if (mode_ == Mode::Record && c < 32)
            continue;
        if (line.size() < maxLineBytes_)
            line += static_cast<char>(c);
    }
}

}  // namespace klv::calc
