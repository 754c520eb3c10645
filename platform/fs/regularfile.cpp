#include "platform/fs/regularfile.h"

#include "platform/fs/fswords.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace klv {

namespace {

bool notRegular(const struct stat& st) { return !S_ISREG(st.st_mode); }

int failWith(int err, std::string* why, std::string reason)
{
    if (why)
        *why = std::move(reason);
    errno = err;
    return -1;
}

}  // namespace

std::string notRegularFileText(unsigned mode)
{
    if (S_ISDIR(mode))
        return fsText("@cIsFolder");
    if (S_ISFIFO(mode))
        return fsText("@cIsFifo");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return fsText("@cIsDevice");
    if (S_ISSOCK(mode))
        return fsText("@cIsSocket");
    if (S_ISLNK(mode))
        return fsText("@cIsLink");
    return fsText("@cNotAFile");
}

int openRegularFile(const std::string& path, int flags, unsigned mode, std::string* why)
{
    // Looked at first: merely opening some devices does something (a watchdog starts, a tape
    // rewinds), so only a name that leads to a regular file, or to nothing yet, is opened.
    struct stat named {};
    const bool follow = (flags & O_NOFOLLOW) == 0;
    if ((follow ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named)) == 0) {
        // A folder opened for writing is refused by the system, in its words.
        if (S_ISDIR(named.st_mode) && (flags & O_ACCMODE) != O_RDONLY)
            return failWith(EISDIR, why, std::strerror(EISDIR));
        if (notRegular(named))
            return failWith(S_ISDIR(named.st_mode) ? EISDIR : EINVAL, why, notRegularFileText(named.st_mode));
    } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
        const int err = errno;
        return failWith(err, why, std::strerror(err));
    }
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        return failWith(err, why, std::strerror(err));
    }
    // The name may have been given to something else between the look and the open.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int err = errno;
        ::close(fd);
        return failWith(err, why, std::strerror(err));
    }
    if (notRegular(opened)) {
        ::close(fd);
        return failWith(EINVAL, why, notRegularFileText(opened.st_mode));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0)
        static_cast<void>(::fcntl(fd, F_SETFL, status & ~O_NONBLOCK));
    return fd;
}

RegularFile RegularFile::open(std::string_view path)
{
    RegularFile file;
    const std::string p(path);
    std::string why;
    file.fd_ = openRegularFile(p, O_RDONLY, 0, &why);
    if (file.fd_ < 0) {
        const int err = errno;
        file.exists_ = err != ENOENT && err != ENOTDIR;
        if (file.exists_)
            file.error_ = fsText("@cRead", {"\"" + p + "\""}) + ": " + why;
        return file;
    }
    file.exists_ = true;
    struct stat st {};
    if (::fstat(file.fd_, &st) == 0)
        file.size_ = static_cast<uint64_t>(st.st_size);
    return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), exists_(other.exists_), size_(other.size_), error_(std::move(other.error_))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        exists_ = other.exists_;
        size_ = other.size_;
        error_ = std::move(other.error_);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

long RegularFile::read(char* into, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd_, into, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

int RegularFile::release() { return std::exchange(fd_, -1); }

class RegularFileStream::Buffer : public std::streambuf {
public:
    explicit Buffer(std::string_view path) : file_(RegularFile::open(path)) {}

    RegularFile file_;

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (!file_.isOpen())
            return traits_type::eof();
        const long n = file_.read(data_, sizeof data_);
        if (n < 0)
            throw std::ios_base::failure(std::strerror(errno));  // the stream turns it into badbit
        if (n == 0)
            return traits_type::eof();
        setg(data_, data_, data_ + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    char data_[1 << 16];
};

RegularFileStream::RegularFileStream(std::string_view path)
    : std::istream(nullptr), buffer_(std::make_unique<Buffer>(path))
{
    rdbuf(buffer_.get());
    if (!buffer_->file_.isOpen())
        setstate(std::ios_base::failbit);
}

RegularFileStream::~RegularFileStream() = default;

bool RegularFileStream::exists() const { return buffer_->file_.exists(); }

const std::string& RegularFileStream::error() const { return buffer_->file_.error(); }

uint64_t RegularFileStream::size() const { return buffer_->file_.size(); }

}  // namespace klv
