/*
 * Holds a built answer as a queue of parts, each either bytes in memory or a range of a file, and
 * writes them to a non-blocking socket in order. Memory beyond the answer's bound is spilled to
 * unnamed temporary files after a Reserve call approves the room. A process-wide counter tracks
 * the bytes those files hold, so temporaryRoom can report the folder's room for them. File parts
 * are read one window at a time, only when their turn comes in writeTo. Any failure to keep bytes
 * drops the whole answer through fail.
 */
#include "web/server/outgoinganswer.h"

#include "platform/fs/fileopener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace klv::web {

namespace {

// Bytes held by every temporary AnswerFile alive in the process: append adds what it wrote, and
// the destructor takes the file's size back off.
std::atomic<uint64_t> temporaryFileBytes{0};

}  // namespace

uint64_t AnswerFile::temporaryBytes() { return temporaryFileBytes; }

std::string temporaryFolder(const std::string& folder)
{
    if (!folder.empty())
        return folder;
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

uint64_t temporaryRoom(const std::string& folder)
{
    struct statvfs fs {};
    // When the folder cannot be examined, the room is reported as unbounded, so only the
    // configured bound applies.
    if (::statvfs(temporaryFolder(folder).c_str(), &fs) != 0)
        return std::numeric_limits<uint64_t>::max();
    // Free bytes available to the process, plus what the temporary files already take, so their
    // own bytes are not counted against them twice.
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize + AnswerFile::temporaryBytes();
}

std::shared_ptr<AnswerFile> AnswerFile::open(const std::string& path, uint64_t& size, int& error)
{
    const int fd = openFile(path, OpenFor::Read);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return nullptr;
    }
    // The size is fixed here; nextWindow fails if the file later gives fewer bytes than this.
    size = static_cast<uint64_t>(st.st_size);
    return std::shared_ptr<AnswerFile>(new AnswerFile(fd, false, size));
}

std::shared_ptr<AnswerFile> AnswerFile::temporary(const std::string& folder, int& error)
{
    const int fd = openUnnamedFile(temporaryFolder(folder));
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::shared_ptr<AnswerFile>(new AnswerFile(fd, true, 0));
}

AnswerFile::~AnswerFile()
{
    ::close(fd_);
    if (temporary_)
        temporaryFileBytes -= size_;
}

bool AnswerFile::append(std::string_view bytes, int& error)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Each write is placed at size_ + done, so the file's own offset is never relied on, and
        // short writes are looped until all bytes are in.
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write of zero bytes counts as no space. Truncating to size_ restores the file, and
            // neither size_ nor the counter has changed yet.
            error = n < 0 ? errno : ENOSPC;
            [[maybe_unused]] const int rc = ::ftruncate(fd_, static_cast<off_t>(size_));
            return false;
        }
    }
    size_ += done;
    temporaryFileBytes += done;
    return true;
}

bool OutgoingAnswer::holdsFile() const
{
    for (const Part& part : parts_)
        if (part.file)
            return true;
    return false;
}

uint64_t OutgoingAnswer::bytesOnDisk() const
{
    uint64_t bytes = 0;
    // Consecutive parts of one file are counted once. The whole size counts even after it is read
    // back, since the file holds it until released.
    const AnswerFile* last = nullptr;
    for (const Part& part : parts_)
        if (part.file && part.file->isTemporary() && part.file.get() != last) {
            bytes += part.file->size();
            last = part.file.get();
        }
    return bytes;
}

void OutgoingAnswer::fail(std::string why)
{
    failure_ = std::move(why);
    // Clearing the parts releases their files, each closed when its last holder goes.
    parts_.clear();
    sent_ = 0;
    held_ = 0;
    spilled_ = 0;
}

// Puts the bytes at the end of the answer's temporary file, room for them reserved first; false
// when there is no room or the file cannot take them.
bool OutgoingAnswer::spill(std::string_view bytes)
{
    // Room is reserved before anything is written; a refusal drops the whole answer rather than
    // keeping the bytes in memory.
    if (reserve_ && !reserve_(bytes.size())) {
        fail("no room for the answer");
        return false;
    }
    // The last part can simply grow when it is a temporary file whose range already reaches that
    // file's end; otherwise a new file is made.
    const bool extends = !parts_.empty() && parts_.back().file && parts_.back().file->isTemporary()
        && parts_.back().offset + parts_.back().left == parts_.back().file->size();
    int error = 0;
    if (!extends) {
        std::shared_ptr<AnswerFile> file = AnswerFile::temporary(spillFolder_, error);
        if (!file) {
            fail(std::string("its temporary file cannot be made: ") + std::strerror(error));
            return false;
        }
        Part part;
        part.file = std::move(file);
        parts_.push_back(std::move(part));
    }
    Part& part = parts_.back();
    if (!part.file->append(bytes, error)) {
        fail(std::string("its temporary file cannot be written: ") + std::strerror(error));
        return false;
    }
    // Only the range grows here; its bytes come back into memory a window at a time in writeTo.
    part.left += bytes.size();
    spilled_ += bytes.size();
    return true;
}

