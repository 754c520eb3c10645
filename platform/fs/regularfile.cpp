/*
 * Wraps a descriptor from openFile in a move-only owner that records whether the file exists, its
 * size at opening and the first error text. It also adapts that owner to std::istream through a 64
 * KiB read buffer. RegularFile::open does not throw; a failure shows in exists_ and error_.
 * RegularFileStream owns its Buffer, which owns the RegularFile, and the stream pulls data through
 * Buffer::underflow until read returns 0.
 */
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

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string failedText(OpenFor how, const std::string& path)
{
    return fsText(how == OpenFor::Read ? "@cRead" : "@cWrite", {quoted(path)});
}

}  // namespace

RegularFile RegularFile::open(std::string_view path, OpenFor how, OpenOptions options)
{
    RegularFile file;
    file.path_ = std::string(path);
    file.how_ = how;
    std::string why;
    file.fd_ = openFile(file.path_, how, &why, options);
    if (file.fd_ < 0) {
        // errno is saved first. ENOENT or ENOTDIR means there is no such file, so exists_ stays
        // false.
        const int err = errno;
        file.exists_ = err != ENOENT && err != ENOTDIR;
        // A missing file opened for reading is not an error: error_ stays empty and only exists()
        // tells the caller. Any other failure, and any failure to open for writing, fills error_.
        if (file.exists_ || how != OpenFor::Read)
            file.error_ = failedText(how, file.path_) + ": " + why;
        return file;
    }
    file.exists_ = true;
    struct stat st {};
    // If fstat fails, the size stays 0.
    if (::fstat(file.fd_, &st) == 0)
        file.size_ = static_cast<uint64_t>(st.st_size);
    return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : path_(std::move(other.path_)),
      how_(other.how_),
      fd_(std::exchange(other.fd_, -1)),
      exists_(other.exists_),
      size_(other.size_),
      error_(std::move(other.error_))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Without this check a self-move would close the descriptor it then keeps.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        how_ = other.how_;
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
    // A read interrupted by a signal is retried; any other result, including -1 with errno set,
    // goes back to the caller.
    for (;;) {
        const ssize_t n = ::read(fd_, into, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

bool RegularFile::fail(int err)
{
    // Only the first failure is kept, so a close after a failed write still reports the write
    // error.
    if (error_.empty())
        error_ = failedText(how_, path_) + ": " + std::strerror(err);
    return false;
}

bool RegularFile::write(std::string_view bytes)
{
    // After close or release the descriptor is -1, so a write then fails with EBADF.
    if (fd_ < 0)
        return fail(EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // A short write leaves the rest of bytes for the next round of the loop.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool RegularFile::close()
{
    // A second close, or a close after release, reports only an earlier error.
    if (fd_ < 0)
        return error_.empty();
    // Linux closes the descriptor even when close() is interrupted.
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
        return fail(errno);
    // A write failure recorded earlier still makes close return false.
    return error_.empty();
}

// After release, neither close nor the destructor touches the descriptor.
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
        // The get area spans only the bytes read. For a 100-byte file, one read fills
        // data_[0..100), and the next underflow reads 0 and ends the stream.
        setg(data_, data_, data_ + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    char data_[1 << 16];
};

RegularFileStream::RegularFileStream(std::string_view path)
    : std::istream(nullptr), buffer_(std::make_unique<Buffer>(path))
{
    // The istream base is built with no buffer because buffer_ does not exist yet. rdbuf clears
    // the stream state, so failbit must be set after it.
    rdbuf(buffer_.get());
    if (!buffer_->file_.isOpen())
        setstate(std::ios_base::failbit);
}

RegularFileStream::~RegularFileStream() = default;

bool RegularFileStream::exists() const { return buffer_->file_.exists(); }

const std::string& RegularFileStream::error() const { return buffer_->file_.error(); }

uint64_t RegularFileStream::size() const { return buffer_->file_.size(); }

}  // namespace klv
