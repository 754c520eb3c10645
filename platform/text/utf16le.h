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

// A stream buffer that reads UTF-16LE bytes from `source` and gives them as UTF-8. A byte-order
// mark at the start is dropped; an unpaired surrogate and an odd last byte each give U+FFFD.
class Utf16LeToUtf8Buffer : public std::streambuf {
public:
    explicit Utf16LeToUtf8Buffer(std::streambuf& source, size_t blockBytes = 65536);

    // The bytes taken from the source so far.
    uint64_t bytesTaken() const { return taken_; }

protected:
    int_type underflow() override;

private:
    std::streambuf& source_;
    size_t blockBytes_;
    std::string raw_;  // bytes read but not yet decoded: an odd byte, a high surrogate
    std::string out_;
    uint64_t taken_ = 0;
    bool atStart_ = true;
    bool sourceEnded_ = false;
};

}  // namespace klv