void OutgoingAnswer::append(std::string_view bytes)
{
    if (bytes.empty() || failed())
        return;
    const bool spilling = !parts_.empty() && parts_.back().file && parts_.back().file->isTemporary();
    // Once spilling has begun, later bytes follow into the file to keep their order. Example: with
    // a 64 KiB bound and 60 KiB held, an 8 KiB append spills.
    if (spilling || held_ + bytes.size() > memoryBytes_) {
        spill(bytes);
        return;
    }
    // A new memory part is started after a file part, so the order of bytes is kept.
    if (parts_.empty() || parts_.back().file)
        parts_.emplace_back();
    parts_.back().bytes.append(bytes);
    held_ += bytes.size();
}

void OutgoingAnswer::appendFile(std::shared_ptr<AnswerFile> file, uint64_t offset, uint64_t length)
{
    if (length == 0 || failed())
        return;
    // Example: a whole 10 KiB file, with 20 KiB held under a 64 KiB bound, is copied into memory.
    // A short read falls through to a file part instead.
    if (offset == 0 && length == file->size() && length <= kFileWindow && held_ + length <= memoryBytes_) {
        std::string bytes(static_cast<size_t>(length), '\0');
        ssize_t n;
        do {
            n = ::pread(file->fd(), bytes.data(), bytes.size(), 0);
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(length))
            return append(bytes);
    }
    // The pieces of a file come in order: one part follows them all.
    if (!parts_.empty()) {
        Part& last = parts_.back();
        // A range that continues the last part's range of the same file extends it.
        if (last.file == file && last.offset + last.left == offset) {
            last.left += length;
            return;
        }
    }
    Part part;
    part.file = std::move(file);
    part.offset = offset;
    part.left = length;
    parts_.push_back(std::move(part));
}

// Reads the next window of a file part in place of the one sent; false when the file gives
// fewer bytes than it had when the answer was built.
bool OutgoingAnswer::nextWindow(Part& part)
{
    // Example: 40 KiB left is read as 16, 16 and then 8 KiB.
    part.bytes.resize(static_cast<size_t>(std::min<uint64_t>(kFileWindow, part.left)));
    ssize_t n;
    do {
        n = ::pread(part.file->fd(), part.bytes.data(), part.bytes.size(), static_cast<off_t>(part.offset));
    } while (n < 0 && errno == EINTR);
    // End of file or an error before the expected bytes means the file shrank or failed.
    if (n <= 0)
        return false;
    part.bytes.resize(static_cast<size_t>(n));
    part.offset += static_cast<uint64_t>(n);
    part.left -= static_cast<uint64_t>(n);
    held_ += static_cast<size_t>(n);
    if (part.file->isTemporary())
        spilled_ -= static_cast<uint64_t>(n);
    return true;
}

OutgoingAnswer::Progress OutgoingAnswer::writeTo(int fd, size_t& taken)
{
    while (!parts_.empty()) {
        Part& part = parts_.front();
        // When the first part is fully sent, its window leaves held_, and the part is dropped or
        // refilled with its next window.
        if (sent_ == part.bytes.size()) {
            held_ -= part.bytes.size();
            part.bytes.clear();
            sent_ = 0;
            if (part.left == 0) {
                parts_.pop_front();
                continue;
            }
            if (!nextWindow(part))
                return Progress::Failed;
        }
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. On Blocked, sent_ stays, so the
        // next call resumes mid-window.
        const ssize_t n = ::send(fd, part.bytes.data() + sent_, part.bytes.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent_ += static_cast<size_t>(n);
            taken += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Progress::Blocked;
        } else {
            // A send of zero bytes, or any other error, ends the answer.
            return Progress::Failed;
        }
    }
    return Progress::Done;
}

}  // namespace klv::web
