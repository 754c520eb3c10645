#pragma once
// Files of the import in the collection and site folders: names found without regard to case
// (the files came from a case-insensitive world), writes kept inside their folder, and the
// error files that collect rejected raw lines.

#include "platform/fs/filecontent.h"
#include "platform/fs/regularfile.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace klv::calc {

// The file of folder whose name matches name without regard to case; folder + name when there
// is none yet.
std::string fileIn(const std::string& folder, std::string_view name);

// Throws when path does not lie in folder: a link planted there must not lead a write out.
void requireInside(const std::string& folder, const std::string& path);

// An input file of a site whose name led, through a link, out of the folders it may be read
// from (confinedfile.h): it is not read, and the import says which name it refused.
class LinkOutOfFolders : public std::runtime_error {
public:
    LinkOutOfFolders(const std::string& path, const std::string& leadsTo)
        : std::runtime_error(path + " -> " + leadsTo), name(path), target(leadsTo)
    {
    }
    std::string name, target;
};

// Throws LinkOutOfFolders when the file open on fd by the name path lies outside folders.
void requireReadInside(int fd, const std::string& path, const std::vector<std::string>& folders);

// The whole of a small input file of a site (a state list, a buffer read-out), read only where
// it lies: a link out of folders throws LinkOutOfFolders.
FileRead readInputFile(const std::string& path, const std::vector<std::string>& folders, size_t limit = kReadLimit);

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
    ErrorFile(const std::string& folder, std::string_view name);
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

    std::string path_;
    RegularFile file_;
    std::string buffer_;
};

}  // namespace klv::calc
