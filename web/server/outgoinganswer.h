#pragma once
// An answer built by a worker thread and written by the connection gate as the client takes it:
// bytes in memory (the head and a built body), then pieces of files that are read a window at a
// time only when their turn comes, so that a download holds little memory however slowly it is
// taken.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace klv::web {

// A file opened for an answer; closed when the last piece of it that is to be sent is gone.
class AnswerFile {
public:
    // The file and its size, or nullptr when it cannot be opened as a plain file.
    static std::shared_ptr<AnswerFile> open(const std::string& path, uint64_t& size);
    ~AnswerFile();
    AnswerFile(const AnswerFile&) = delete;
    AnswerFile& operator=(const AnswerFile&) = delete;
    int fd() const { return fd_; }

private:
    explicit AnswerFile(int fd) : fd_(fd) {}
    int fd_;
};

class OutgoingAnswer {
public:
    enum class Progress { Done, Blocked, Failed };
    // The bytes of a file read at once into memory.
    static constexpr size_t kFileWindow = 16 * 1024;

    void append(std::string_view bytes);
    void appendFile(std::shared_ptr<AnswerFile> file, uint64_t offset, uint64_t length);
    bool empty() const { return parts_.empty(); }
    // The bytes held in memory until they are sent.
    size_t bytesHeld() const { return held_; }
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
    bool nextWindow(Part& part);

    std::deque<Part> parts_;
    size_t sent_ = 0;  // of the first part's bytes
    size_t held_ = 0;
};

}  // namespace klv::web
