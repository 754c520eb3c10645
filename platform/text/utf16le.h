#pragma once
// Text that a spreadsheet saves as "Unicode text": UTF-16 little-endian, with or without its
// byte-order mark, read as UTF-8 by the same line readers as every other text file.

#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>

namespace klv {

// Whether a file that begins with `head` (its first few kilobytes) is UTF-16LE: it begins with
// the byte-order mark FF FE, or it holds NUL bytes, all of them second bytes of a code unit and
// in at least half of its units, as the Latin letters of any bill give. Windows-1250 and UTF-8
// text holds no NUL byte at all.
bool startsAsUtf16Le(std::string_view head);

// A stream buffer over `source` that gives its text as UTF-8 when the source is UTF-16LE (told by
// startsAsUtf16Le from its first bytes), and any other source's bytes as they stand. Of UTF-16LE,
// a byte-order mark at the start is dropped; an unpaired surrogate and an odd last byte each give
// U+FFFD. The source is read forwards only, in blocks.
class Utf16LeDecodingBuffer : public std::streambuf {
public:
    explicit Utf16LeDecodingBuffer(std::streambuf& source, size_t blockBytes = 65536);

    // Whether the source is UTF-16LE; known once the first bytes were read.
    bool utf16() const { return utf16_; }
    // The bytes taken from the source so far.
    uint64_t bytesTaken() const { return taken_; }

protected:
    int_type underflow() override;

private:
    // Appends up to `bytes` bytes of the source to raw_; notes the source's end.
    void take(size_t bytes);
    // Turns the whole code units of raw_ into UTF-8 in out_, keeping what the next bytes complete.
    void decode();

    std::streambuf& source_;
    size_t blockBytes_;
    std::string raw_;  // bytes read but not yet given on: an odd byte, a high surrogate
    std::string out_;
    uint64_t taken_ = 0;
    bool started_ = false;
    bool utf16_ = false;
    bool atStart_ = true;
    bool sourceEnded_ = false;
};

}  // namespace klv
