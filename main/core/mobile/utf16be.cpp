/*
 * Recognises big-endian UTF-16 by a byte-order mark or by where its NUL bytes lie. It also
 * provides a stream buffer that reads its source in 64 KiB blocks, deciding once, from the first
 * block, whether to swap each pair of bytes. A byte left over at a block's end is held back and
 * put first in the next block, so no code unit is split across a swap.
 */
#include "main/core/mobile/utf16be.h"

#include <utility>

namespace klv::mobile {

namespace {

constexpr size_t kBlockBytes = 65536;

}  // namespace

bool startsAsUtf16Be(std::string_view head)
{
    if (head.starts_with("\xFE\xFF"))
        return true;
    const size_t units = head.size() / 2;
    size_t zeroFirst = 0;
    // Only whole units are looked at; an empty or one-byte head has no units and gives false.
    for (size_t i = 0; i < units * 2; i += 2) {
        // Any NUL in a unit's second byte means the text is not big-endian, so the answer is false
        // at once.
        if (head[i + 1] == '\0')
            return false;
        if (head[i] == '\0')
            ++zeroFirst;
    }
    // At least half the units must start with NUL: "\0A\0B" has 2 units and 2 such starts, so it
    // passes.
    return zeroFirst > 0 && zeroFirst * 2 >= units;
}

Utf16BeToLeBuffer::Utf16BeToLeBuffer(std::streambuf& source) : source_(source) {}

Utf16BeToLeBuffer::int_type Utf16BeToLeBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    data_.resize(kBlockBytes);
    size_t have = 0;
    if (odd_) {
        data_[0] = waiting_;
        have = 1;
        odd_ = false;
    }
    const std::streamsize got = source_.sgetn(data_.data() + have, static_cast<std::streamsize>(data_.size() - have));
    have += got > 0 ? static_cast<size_t>(got) : 0;
    data_.resize(have);
    if (!started_) {
        started_ = true;
        // The test runs on the first block only; every later block follows that decision.
        swap_ = startsAsUtf16Be(data_);
    }
    if (swap_) {
        // A unit's first byte at the end of a block waits for its second.
        if (data_.size() % 2 == 1 && got > 0) {
            waiting_ = data_.back();
            data_.pop_back();
            odd_ = true;
        }
        for (size_t i = 0; i + 1 < data_.size(); i += 2)
            std::swap(data_[i], data_[i + 1]);
    }
    if (data_.empty())
        return traits_type::eof();
    setg(data_.data(), data_.data(), data_.data() + data_.size());
    return traits_type::to_int_type(*gptr());
}

}  // namespace klv::mobile
