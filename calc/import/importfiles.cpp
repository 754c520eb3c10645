/*
 * Opens and reads a site's input files through a FolderHandle, writes the import's own small files
 * whole, and collects rejected raw lines in an error file. openInputFile turns a missing name into
 * a closed descriptor and any other failure into RefusedInput, and readInputFile builds on it.
 * ErrorFile buffers lines in memory and writes them in 64 KiB batches. Its close or destructor
 * writes out what is still buffered.
 */
#include "calc/import/importfiles.h"

#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace klv::calc {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

std::string fileIn(const std::string& folder, std::string_view name)
{
    // An existing entry matching without regard to case wins, so its spelling on disk is kept.
    // Otherwise the path is built from the name as given, for a file still to be created.
    if (auto found = paths::findCaseInsensitive(folder, name))
        return *found;
    return paths::joinPath(folder, name);
}

std::string nameIn(const FolderHandle& folder, std::string_view name)
{
    return folder.find(name).value_or(std::string(name));
}

OpenFd openInputFile(const FolderHandle& folder, const std::string& name)
{
    std::string why;
    OpenFd fd(folder.openFile(name, OpenFor::Read, &why));
    // Only ENOENT counts as "not there" and yields the closed descriptor. Every other failure,
    // such as a link or a pipe, is refused with the folder's reason.
    if (!fd && errno != ENOENT)
        throw RefusedInput(folder.pathOf(name), why);
    return fd;
}

FileRead readInputFile(const FolderHandle& folder, const std::string& name, size_t limit)
{
    FileRead out;
    const OpenFd file = openInputFile(folder, name);
    out.exists = static_cast<bool>(file);
    if (!file)
        return out;
    const std::string path = folder.pathOf(name);
    std::string block(1 << 16, '\0');
    for (;;) {
        const ssize_t n = ::read(file.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.result = FsResult::failure(fsText("@cRead", {quoted(path)}) + ": " + std::strerror(errno));
            // Bytes are cleared on every failure, so a caller never sees part of a file.
            out.bytes.clear();
            return out;
        }
        if (n == 0)
            break;
        out.bytes.append(block.data(), static_cast<size_t>(n));
        // The limit is checked after each 64 KiB block. With a limit of 100000, the second block
        // (131072 bytes in all) fails the read.
        if (out.bytes.size() > limit) {
            out.result = FsResult::failure(path + ": " + fsText("@cTooBig", {std::to_string(limit)}));
            out.bytes.clear();
            return out;
        }
    }
    return out;
}

void writeOwnFile(const FolderHandle& folder, const std::string& name, std::string_view bytes)
{
    if (const FsResult r = folder.replaceFile(name, bytes); !r)
        throw std::runtime_error(r.error);
}

ErrorFile::ErrorFile(const FolderHandle& folder, std::string_view name) : path_(folder.pathOf(nameIn(folder, name)))
{
    std::string why;
    file_.reset(folder.openFile(nameIn(folder, name), OpenFor::Append, &why));
    if (!file_)
        throw std::runtime_error(fsText("@cWrite", {quoted(path_)}) + ": " + why);
}

ErrorFile::~ErrorFile()
{
    // A reader that ends by an exception still leaves the lines it rejected so far.
    if (!buffer_.empty())
        static_cast<void>(write(buffer_));
}

// Loops over partial writes until all bytes are out. On an error it returns false and leaves errno
// for the caller to report.
bool ErrorFile::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(file_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void ErrorFile::writeLine(std::string_view bytes)
{
    if (!file_)
        throw std::runtime_error(fsText("@cWrite", {quoted(path_)}) + ": " + fsText("@cNotOpen"));
    buffer_.append(bytes);
    buffer_.append("\r\n");
    if (buffer_.size() >= kBufferSize)
        flush();
}

void ErrorFile::flush()
{
    const bool written = write(buffer_);
    // errno is saved right after the write so the message names the write's error. The buffer is
    // cleared even on failure, so the destructor does not write the same lines again.
    const int err = errno;
    buffer_.clear();
    if (!written)
        throw std::runtime_error(fsText("@cWrite", {quoted(path_)}) + ": " + std::strerror(err));
}

void ErrorFile::close()
{
    if (!file_)
        return;
    flush();
    // The descriptor is released before closing so OpenFd does not close it a second time. EINTR
    // from close is not reported as a failure.
    if (::close(file_.release()) != 0 && errno != EINTR)
        throw std::runtime_error(fsText("@cWrite", {quoted(path_)}) + ": " + std::strerror(errno));
}

}  // namespace klv::calc
