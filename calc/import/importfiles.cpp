#include "calc/import/importfiles.h"

#include "platform/fs/paths.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace klv::calc {

namespace {

std::runtime_error ioError(const std::string& what, const std::string& path, int err)
{
    return std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

}  // namespace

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

ErrorFile::ErrorFile(const std::string& folder, std::string_view name) : path_(fileIn(folder, name))
{
    requireInside(folder, path_);
    file_ = std::fopen(path_.c_str(), "ab");
    if (!file_)
        throw ioError("Cannot open", path_, errno);
}

ErrorFile::~ErrorFile()
{
    if (file_)
        std::fclose(file_);
}

void ErrorFile::writeLine(std::string_view bytes)
{
    if (!file_)
        throw std::runtime_error("Closed: " + path_);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fwrite("\r\n", 1, 2, file_) != 2)
        throw ioError("Cannot write", path_, errno);
}

void ErrorFile::close()
{
    if (!file_)
        return;
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw ioError("Cannot write", path_, errno);
}

}  // namespace klv::calc
