#pragma once
// Files of the site and collection folders are opened as regular files only. Anyone who may write
// such a folder can put a pipe (FIFO), a device or a link to one under a name the programs read:
// an open that waits for a writer would hold the program for ever, a device may read without end
// or do something merely by being opened. So a name is looked at before it is opened, opened
// without waiting and without becoming the program's terminal, and the file opened is checked to
// be the regular file looked at. A link to a regular file is followed, as the old programs did.

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace klv {

// What a name that is not a regular file leads to, in words ("not a file but a pipe (FIFO)"); the
// mode is that of stat().
std::string notRegularFileText(unsigned mode);

// Opens path with flags (O_RDONLY, O_RDWR, O_CREAT ...; O_NONBLOCK, O_NOCTTY and O_CLOEXEC are
// added) only when it is, or with O_CREAT becomes, a regular file; the descriptor then blocks as
// usual. -1 with errno set when it cannot be opened (ENOENT for none), and with why set to the
// reason in words: the system's where it gives one, else what the name leads to.
int openRegularFile(const std::string& path, int flags, unsigned mode = 0666, std::string* why = nullptr);

// A regular file open for reading.
class RegularFile {
public:
    // exists() is false when there is no such file (not an error); error() names any other reason
    // it was not opened.
    static RegularFile open(std::string_view path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool isOpen() const { return fd_ >= 0; }
    bool exists() const { return exists_; }
    const std::string& error() const { return error_; }
    int fd() const { return fd_; }
    // The size when it was opened.
    uint64_t size() const { return size_; }

    // Reads up to size bytes; 0 at the end, -1 on an error (errno).
    long read(char* into, size_t size);
    // Gives the descriptor away (to fdopen); the file is then closed by its new owner.
    int release();

private:
    RegularFile() = default;
    int fd_ = -1;
    bool exists_ = false;
    uint64_t size_ = 0;
    std::string error_;
};

// A regular file read as a stream (raw call files read line by line). A file that cannot be
// opened leaves the stream failed, with the reason in error().
class RegularFileStream : public std::istream {
public:
    explicit RegularFileStream(std::string_view path);
    ~RegularFileStream() override;

    bool exists() const;
    const std::string& error() const;
    uint64_t size() const;

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
};

}  // namespace klv
