/*
 * Detects UTF-16LE text from its first bytes and gives it on as UTF-8 through a std::streambuf,
 * block by block; any other source passes through byte for byte. Each underflow takes a block of
 * the source into raw_, decodes the whole code units into out_ and points the get area at out_. A
 * unit that the next bytes may complete (a high surrogate at the block's end, an odd byte) stays
 * in raw_ for the next call.
 */
#include "platform/text/utf16le.h"

#include "common/utf8text.h"

#include <algorithm>

namespace klv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// What the detection reads of a source before anything is given on.
constexpr size_t kHeadBytes = 4096;

// Little-endian: the first byte is the low half; the caller makes sure at + 1 lies inside bytes.
char32_t unitAt(std::string_view bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at])
        | (static_cast<char32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool startsAsUtf16Le(std::string_view head)
{
    if (head.starts_with("\xFF\xFE"))
        return true;
    const size_t units = head.size() / 2;
    size_t zeroHigh = 0;
    // Only whole units are looked at, so an odd last byte of the head counts for nothing; a NUL as
    // the first byte of any unit refuses UTF-16LE at once.
    for (size_t i = 0; i < units * 2; i += 2) {
        if (head[i] == '\0')
            return false;
        if (head[i + 1] == '\0')
            ++zeroHigh;
    }
    // Example: "ab" as 61 00 62 00 has 2 units and 2 zero second bytes, and 2 * 2 >= 2 holds; a
    // head of no NUL at all gives false.
    return zeroHigh > 0 && zeroHigh * 2 >= units;
}

Utf16LeDecodingBuffer::Utf16LeDecodingBuffer(std::streambuf& source, size_t blockBytes)
    : source_(source), blockBytes_(std::max<size_t>(blockBytes, 2))
{
}

void Utf16LeDecodingBuffer::take(size_t bytes)
{
    const size_t had = raw_.size();
    raw_.resize(had + bytes);
    const std::streamsize got = source_.sgetn(raw_.data() + had, static_cast<std::streamsize>(bytes));
    const size_t n = got > 0 ? static_cast<size_t>(got) : 0;
    raw_.resize(had + n);
    taken_ += n;
    // Any short read is taken as the source's end, and underflow asks for nothing more after it.
    sourceEnded_ = n < bytes;
}

void Utf16LeDecodingBuffer::decode()
{
    size_t at = 0;
    while (at + 2 <= raw_.size()) {
        const char32_t unit = unitAt(raw_, at);
        if (isHighSurrogate(unit)) {
            if (at + 4 > raw_.size() && !sourceEnded_)
                break;  // its partner may come with the next block
            if (at + 4 <= raw_.size() && isLowSurrogate(unitAt(raw_, at + 2))) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(out_, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(raw_, at + 2) - 0xDC00));
                at += 4;
                continue;
            }
            // A high surrogate with no low partner, or one left at the source's end, gives U+FFFD
            // and consumes only its own two bytes, so the unit after it is decoded on its own.
            appendUtf8(out_, kReplacement);
        } else if (isLowSurrogate(unit)) {
            appendUtf8(out_, kReplacement);
        } else if (!(atStart_ && at == 0 && unit == 0xFEFF)) {
            appendUtf8(out_, unit);
        }
        at += 2;
    }
    if (at > 0)
        atStart_ = false;
    raw_.erase(0, at);
    // Once the source has ended a single byte left over can never become a unit, so it gives
    // U+FFFD.
    if (sourceEnded_ && raw_.size() == 1) {
        appendUtf8(out_, kReplacement);
        raw_.clear();
    }
}

Utf16LeDecodingBuffer::int_type Utf16LeDecodingBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    out_.clear();
    if (!started_) {
        started_ = true;
        // The first read is at least kHeadBytes, so detection sees a full head even when blocks
        // are small.
        take(std::max(blockBytes_, kHeadBytes));
        utf16_ = startsAsUtf16Le(std::string_view(raw_).substr(0, kHeadBytes));
    } else if (!sourceEnded_) {
        take(blockBytes_);
    }
    // A block can yield no output (only a held surrogate or odd byte) while the source goes on;
    // the loop reads on, since returning eof then would end the stream early.
    while (true) {
        if (utf16_)
            decode();
        else
            out_.swap(raw_);
        if (!out_.empty() || sourceEnded_)
            break;
        take(blockBytes_);
    }
    if (out_.empty())
        return traits_type::eof();
    // The get area points into out_, which stays unchanged until the next underflow clears it.
    setg(out_.data(), out_.data(), out_.data() + out_.size());
    return traits_type::to_int_type(*gptr());
}

}  // namespace klv
