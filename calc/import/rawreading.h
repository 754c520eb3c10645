#pragma once
// A raw call file that its writer may still write, read forward in place. A collector that
// ignores the hand-over keeps writing the file it holds open, whatever its name has become, and
// one that writes a record in two pieces may be between them when the import looks. So the file
// is never copied, cut or replaced while it is read: a reading takes the complete lines that
// follow what the last reading took (RawProgress), and leaves a last line without its line end
// for the next one. The file is known by what it holds (rawprogressrecord.h); one that no longer
// holds the bytes read (cut, rotated, another file renamed onto its name) is read from its start,
// and the calls of it that were filed before are recognised as such when they are filed.

#include "calc/rawprogressrecord.h"
#include "platform/fs/folderhandle.h"
#include "platform/fs/openfd.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace klv::calc {

// What a file is like at one look; a write changes it.
struct RawFileLook {
    uint64_t size = 0;
    int64_t modified = 0;  // modification time, ns
    // When it was looked at, ns since the epoch by this machine's clock (not the file's, which a
    // file server or a writer with a clock of its own sets).
    int64_t at = 0;
    // The same file content as far as a look tells: size and modification time.
    bool operator==(const RawFileLook& other) const { return size == other.size && modified == other.modified; }
};

// The end of the last complete line of bytes, where `more` says whether bytes follow them: after
// a line feed, or after a carriage return followed by a byte of a new line. 0 when none ends.
size_t completeLinesEnd(std::string_view bytes);

class RawReading {
public:
    // How the reading of the file begins.
    enum class Start {
        ReadOn,   // after what a row of the record says was read: the file still holds it
        New,      // at its start: no row knows the file (a new file, or one whose row was lost)
        Changed,  // at its start: rows knew it, but it no longer holds what they say was read
                  // (cut, written anew in place, another file renamed onto its name)
    };

    // Opens `name` of folder, no link followed (a name that is no regular file of the folder
    // throws RefusedInput), and finds where its reading goes on: after what the row of `record`
    // that knows the file says was read (the most, when several do), else at its start (always,
    // without a record). Throws std::runtime_error when it cannot be read.
    RawReading(const FolderHandle& folder, const std::string& name, const RawProgressRecord* record = nullptr);
    ~RawReading();
    RawReading(const RawReading&) = delete;
    RawReading& operator=(const RawReading&) = delete;

    // For the words: where the file was opened.
    const std::string& path() const { return path_; }
    int fd() const { return file_.get(); }
    // Where the bytes not yet read begin.
    uint64_t offset() const { return offset_; }
    Start start() const { return start_; }
    // The row read on from (its last look, what the reader left, a reading that began); none
    // when the reading began at the start.
    const std::optional<RawProgress>& known() const { return known_; }
    // The file's row, once it has one.
    void setId(int64_t id) { id_ = id; }
    int64_t id() const { return id_; }
    // Calls filed before may follow what was read (RawProgress::mayRepeat).
    void setMayRepeat(bool mayRepeat) { mayRepeat_ = mayRepeat; }

    RawFileLook look() const;
    // The end of the last complete line between offset() and size (offset() when none ends).
    uint64_t completeEnd(uint64_t size) const;
    // True when the bytes [from, to) are all NUL bytes (and there are some).
    bool onlyNulBytes(uint64_t from, uint64_t to) const;
    // True while `name` of folder is the file opened (no other file was renamed onto it, it was
    // not removed).
    bool nameIsThisFile() const;
    // True when `name` of folder is this same file.
    bool isFile(const FolderHandle& folder, const std::string& name) const;
    // True when row was last read from this same file (not a copy of what it holds).
    bool isFileOf(const RawProgress& row) const { return row.device == device_ && row.inode == inode_; }

    // The bytes from offset() to end, for a reader: the line-end bytes at offset() that belong to
    // the line read before are passed over, and where the file turns out shorter than end (cut
    // while read), or no longer begins with the bytes it began with (emptied and written anew),
    // the stream ends after the last complete line it gave before. Reading it moves offset() on.
    // Read errors make the stream bad.
    std::istream& stream(uint64_t end);
    // The file was shorter than a stream's end when it was read, or was written anew.
    bool cutWhileRead() const { return cut_; }
    // offset(), the digests of the bytes before it that identify the file, and the file.
    RawProgress progress() const;

private:
    class Buffer;
    friend class Buffer;
    void take(std::string_view bytes);
    // Finds the row the file still holds among the candidates of record.
    void findKnown(const RawProgressRecord& record);
    // True when the file of `size` bytes still holds what row says was read; tail: the bytes
    // before where that reading stopped.
    bool holds(const RawProgress& row, uint64_t size, std::string& tail) const;
    // Keeps what of bytes, read at `at`, lies in the file's first bytes: a file emptied and
    // written anew while it is read no longer begins with them.
    void extendHead(uint64_t at, std::string_view bytes);
    // True while the file still begins with the first bytes kept.
    bool headUnchanged() const;
    // The digest of the file's bytes [from, to).
    std::string digestOf(uint64_t from, uint64_t to) const;

    const FolderHandle& folder_;
    std::string name_;
    std::string path_;
    OpenFd file_;
    int64_t device_ = 0, inode_ = 0;
    std::string head_;
    // The last bytes handed on (up to kRawTailBytes): their digest tells the file at the next reading.
    std::string tail_;
    uint64_t offset_ = 0;
    Start start_ = Start::New;
    std::optional<RawProgress> known_;
    int64_t id_ = 0;
    bool mayRepeat_ = false;
    bool cut_ = false;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::istream> stream_;
};

}  // namespace klv::calc
