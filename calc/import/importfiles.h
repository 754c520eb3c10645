#pragma once
// Files of the import in the collection and site folders: opened through the site's folders,
// held from the import's start (folderhandle.h), with no link followed; names found without
// regard to case (the files came from a case-insensitive world); and the error files that collect
// rejected raw lines.

#include "platform/fs/filecontent.h"
#include "platform/fs/folderhandle.h"
#include "platform/fs/openfd.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace klv::calc {

// The file of folder (a path: the program folder) whose name matches name without regard to
// case; folder + name when there is none yet.
std::string fileIn(const std::string& folder, std::string_view name);
// The name of the entry of folder that matches name without regard to case; name itself when
// there is none yet.
std::string nameIn(const FolderHandle& folder, std::string_view name);

// An input file of a site that is no regular file of its folder (a link, a pipe, a folder): it
// is not read, and the import says which name it refused and why.
class RefusedInput : public std::runtime_error {
public:
    RefusedInput(const std::string& path, const std::string& why)
        : std::runtime_error(path + ": " + why), name(path), reason(why)
    {
    }
    std::string name, reason;
};

// Opens `name` of folder for reading. A name that is there but cannot be opened as a regular
// file of the folder throws RefusedInput; none there gives a closed descriptor.
OpenFd openInputFile(const FolderHandle& folder, const std::string& name);

// The whole of a small input file of a site (a state list, a buffer read-out). A file that is no
// regular file of the folder throws RefusedInput.
FileRead readInputFile(const FolderHandle& folder, const std::string& name, size_t limit = kReadLimit);

// Writes a small file of the import's own (a state list) in folder whole, by a replace.
void writeOwnFile(const FolderHandle& folder, const std::string& name, std::string_view bytes);

// Where a reader puts the raw lines it rejects.
class LineSink {
public:
    virtual ~LineSink() = default;
    // One line as it was read, followed by CR LF.
    virtual void writeLine(std::string_view bytes) = 0;
};

// An error file ("hibas.txt", "hibas_ts.txt"): rejected lines appended to what it holds,
// created when missing; a pipe, a device or a link at its name is refused, never waited for.
// I/O errors are thrown.
class ErrorFile : public LineSink {
public:
    ErrorFile(const FolderHandle& folder, std::string_view name);
    ~ErrorFile() override;
    ErrorFile(const ErrorFile&) = delete;
    ErrorFile& operator=(const ErrorFile&) = delete;

    void writeLine(std::string_view bytes) override;
    // Flushes and closes; throws when the data could not be written.
    void close();
    const std::string& path() const { return path_; }

private:
    static constexpr size_t kBufferSize = 1 << 16;
    void flush();
    bool write(std::string_view bytes);

    std::string path_;
    OpenFd file_;
    std::string buffer_;
};

}  // namespace klv::calc
