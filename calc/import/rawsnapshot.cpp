/*
 * Fixes a raw call file at the moment it is opened. The constructor hashes exactly the byte count
 * that fstat reports then, and stream() gives out those same bytes again through a streambuf
 * capped at that count. Both reads share one descriptor, so stream() rewinds it first, and each
 * call replaces the previous Buffer and istream. A file that shrinks in the meantime ends early in
 * both reads, and bytes appended later are never hashed or read.
 */
#include "calc/import/rawsnapshot.h"

#include "calc/import/importfiles.h"
#include "platform/security/sha256.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace klv::calc {

namespace {

// The hash is fed 1 MiB at a time, so a 2.5 MiB file takes reads of 1 MiB, 1 MiB and 0.5 MiB.
constexpr size_t kHashBlockBytes = size_t{1} << 20;

void rewindToStart(const OpenFd& file, const std::string& path)
{
    // The constructor's hashing leaves the offset at the end of the hashed bytes, so every stream
    // must seek back to zero first.
    if (::lseek(file.get(), 0, SEEK_SET) < 0)
        throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
}

long readSome(const OpenFd& file, char* into, size_t size)
{
    for (;;) {
        // Returns -1 with errno set for any failure other than an interrupted call, and 0 at end
        // of file.
        const ssize_t n = ::read(file.get(), into, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

}  // namespace

// Gives the first `limit` bytes of the file from its start, then the end.
class RawSnapshot::Buffer : public std::streambuf {
public:
    // left_ starts at the snapshot's size, and each refill reads at most 64 KiB of it.
    Buffer(const OpenFd& file, uint64_t limit) : file_(file), left_(limit), data_(size_t{1} << 16, '\0') {}

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (left_ == 0)
            return traits_type::eof();
        // Never asks for more than is left, so bytes appended after the snapshot are not given
        // out.
        const long n = readSome(file_, data_.data(), static_cast<size_t>(std::min<uint64_t>(left_, data_.size())));
        if (n < 0)
            throw std::ios_base::failure(std::strerror(errno));  // the stream turns it into badbit
        if (n == 0)
            return traits_type::eof();
        // left_ falls by exactly what was read, so it reaches zero at the snapshot's end even if
        // the file has grown.
        left_ -= static_cast<uint64_t>(n);
        setg(data_.data(), data_.data(), data_.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    // A reference to the snapshot's own descriptor; the snapshot owns this Buffer, so the
    // descriptor lives as long as the Buffer does.
    const OpenFd& file_;
    uint64_t left_;
    std::string data_;
};

RawSnapshot::RawSnapshot(const FolderHandle& folder, const std::string& name) : file_(openInputFile(folder, name))
{
    const std::string path = folder.pathOf(name);
    if (!file_)
        throw std::runtime_error("Cannot open " + path + ": " + std::strerror(ENOENT));
    // The bytes there now; whatever comes after them belongs to a later reading.
    struct stat st {};
    if (::fstat(file_.get(), &st) != 0)
        throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
    // The size fixed here is the snapshot's extent; the loop below never asks beyond it.
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    Sha256 whole;
    std::string block(kHashBlockBytes, '\0');
    uint64_t read = 0;
    while (read < size) {
        const long n =
            readSome(file_, block.data(), static_cast<size_t>(std::min<uint64_t>(size - read, block.size())));
        if (n < 0)
            throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
        if (n == 0)
            break;  // cut shorter meanwhile: the snapshot is what it held
        const std::string_view bytes(block.data(), static_cast<size_t>(n));
        whole.add(bytes);
        read += static_cast<uint64_t>(n);
    }
    // The recorded size is the count actually hashed, which is smaller than st_size if the file
    // was cut short while being read.
    id_ = RawFileId{whole.hexDigest(), static_cast<int64_t>(read), path};
}

RawSnapshot::~RawSnapshot() = default;

std::istream& RawSnapshot::stream()
{
    rewindToStart(file_, id_.path);
    // The old istream is dropped before its Buffer is replaced, so no stream ever points at a
    // destroyed buffer.
    stream_.reset();
    buffer_ = std::make_unique<Buffer>(file_, size());
    stream_ = std::make_unique<std::istream>(buffer_.get());
    return *stream_;
}

}  // namespace klv::calc
