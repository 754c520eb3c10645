#include "calc/import/importfiles.h"

#include "platform/fs/confinedfile.h"
#include "platform/fs/paths.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace klv::calc {

std::string fileIn(const std::string& folder, std::string_view name)
{
    if (auto found = paths::findCaseInsensitive(folder, name))
        return *found;
    return paths::joinPath(folder, name);
}

void requireInside(const std::string& folder, const std::string& path)
{
    if (!paths::isInside(folder, path))
        throw std::runtime_error("Not a file of " + folder + ": " + path);
}

void requireReadInside(int fd, const std::string& path, const std::vector<std::string>& folders)
{
    if (std::string where; !openedInside(fd, path, folders, &where))
        throw LinkOutOfFolders(path, where);
}

FileRead readInputFile(const std::string& path, const std::vector<std::string>& folders, size_t limit)
{
    FileRead out;
    RegularFile file = RegularFile::open(path);
    out.exists = file.exists();
    if (!file.isOpen()) {
        if (file.exists())
            out.result = FsResult::failure(file.error());
        return out;
    }
    requireReadInside(file.fd(), path, folders);
    if (file.size() > limit) {
        out.result = FsResult::failure(path + ": " + std::to_string(file.size()) + " > " + std::to_string(limit));
        return out;
    }
    std::string block(1 << 16, '\0');
    for (;;) {
        const long n = file.read(block.data(), block.size());
        if (n < 0) {
            out.result = FsResult::failure("Cannot read " + path + ": " + std::strerror(errno));
            return out;
        }
        if (n == 0)
            break;
        out.bytes.append(block.data(), static_cast<size_t>(n));
        if (out.bytes.size() > limit) {
            out.result = FsResult::failure(path + ": > " + std::to_string(limit));
            out.bytes.clear();
            return out;
        }
    }
    return out;
}

namespace {

RegularFile openInside(const std::string& folder, const std::string& path)
{
    requireInside(folder, path);
    RegularFile file = RegularFile::open(path, OpenFor::Append);
    if (!file.isOpen())
        throw std::runtime_error(file.error());
    return file;
}

}  // namespace

ErrorFile::ErrorFile(const std::string& folder, std::string_view name)
    : path_(fileIn(folder, name)), file_(openInside(folder, path_))
{
}

ErrorFile::~ErrorFile()
{
    // A reader that ends by an exception still leaves the lines it rejected so far.
    if (!buffer_.empty())
        static_cast<void>(file_.write(buffer_));
}

void ErrorFile::writeLine(std::string_view bytes)
{
    if (!file_.isOpen())
        throw std::runtime_error("Closed: " + path_);
    buffer_.append(bytes);
    buffer_.append("\r\n");
    if (buffer_.size() >= kBufferSize)
        flush();
}

void ErrorFile::flush()
{
    const bool written = file_.write(buffer_);
    buffer_.clear();
    if (!written)
        throw std::runtime_error(file_.error());
}

void ErrorFile::close()
{
    if (!file_.isOpen())
        return;
    flush();
    if (!file_.close())
        throw std::runtime_error(file_.error());
}

}  // namespace klv::calc
