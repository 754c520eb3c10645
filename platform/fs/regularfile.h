#pragma once
// A file of a site, data, collection or bill folder, opened through the one opener
// (fileopener.h) as a regular file only, held as long as the object lives.

#include "platform/fs/fileopener.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace klv {

// A regular file open for reading, or for writing as `how` says.
class RegularFile {
public:
    // exists() is false when there is no such file to read (not an error); error() names the file
    // and any other reason it was not opened.
    static RegularFile open(std::string_view path, OpenFor how = OpenFor::Read, OpenOptions options = {});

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
    // Writes all of bytes; false on an error, which error() then names with the file.
    bool write(std::string_view bytes);
    // Closes the file; false when the system reports that written data was lost (error() says why).
    bool close();
    // Gives the descriptor away (to fdopen); the file is then closed by its new owner.
    int release();

private:
    RegularFile() = default;
    bool fail(int err);

    std::string path_;
    OpenFor how_ = OpenFor::Read;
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
