#pragma once
// The compact byte form in which an import and a pricing run keep their calls in memory: whole
// numbers as variable-length integers, texts with their length in front, reals as their eight
// bytes. A form is read back only by the program that wrote it, in the same order.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace klv::calc {

// Appends one form to out. It gathers the bytes in a buffer of its own and appends them in
// pieces: out holds the whole form once the writer is gone.
class RecordBytesWriter {
public:
    explicit RecordBytesWriter(std::string& out) : out_(out) {}
    ~RecordBytesWriter() { flush(); }
    RecordBytesWriter(const RecordBytesWriter&) = delete;
    RecordBytesWriter& operator=(const RecordBytesWriter&) = delete;

    void unsignedNumber(uint64_t v)
    {
        if (sizeof buffer_ - used_ < 10)
            flush();
        while (v >= 0x80) {
            buffer_[used_++] = static_cast<char>((v & 0x7f) | 0x80);
            v >>= 7;
        }
        buffer_[used_++] = static_cast<char>(v);
    }
    // Small negative numbers stay short too.
    void number(int64_t v) { unsignedNumber((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void text(std::string_view s)
    {
        unsignedNumber(s.size());
        put(s.data(), s.size());
    }
    void real(double d)
    {
        char b[sizeof d];
        std::memcpy(b, &d, sizeof d);
        put(b, sizeof b);
    }
    void byte(uint8_t b)
    {
        if (used_ == sizeof buffer_)
            flush();
        buffer_[used_++] = static_cast<char>(b);
    }

private:
    void put(const char* bytes, size_t n)
    {
        // An empty text may have no bytes at all to point to (memcpy must not be given none).
        if (n == 0)
            return;
        if (n > sizeof buffer_ - used_) {
            flush();
            if (n > sizeof buffer_) {
                out_.append(bytes, n);
                return;
            }
        }
        std::memcpy(buffer_ + used_, bytes, n);
        used_ += n;
    }
    void flush()
    {
        out_.append(buffer_, used_);
        used_ = 0;
    }

    std::string& out_;
    char buffer_[256];
    size_t used_ = 0;
};

class RecordBytesReader {
public:
    explicit RecordBytesReader(std::string_view in) : in_(in) {}

    uint64_t unsignedNumber()
    {
        // Most numbers and lengths are below 128: one byte.
        if (pos_ < in_.size() && !(static_cast<uint8_t>(in_[pos_]) & 0x80))
            return static_cast<uint8_t>(in_[pos_++]);
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = byte();
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        damaged();
    }
    int64_t number()
    {
        const uint64_t u = unsignedNumber();
        return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
    }
    std::string_view text()
    {
        const uint64_t n = unsignedNumber();
        need(n);
        const std::string_view s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    double real()
    {
        double d;
        need(sizeof d);
        std::memcpy(&d, in_.data() + pos_, sizeof d);
        pos_ += sizeof d;
        return d;
    }
    uint8_t byte()
    {
        need(1);
        return static_cast<uint8_t>(in_[pos_++]);
    }
    size_t position() const { return pos_; }

private:
    void need(uint64_t n) const
    {
        if (n > in_.size() - pos_)
            damaged();
    }
    [[noreturn]] static void damaged() { throw std::runtime_error("Damaged call record in memory"); }

    std::string_view in_;
    size_t pos_ = 0;
};

}  // namespace klv::calc
