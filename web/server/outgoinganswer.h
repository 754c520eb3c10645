#pragma once
// An answer built by a worker thread and written by the connection gate as the client takes it:
// bytes in memory (the head and a short body), then pieces of files that are read a window at a
// time only when their turn comes. What a built answer holds beyond its memory bound waits in a
// temporary file of its own, so that a slow reader holds little memory however long its answer;
// the room it takes there is reserved before it is written, and an answer whose temporary file
// cannot take it fails: it is never kept in memory instead.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace klv::web {

// The folder of the answers' temporary files: the one given, else the system's.
std::string temporaryFolder(const std::string& folder);
// The room that folder has for them now: its free bytes and those the files already take.
uint64_t temporaryRoom(const std::string& folder);

// A file opened for an answer; closed when the last piece of it that is to be sent is gone.
class AnswerFile {
public:
    // The regular file and its size, or nullptr with error set to the system's error number.
    static std::shared_ptr<AnswerFile> open(const std::string& path, uint64_t& size, int& error);
    // An empty file without a name in the folder (the system's temporary folder when empty),
    // gone with its last user; nullptr with error set when none can be made.
    static std::shared_ptr<AnswerFile> temporary(const std::string& folder, int& error);
    ~AnswerFile();
    AnswerFile(const AnswerFile&) = delete;
    AnswerFile& operator=(const AnswerFile&) = delete;
    int fd() const { return fd_; }
    bool isTemporary() const { return temporary_; }
    // Its size when opened, or what has been written to a temporary file so far.
    uint64_t size() const { return size_; }
    // Adds the bytes at the end of a temporary file; false, with error set and the file as it
    // was, when they cannot all be written.
    bool append(std::string_view bytes, int& error);
    // The bytes the temporary files of this process hold now (their folder's room they take).
    static uint64_t temporaryBytes();

private:
    AnswerFile(int fd, bool temporary, uint64_t size) : fd_(fd), temporary_(temporary), size_(size) {}
    int fd_;
    bool temporary_;
    uint64_t size_;
};

class OutgoingAnswer {
public:
    enum class Progress { Done, Blocked, Failed };
    // The bytes of a file read at once into memory.
    static constexpr size_t kFileWindow = 16 * 1024;
    // Takes room for more bytes of a temporary file before they are written; false: no room.
    using Reserve = std::function<bool(uint64_t bytes)>;

    // Everything appended stays in memory.
    OutgoingAnswer() = default;
    // Beyond memoryBytes in memory, appended bytes go to a temporary file in the folder, each
    // reserved first.
    OutgoingAnswer(size_t memoryBytes, std::string spillFolder, Reserve reserve)
        : memoryBytes_(memoryBytes), spillFolder_(std::move(spillFolder)), reserve_(std::move(reserve))
    {
    }

    void append(std::string_view bytes);
    // A file no longer than a window is read at once, so that it goes out with the head.
    void appendFile(std::shared_ptr<AnswerFile> file, uint64_t offset, uint64_t length);
    bool empty() const { return parts_.empty(); }
    // The bytes held in memory until they are sent.
    size_t bytesInMemory() const { return held_; }
    // The bytes of the answer's temporary files not yet read back.
    uint64_t bytesSpilled() const { return spilled_; }
    // The room its temporary files take on their disk: all they hold until each is let go.
    uint64_t bytesOnDisk() const;
    // The bytes that wait to be taken, in memory or in the answer's temporary file (a file that
    // is there anyway counts only by the window read of it).
    uint64_t bytesWaiting() const { return held_ + spilled_; }
    // Whether a piece of a file waits to be sent (which holds the file open).
    bool holdsFile() const;
    // Bytes could not be kept (no room for them, or their temporary file could not take them):
    // the answer is dropped, and why in words.
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // Drops what the answer holds: it cannot be given, for the reason in words.
    void fail(std::string why);
    // Sends as much as the socket takes now, counting it into taken: Done when all has gone,
    // Blocked when the socket takes no more for now, Failed when the connection or the file
    // failed.
    Progress writeTo(int fd, size_t& taken);

private:
    struct Part {
        std::string bytes;  // in memory: the part itself, or the window of its file
        std::shared_ptr<AnswerFile> file;
        uint64_t offset = 0;  // of the file's next window
        uint64_t left = 0;    // the file's bytes after the window
    };
    bool spill(std::string_view bytes);
    bool nextWindow(Part& part);

    size_t memoryBytes_ = std::numeric_limits<size_t>::max();
    std::string spillFolder_;
    Reserve reserve_;
    std::deque<Part> parts_;
    size_t sent_ = 0;  // of the first part's bytes
    size_t held_ = 0;
    uint64_t spilled_ = 0;  // bytes in temporary files not yet read back
    std::string failure_;
};

}  // namespace klv::web
