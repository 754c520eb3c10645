#include "platform/text/utf16le.h"

#include "common/utf8text.h"

namespace klv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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
    for (size_t i = 0; i < units * 2; i += 2) {
        if (head[i] == '\0')
            return false;
        if (head[i + 1] == '\0')
            ++zeroHigh;
    }
    return zeroHigh > 0 && zeroHigh * 2 >= units;
}

Utf16LeToUtf8Buffer::Utf16LeToUtf8Buffer(std::streambuf& source, size_t blockBytes)
    : source_(source), blockBytes_(blockBytes < 2 ? 2 : blockBytes)
{
}

Utf16LeToUtf8Buffer::int_type Utf16LeToUtf8Buffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    out_.clear();
    while (out_.empty() && !(sourceEnded_ && raw_.empty())) {
        if (!sourceEnded_) {
            const size_t had = raw_.size();
            raw_.resize(had + blockBytes_);
            const std::streamsize got = source_.sgetn(raw_.data() + had, static_cast<std::streamsize>(blockBytes_));
            raw_.resize(had + static_cast<size_t>(got > 0 ? got : 0));
            taken_ += static_cast<uint64_t>(got > 0 ? got : 0);
            sourceEnded_ = got <= 0;
        }
        size_t at = 0;
        while (at + 2 <= raw_.size()) {
            const char32_t unit = unitAt(raw_, at);
            if (isHighSurrogate(unit)) {
                if (at + 4 > raw_.size() && !sourceEnded_)
                    break;  // its partner may come with the next block
                if (at + 4 <= raw_.size() && isLowSurrogate(unitAt(raw_, at + 2))) {
                    appendUtf8(out_, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(raw_, at + 2) - 0xDC00));
                    at += 4;
                    continue;
                }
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
        if (sourceEnded_ && raw_.size() == 1) {
            appendUtf8(out_, kReplacement);
            raw_.clear();
        }
    }
    if (out_.empty())
        return traits_type::eof();
    setg(out_.data(), out_.data(), out_.data() + out_.size());
    return traits_type::to_int_type(*gptr());
}

}  // namespace klv
