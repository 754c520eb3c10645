#include "calc/import/importfiles.h"

#include "platform/fs/paths.h"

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
