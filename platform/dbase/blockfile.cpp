/*
 * Backs the SAHooks file table with a write buffer: writes continuing the current block gather in
 * memory up to kBlock bytes and go out by pwrite at start_, while reads, SEEK_END seeks, flush and
 * close write them first. The position lives only in pos_, and reads use pread at it. The first
 * error is kept and blocks further writing.
 */
#include "platform/dbase/blockfile.h"

#include "platform/fs/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace klv::dbase {

namespace {

SAFile hookOpen(const char* filename, const char* access)
{
    return reinterpret_cast<SAFile>(BlockFile::open(filename, access));
}

SAOffset hookRead(void* p, SAOffset size, SAOffset count, SAFile file)
{
    // Bytes are turned back into whole items as fread counts them; a size of zero reads nothing.
    return size ? BlockFile::of(file)->read(p, size * count) / size : 0;
}

SAOffset hookWrite(void* p, SAOffset size, SAOffset count, SAFile file)
{
    return size ? BlockFile::of(file)->write(p, size * count) / size : 0;
}

SAOffset hookSeek(SAFile file, SAOffset offset, int whence)
{
    return static_cast<SAOffset>(BlockFile::of(file)->seek(static_cast<long>(offset), whence));
}

SAOffset hookTell(SAFile file) { return static_cast<SAOffset>(BlockFile::of(file)->tell()); }

int hookFlush(SAFile file) { return BlockFile::of(file)->flush() ? 0 : EOF; }

int hookClose(SAFile file) { return BlockFile::of(file)->close() ? 0 : EOF; }

int hookRemove(const char* filename) { return ::unlink(filename); }

}  // namespace

SAHooks blockFileHooks()
{
    SAHooks hooks;
    // Defaults come first so any field not set below keeps the library's own.
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = hookOpen;
    hooks.FRead = hookRead;
    hooks.FWrite = hookWrite;
    hooks.FSeek = hookSeek;
    hooks.FTell = hookTell;
    hooks.FFlush = hookFlush;
    hooks.FClose = hookClose;
    hooks.Remove = hookRemove;
    return hooks;
}

BlockFile::BlockFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) { buffer_.reserve(kBlock); }

BlockFile::~BlockFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

BlockFile* BlockFile::open(const char* path, const char* access)
{
    // "w" anywhere creates or truncates for read-write; otherwise "+" opens read-write, as "rb+"
    // does; any other mode is read-only.
    const std::string mode(access ? access : "");
    int flags = O_RDONLY;
    if (mode.find('w') != std::string::npos)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    else if (mode.find('+') != std::string::npos)
        flags = O_RDWR;
    // A regular file only: a pipe laid under a table's name would hold the writer for ever.
    const int fd = openRegularFile(path, flags);
    // nullptr tells the library the open failed; the object then lives until close.
    return fd < 0 ? nullptr : new BlockFile(fd, path);
}

void BlockFile::fail(const char* what)
{
    // Only the first failure is kept; errno 0 is reported as EIO so the text names a cause.
    if (error_.empty())
        error_ = path_ + ": " + what + ": " + std::strerror(errno ? errno : EIO);
}

bool BlockFile::flush()
{
    size_t done = 0;
    // Loops over short writes; on error the loop ends and the buffer is dropped anyway, so the
    // bytes are not retried.
    while (done < buffer_.size() && error_.empty()) {
        const ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done, start_ + static_cast<long>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("write");
        else
            done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return error_.empty();
}

size_t BlockFile::write(const void* bytes, size_t size)
{
    if (!error_.empty())
        return 0;
    // With start_ 100 and 40 bytes buffered, end is 140: 10 bytes written at pos_ 140 join while
    // 50 fits kBlock, but a write at 200 flushes and starts a new block.
    const long end = start_ + static_cast<long>(buffer_.size());
    // Bytes that start inside the block or right after it join it while it has room.
    const bool joins =
        !buffer_.empty() && pos_ >= start_ && pos_ <= end && static_cast<size_t>(pos_ - start_) + size <= kBlock;
    if (!joins) {
        if (!flush())
            return 0;
        start_ = pos_;
        // A write of a whole block or more is sent at once rather than gathered.
        if (size >= kBlock) {
            buffer_.assign(static_cast<const char*>(bytes), size);
            const bool written = flush();
            pos_ += static_cast<long>(size);
            return written ? size : 0;
        }
    }
    const size_t at = static_cast<size_t>(pos_ - start_);
    // Overwriting buffered bytes keeps the size; only writing past the end grows it.
    if (at + size > buffer_.size())
        buffer_.resize(at + size);
    std::memcpy(buffer_.data() + at, bytes, size);
    pos_ += static_cast<long>(size);
    return size;
}

size_t BlockFile::read(void* bytes, size_t size)
{
    if (!flush())
        return 0;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd_, static_cast<char*>(bytes) + got, size - got, pos_ + static_cast<long>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("read");
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    pos_ += static_cast<long>(got);
    return got;
}

int BlockFile::seek(long offset, int whence)
{
    long to = offset;
    if (whence == SEEK_CUR) {
        to = pos_ + offset;
    } else if (whence == SEEK_END) {
        if (!flush())
            return -1;
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            return -1;
        to = static_cast<long>(st.st_size) + offset;
    }
    // pos_ may pass the end of the file; nothing is touched until the next read or write.
    if (to < 0)
        return -1;
    pos_ = to;
    return 0;
}

bool BlockFile::close()
{
    bool ok = flush();
    if (fd_ >= 0 && ::close(fd_) != 0) {
        fail("close");
        ok = false;
    }
    fd_ = -1;
    // Unless kept_ is set, close frees the object, so the handle must not be used after FClose.
    if (!kept_)
        delete this;
    return ok;
}

}  // namespace klv::dbase
