#include "web/server/outgoinganswer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace klv::web {

std::shared_ptr<AnswerFile> AnswerFile::open(const std::string& path, uint64_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    size = static_cast<uint64_t>(st.st_size);
    return std::shared_ptr<AnswerFile>(new AnswerFile(fd));
}

AnswerFile::~AnswerFile() { ::close(fd_); }

void OutgoingAnswer::append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (parts_.empty() || parts_.back().file)
        parts_.emplace_back();
    parts_.back().bytes.append(bytes);
    held_ += bytes.size();
}

void OutgoingAnswer::appendFile(std::shared_ptr<AnswerFile> file, uint64_t offset, uint64_t length)
{
    if (length == 0)
        return;
    // The pieces of a file come in order: one part follows them all.
    if (!parts_.empty()) {
        Part& last = parts_.back();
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
    part.bytes.resize(static_cast<size_t>(std::min<uint64_t>(kFileWindow, part.left)));
    ssize_t n;
    do {
        n = ::pread(part.file->fd(), part.bytes.data(), part.bytes.size(), static_cast<off_t>(part.offset));
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    part.bytes.resize(static_cast<size_t>(n));
    part.offset += static_cast<uint64_t>(n);
    part.left -= static_cast<uint64_t>(n);
    held_ += static_cast<size_t>(n);
    return true;
}

OutgoingAnswer::Progress OutgoingAnswer::writeTo(int fd, size_t& taken)
{
    while (!parts_.empty()) {
        Part& part = parts_.front();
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
        const ssize_t n = ::send(fd, part.bytes.data() + sent_, part.bytes.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent_ += static_cast<size_t>(n);
            taken += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Progress::Blocked;
        } else {
            return Progress::Failed;
        }
    }
    return Progress::Done;
}

}  // namespace klv::web
