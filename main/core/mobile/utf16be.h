#pragma once
// A bill saved as big-endian UTF-16 (a byte-order mark FE FF, or NUL bytes as the first byte of
// its code units, as the Latin letters of any bill give) has its bytes given in little-endian
// order, so that it is read as "Unicode text" is read (utf16le.h). Any other source's bytes are
// given as they stand.

#include <streambuf>
#include <string>
#include <string_view>

namespace klv::mobile {

// Whether a file that begins with `head` (its first few kilobytes) is UTF-16BE.
bool startsAsUtf16Be(std::string_view head);

class Utf16BeToLeBuffer : public std::streambuf {
public:
    explicit Utf16BeToLeBuffer(std::streambuf& source);

protected:
    int_type underflow() override;

private:
    std::streambuf& source_;
    std::string data_;
    bool started_ = false;
    bool swap_ = false;
    bool odd_ = false;  // a first byte of a unit waits for its second
    char waiting_ = 0;
};

}  // namespace klv::mobile
