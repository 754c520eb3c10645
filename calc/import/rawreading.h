#pragma once
// A raw call file that its writer may still write, read forward in place. A collector that
// ignores the hand-over keeps writing the file it holds open, whatever its name has become, and
// one that writes a record in two pieces may be between them when the import looks. So the file
// is never copied, cut or replaced while it is read: a reading takes the complete lines that
// follow what the last reading took (RawProgress), and leaves a last line without its line end
// for the next one. A file that no longer begins with the bytes read (cut, rotated, another file
// renamed onto its name) is a new file, read from its start.

#include "calc/import/importfiles.h"
#include "calc/rawfilerecord.h"
#include "platform/fs/regularfile.h"
#include "platform/security/sha256.h"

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
    // Opens path, a file of one of folders (a name that leads out of them through a link throws
    // LinkOutOfFolders), and finds where its reading goes on: after what `last` says was read
    // when the file still begins with those bytes, else at its start. Other failures to open or
    // read throw std::runtime_error.
    RawReading(const std::string& path, const std::optional<RawProgress>& last,
               const std::vector<std::string>& folders);
    ~RawReading();
    RawReading(const RawReading&) = delete;
    RawReading& operator=(const RawReading&) = delete;

    const std::string& path() const { return path_; }
    // Where the bytes not yet read begin.
    uint64_t offset() const { return offset_; }
    // `last` said some of it was read, but the file no longer begins with those bytes.
    bool restarted() const { return restarted_; }
    // The bytes that `last` said were read (0 without it).
    uint64_t lastOffset() const { return lastOffset_; }

    RawFileLook look() const;
    // The end of the last complete line between offset() and size (offset() when none ends).
    uint64_t completeEnd(uint64_t size) const;
    // True while path names the file opened (no other file was renamed onto it, it was not
    // removed).
    bool nameIsThisFile() const;
    // True when other names this same file.
    bool isFile(const std::string& other) const;

    // The bytes from offset() to end, for a reader: the line-end bytes at offset() that belong to
    // the line read before are passed over, and where the file turns out shorter than end (cut
    // while read), or no longer begins with the bytes it began with (emptied and written anew),
    // the stream ends after the last complete line it gave before. Reading it moves offset() on.
    // Read errors make the stream bad.
    std::istream& stream(uint64_t end);
    // The file was shorter than a stream's end when it was read, or was written anew.
    bool cutWhileRead() const { return cut_; }
    // offset() and the digest of the file's bytes before it.
    RawProgress progress() const;

private:
    class Buffer;
    friend class Buffer;
    void take(std::string_view bytes);
    // Keeps what of bytes, read at `at`, lies in the file's first bytes: a file emptied and
    // written anew while it is read no longer begins with them.
    void extendHead(uint64_t at, std::string_view bytes);
    // True while the file still begins with the first bytes kept.
    bool headUnchanged() const;

    std::string path_;
    RegularFile file_;
    std::unique_ptr<Sha256> digest_;
    std::string head_;
    uint64_t offset_ = 0;
    uint64_t lastOffset_ = 0;
    bool restarted_ = false;
    bool cut_ = false;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::istream> stream_;
};

}  // namespace klv::calc
