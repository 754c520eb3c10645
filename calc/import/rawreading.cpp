#include "calc/import/rawreading.h"

#include "calc/import/importfiles.h"
#include "platform/fs/fswords.h"
#include "platform/security/sha256.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace klv::calc {

namespace {

constexpr size_t kBlockBytes = size_t{1} << 16;
// A piece without any line end is given as it is once it is this long: no record is, and the
// line reader keeps only the start of such a line anyway.
constexpr size_t kLongestHeld = size_t{1} << 20;

bool isLineEndByte(char c) { return c == '\n' || c == '\r'; }

std::string readError(const std::string& path) { return "Cannot read " + path + ": " + std::strerror(errno); }

// pread until `size` bytes or the end of the file; the bytes read, -1 on an error.
ssize_t readAt(int fd, char* into, size_t size, uint64_t at)
{
    for (;;) {
        const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(at));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

int64_t modifiedNs(const struct stat& st)
{
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace

size_t completeLinesEnd(std::string_view bytes)
{
    for (size_t i = bytes.size(); i > 0; --i) {
        const char c = bytes[i - 1];
        if (c == '\n')
            return i;
        // A carriage return at the very end may yet be followed by its line feed.
        if (c == '\r' && i < bytes.size() && !isLineEndByte(bytes[i]))
            return i;
    }
    return 0;
}

// The bytes of [reading.offset(), end), handed to the reader a complete line at a time as far as
// they go (a piece of a line waits for the rest of it), each hashed as it is handed on.
class RawReading::Buffer : public std::streambuf {
public:
    Buffer(RawReading& reading, uint64_t end, char before)
        : reading_(reading), at_(reading.offset()), end_(end), before_(before)
    {
    }

protected:
    int_type underflow() override
    {
        while (gptr() == egptr()) {
            if (done_)
                return traits_type::eof();
            fill();
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    // The bytes at the start that end the line read last time: after its line feed, the
    // carriage returns beside it (and a line feed after them); after a carriage return, more of
    // them and one line feed; after a line taken whole without its end (the file stayed so), the
    // end that came later. Here they would make an empty line.
    size_t endOfLineBefore(std::string_view bytes) const
    {
        if (before_ == 0)
            return 0;
        size_t skip = 0;
        bool afterReturn = before_ == '\r';
        if (!isLineEndByte(before_) && !bytes.empty() && bytes[0] == '\n')
            return 1;
        while (skip < bytes.size() && bytes[skip] == '\r') {
            ++skip;
            afterReturn = true;
        }
        if (afterReturn && skip < bytes.size() && bytes[skip] == '\n')
            ++skip;
        return skip;
    }

    void fill()
    {
        out_.swap(held_);
        held_.clear();
        for (;;) {
            if (at_ >= end_) {
                done_ = true;
                break;
            }
            const size_t old = out_.size();
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, end_ - at_));
            out_.resize(old + want);
            const ssize_t n = readAt(reading_.file_.get(), out_.data() + old, want, at_);
            if (n < 0) {
                out_.resize(old);
                throw std::ios_base::failure(std::strerror(errno));  // the stream turns it into badbit
            }
            out_.resize(old + static_cast<size_t>(n));
            if (!reading_.headUnchanged()) {
                // Emptied and written anew since the last block: this block may hold bytes of the
                // new content, whose start is no part of this reading. What the blocks before
                // gave was the old content; the next import reads the new one from its start.
                out_.resize(old);
                reading_.cut_ = true;
                done_ = true;
                out_.resize(completeLinesEnd(out_));
                break;
            }
            reading_.extendHead(at_, std::string_view(out_).substr(old));
            if (n == 0) {
                // Cut while read: what followed the last complete line is no line of it.
                reading_.cut_ = true;
                done_ = true;
                out_.resize(completeLinesEnd(out_));
                break;
            }
            at_ += static_cast<uint64_t>(n);
            if (at_ >= end_) {
                done_ = true;
                break;
            }
            const size_t complete = completeLinesEnd(out_);
            if (complete > 0) {
                held_.assign(out_, complete, std::string::npos);
                out_.resize(complete);
                break;
            }
            if (out_.size() >= kLongestHeld)
                break;
        }
        const bool fromStart = reading_.offset() == 0;
        reading_.take(out_);
        size_t skip = 0;
        if (first_) {
            first_ = false;
            // A UTF-8 byte-order mark that a writer put in front of the file is no part of its
            // first record.
            skip = fromStart && out_.starts_with("\xEF\xBB\xBF") ? 3 : endOfLineBefore(out_);
        }
        char* data = out_.data();
        setg(data, data + skip, data + out_.size());
    }

    RawReading& reading_;
    uint64_t at_;
    const uint64_t end_;
    const char before_;
    bool first_ = true;
    bool done_ = false;
    std::string out_, held_;
};

RawReading::RawReading(const FolderHandle& folder, const std::string& name, const RawProgressRecord* record)
    : folder_(folder), name_(name), path_(folder.pathOf(name)), file_(openInputFile(folder, name))
{
    if (!file_)
        throw std::runtime_error(fsText("@cRead", {"\"" + path_ + "\""}) + ": " + std::strerror(ENOENT));
    struct stat st {};
    if (::fstat(file_.get(), &st) != 0)
        throw std::runtime_error(readError(path_));
    device_ = static_cast<int64_t>(st.st_dev);
    inode_ = static_cast<int64_t>(st.st_ino);
    head_.resize(static_cast<size_t>(std::min<uint64_t>(kRawHeadBytes, static_cast<uint64_t>(st.st_size))));
    const ssize_t n = readAt(file_.get(), head_.data(), head_.size(), 0);
    if (n < 0)
        throw std::runtime_error(readError(path_));
    head_.resize(static_cast<size_t>(n));
    if (record)
        findKnown(*record);
}

void RawReading::findKnown(const RawProgressRecord& record)
{
    const uint64_t size = look().size;
    std::vector<RawProgress> rows = record.candidates(head_, device_, inode_, path_, static_cast<int64_t>(size));
    const RawProgress* best = nullptr;
    std::string tail;
    // A row of an earlier version is looked at only when no row of this one knows the file: it
    // takes a reading of all it read.
    const auto earlier =
        std::stable_partition(rows.begin(), rows.end(), [](const RawProgress& row) { return row.wholeDigest.empty(); });
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const RawProgress& row = *it;
        if (it == earlier && best)
            break;
        if (!holds(row, size, tail))
            continue;
        const bool sameFile = row.device == device_ && row.inode == inode_;
        if (!best || row.offset > best->offset
            || (row.offset == best->offset && sameFile && !(best->device == device_ && best->inode == inode_))) {
            best = &row;
            tail_ = tail;
        }
    }
    if (!best) {
        start_ = rows.empty() ? Start::New : Start::Changed;
        return;
    }
    start_ = Start::ReadOn;
    known_ = *best;
    id_ = best->id;
    mayRepeat_ = best->mayRepeat;
    offset_ = static_cast<uint64_t>(best->offset);
}

bool RawReading::holds(const RawProgress& row, uint64_t size, std::string& tail) const
{
    if (row.offset < 0 || static_cast<uint64_t>(row.offset) > size)
        return false;
    const uint64_t end = static_cast<uint64_t>(row.offset);
    const uint64_t from = end - std::min<uint64_t>(end, kRawTailBytes);
    tail.resize(static_cast<size_t>(end - from));
    const ssize_t n = readAt(file_.get(), tail.data(), tail.size(), from);
    if (n < 0)
        throw std::runtime_error(readError(path_));
    if (static_cast<size_t>(n) != tail.size())
        return false;
    if (!row.wholeDigest.empty())
        return digestOf(0, end) == row.wholeDigest;  // a row of an earlier version: read once more
    if (end == 0)
        return row.device == device_ && row.inode == inode_;
    // Found by its head, or as the same file whose head was changed in place since: what was
    // read must still end as it ended.
    return sha256Hex(tail) == row.tail;
}

std::string RawReading::digestOf(uint64_t from, uint64_t to) const
{
    Sha256 digest;
    std::string block(static_cast<size_t>(std::min<uint64_t>(kBlockBytes, to - from)), '\0');
    for (uint64_t at = from; at < to;) {
        const ssize_t n =
            readAt(file_.get(), block.data(), static_cast<size_t>(std::min<uint64_t>(block.size(), to - at)), at);
        if (n < 0)
            throw std::runtime_error(readError(path_));
        if (n == 0)
            return {};  // shorter than asked: holds no such bytes
        digest.add(std::string_view(block.data(), static_cast<size_t>(n)));
        at += static_cast<uint64_t>(n);
    }
    return digest.hexDigest();
}

RawReading::~RawReading() = default;

void RawReading::extendHead(uint64_t at, std::string_view bytes)
{
    if (at > head_.size() || head_.size() >= kRawHeadBytes)
        return;
    const size_t skip = static_cast<size_t>(head_.size() - at);
    if (skip < bytes.size())
        head_.append(bytes.substr(skip, kRawHeadBytes - head_.size()));
}

bool RawReading::headUnchanged() const
{
    if (head_.empty())
        return true;
    std::string now(head_.size(), '\0');
    const ssize_t n = readAt(file_.get(), now.data(), now.size(), 0);
    return n == static_cast<ssize_t>(now.size()) && now == head_;
}

RawFileLook RawReading::look() const
{
    struct stat st {};
    if (::fstat(file_.get(), &st) != 0)
        throw std::runtime_error(readError(path_));
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return RawFileLook{static_cast<uint64_t>(st.st_size), modifiedNs(st),
                       std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()};
}

uint64_t RawReading::completeEnd(uint64_t size) const
{
    std::string block;
    uint64_t hi = size;
    // The byte after the block looked at, once a later block was read.
    std::optional<char> after;
    while (hi > offset_) {
        const uint64_t lo = hi - std::min<uint64_t>(kBlockBytes, hi - offset_);
        block.resize(static_cast<size_t>(hi - lo));
        const ssize_t n = readAt(file_.get(), block.data(), block.size(), lo);
        if (n < 0)
            throw std::runtime_error(readError(path_));
        block.resize(static_cast<size_t>(n));
        if (block.size() < hi - lo)
            return offset_;  // cut meanwhile: read as far as the stream finds
        if (after)
            block += *after;
        if (const size_t end = completeLinesEnd(block); end > 0)
            return lo + std::min<uint64_t>(end, hi - lo);
        after = block.front();
        hi = lo;
    }
    return offset_;
}

bool RawReading::onlyNulBytes(uint64_t from, uint64_t to) const
{
    std::string block;
    for (uint64_t at = from; at < to;) {
        block.resize(static_cast<size_t>(std::min<uint64_t>(kBlockBytes, to - at)));
        const ssize_t n = readAt(file_.get(), block.data(), block.size(), at);
        if (n < 0)
            throw std::runtime_error(readError(path_));
        if (n == 0)
            return false;
        if (block.find_first_not_of('\0', 0) < static_cast<size_t>(n))
            return false;
        at += static_cast<uint64_t>(n);
    }
    return to > from;
}

bool RawReading::isFile(const FolderHandle& folder, const std::string& name) const
{
    struct stat named {};
    return folder.look(name, named) && static_cast<int64_t>(named.st_dev) == device_
        && static_cast<int64_t>(named.st_ino) == inode_;
}

bool RawReading::nameIsThisFile() const { return isFile(folder_, name_); }

std::istream& RawReading::stream(uint64_t end)
{
    char before = 0;
    if (offset_ > 0 && readAt(file_.get(), &before, 1, offset_ - 1) != 1)
        before = 0;
    else if (offset_ > 0 && before == 0)
        before = ' ';  // a NUL byte is no line end either
    stream_.reset();
    buffer_ = std::make_unique<Buffer>(*this, end, before);
    stream_ = std::make_unique<std::istream>(buffer_.get());
    return *stream_;
}

void RawReading::take(std::string_view bytes)
{
    offset_ += bytes.size();
    if (bytes.size() >= kRawTailBytes) {
        tail_.assign(bytes.substr(bytes.size() - kRawTailBytes));
        return;
    }
    tail_.append(bytes);
    if (tail_.size() > kRawTailBytes)
        tail_.erase(0, tail_.size() - kRawTailBytes);
}

RawProgress RawReading::progress() const
{
    RawProgress p;
    p.id = id_;
    p.path = path_;
    p.offset = static_cast<int64_t>(offset_);
    p.head =
        sha256Hex(std::string_view(head_).substr(0, static_cast<size_t>(std::min<uint64_t>(offset_, head_.size()))));
    // The bytes handed on, not those the file holds now: a file written anew while it was read
    // must not pass for the one read.
    p.tail = offset_ == 0 ? std::string() : sha256Hex(tail_);
    p.device = device_;
    p.inode = inode_;
    p.mayRepeat = mayRepeat_;
    return p;
}

}  // namespace klv::calc
