#include "calc/import/rawsnapshot.h"

#include "calc/import/importfiles.h"
#include "platform/security/sha256.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace klv::calc {

namespace {

constexpr size_t kHashBlockBytes = size_t{1} << 20;

void rewindToStart(const RegularFile& file, const std::string& path)
{
    if (::lseek(file.fd(), 0, SEEK_SET) < 0)
        throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
}

}  // namespace

// Gives the first `limit` bytes of the file from its start, then the end.
class RawSnapshot::Buffer : public std::streambuf {
public:
    Buffer(RegularFile& file, uint64_t limit) : file_(file), left_(limit), data_(size_t{1} << 16, '\0') {}

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (left_ == 0)
            return traits_type::eof();
        const long n = file_.read(data_.data(), static_cast<size_t>(std::min<uint64_t>(left_, data_.size())));
        if (n < 0)
            throw std::ios_base::failure(std::strerror(errno));  // the stream turns it into badbit
        if (n == 0)
            return traits_type::eof();
        left_ -= static_cast<uint64_t>(n);
        setg(data_.data(), data_.data(), data_.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    RegularFile& file_;
    uint64_t left_;
    std::string data_;
};

RawSnapshot::RawSnapshot(const std::string& path, const std::vector<std::string>& folders)
    : file_(RegularFile::open(path))
{
    if (!file_.isOpen())
        throw std::runtime_error(file_.exists() ? file_.error() : "Cannot open " + path + ": " + std::strerror(ENOENT));
    requireReadInside(file_.fd(), path, folders);
    // The bytes there now; whatever comes after them belongs to a later reading.
    const uint64_t size = file_.size();
    Sha256 whole;
    std::string block(kHashBlockBytes, '\0');
    uint64_t read = 0;
    while (read < size) {
        const long n = file_.read(block.data(), static_cast<size_t>(std::min<uint64_t>(size - read, block.size())));
        if (n < 0)
            throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
        if (n == 0)
            break;  // cut shorter meanwhile: the snapshot is what it held
        const std::string_view bytes(block.data(), static_cast<size_t>(n));
        whole.add(bytes);
        read += static_cast<uint64_t>(n);
    }
    id_ = RawFileId{whole.hexDigest(), static_cast<int64_t>(read), path};
}

RawSnapshot::~RawSnapshot() = default;

std::istream& RawSnapshot::stream()
{
    rewindToStart(file_, id_.path);
    stream_.reset();
    buffer_ = std::make_unique<Buffer>(file_, size());
    stream_ = std::make_unique<std::istream>(buffer_.get());
    return *stream_;
}

}  // namespace klv::calc
