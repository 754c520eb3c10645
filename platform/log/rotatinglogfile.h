#pragma once
// A log file of one program kept open while the program writes to it, and turned over by size
// so that it never takes more of the disk than its bounds allow: once the next line would take
// the file past fileBytes, "name" becomes "name.1", "name.1" becomes "name.2" and so on up to
// keptFiles, the oldest is replaced, and a new "name" begins; what the file holds counts, also
// what another writer at the name added. The file is opened through the
// opener (a regular file only, a link at its name refused). A file moved away or removed by
// someone else is noticed within lookAgain and opened anew at its name.

#include "platform/fs/regularfile.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace klv {

class RotatingLogFile {
public:
    struct Bounds {
        uint64_t fileBytes = 16 * 1024 * 1024;
        int keptFiles = 4;  // turned-over files beside the current one
        // How often the name is looked at for a file moved away or removed.
        std::chrono::milliseconds lookAgain{1000};
        // The most the file and its turned-over copies take together.
        uint64_t mostBytes() const { return fileBytes * static_cast<uint64_t>(keptFiles + 1); }
    };

    RotatingLogFile(std::string path, Bounds bounds);

    // Opens the file for appending, creating it when missing; false (with the reason) when it
    // cannot be written. Does nothing when open.
    bool open(std::string* error = nullptr);
    void close();
    bool isOpen() const { return file_.has_value(); }
    const std::string& path() const { return path_; }

    // Appends the line and a line feed in one write, turning the file over first when the line
    // would take it past its bound. False, with the reason, when the line did not reach the
    // file whole (a full disk, a file that cannot be turned over or opened again); a line the
    // disk took only part of is ended by the next line that is written.
    bool append(std::string_view line, std::string* error = nullptr);

private:
    bool reopenIfMoved(std::string* error);
    bool turnOver(std::string* error);

    const std::string path_;
    const Bounds bounds_;
    std::optional<RegularFile> file_;
    uint64_t size_ = 0;
    uint64_t device_ = 0, inode_ = 0;
    int64_t lookedAtName_ = 0;  // when the name was last checked against the open file
    bool lineOpen_ = false;     // the last write left a line without its end
};

}  // namespace klv
