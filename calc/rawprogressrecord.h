#pragma once
// How far each raw file that its writer may still write was read, in the site's DAT database
// beside the monthly call tables (written in the same commit as the calls read). A file is known
// by what it holds, not by the name that reached it: a route through a link, a route spelt another
// way, a moved, copied or restored installation and a file delivered again under another name all
// find the same row. A row is found by the digest of the file's first bytes (its head), or as the
// same file of this machine (device and inode: a file whose head was changed in place); the path
// is a hint for the words only. Whether the file still holds what was read is told by the digest
// of the bytes just before where the reading stopped (its tail), so telling it costs two small
// reads however much was read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

// The bytes of a file's start that find its row, and those before where a reading stopped that
// the file must still hold to be read on from there.
inline constexpr size_t kRawHeadBytes = 4096;
inline constexpr size_t kRawTailBytes = 4096;

struct RawProgress {
    int64_t id = 0;      // the row; 0 while the file has none
    std::string path;    // where it was read last: for the words, never opened by it
    int64_t offset = 0;  // the bytes read, their calls filed
    std::string head;    // SHA-256 of its first min(offset, kRawHeadBytes) bytes, hexadecimal
    std::string tail;    // SHA-256 of the min(offset, kRawTailBytes) bytes before offset
    int64_t device = 0;  // the file it was read from last
    int64_t inode = 0;
    // The file as the last look found it: its size and modification time (ns), and when that
    // look was, ns since the epoch by this machine's clock (0: not known). seenSize -1: none.
    // A last line without its line end is read once the file stays so; a file whose writer let
    // go of it is moved aside once it stays so.
    int64_t seenSize = -1;
    int64_t seenTime = 0;
    int64_t seenAt = 0;
    // What the reader left for the reading of the rest (ReaderContext::carry).
    std::string carry;
    // A reading from offset began when the error file errorFile was errorSize bytes long (empty:
    // no reading began since the last filing).
    std::string errorFile;
    int64_t errorSize = 0;
    // Calls filed before may follow what was read: it was read again from its start (a file
    // written anew in place, caught midway), so its next reading passes them over too.
    bool mayRepeat = false;
    // A row of an earlier version, found by its path: the digest of all bytes read, which only a
    // reading of them all can tell (done once; the row then becomes one of this kind).
    std::string wholeDigest;
};

class RawProgressRecord {
public:
    // datFolder: the site's DAT folder (it need not exist yet). The store is opened at the first
    // look and held while this object lives (an import's), so that its looks and notes of one
    // import cost no opening of the store each.
    explicit RawProgressRecord(std::string datFolder);
    ~RawProgressRecord();
    RawProgressRecord(const RawProgressRecord&) = delete;
    RawProgressRecord& operator=(const RawProgressRecord&) = delete;

    // The rows that may tell how far a file of `size` bytes was read: those whose head the file
    // begins with (start: its first bytes, up to kRawHeadBytes), those read from the same file of
    // this machine, and rows of an earlier version for its path or read to its size (a tele.wrk
    // read whole before it became tele.bak).
    std::vector<RawProgress> candidates(std::string_view start, int64_t device, int64_t inode, const std::string& path,
                                        int64_t size) const;
    // The row of that id, if it is there.
    std::optional<RawProgress> row(int64_t id) const;
    // Writes progress outside a filing (a reading that begins, a last line left unread); a file
    // without a row gets one, whose id is returned.
    int64_t note(const RawProgress& progress) const;
    // The rows whose reading began writing errorFile and filed nothing yet (an import cut short).
    std::vector<RawProgress> unfiledReadings(const std::string& errorFile) const;
    // The reading of row id no longer has lines of its own in its error file.
    void forgetUnfiledReading(int64_t id) const;

    // Creates the record's table in db (the DAT database) when it is missing.
    static void ensureTable(Database& db);
    // Writes progress inside the filing transaction of db, where the DAT database is attached as
    // `schema`: the note of the reading that began goes. Rows not written for a year are
    // forgotten.
    static void markRead(Database& db, std::string_view schema, const RawProgress& progress);

private:
    // The store, open; nullptr when there is none yet and create is false.
    Database* store(bool create) const;

    std::string datFolder_;
    mutable std::unique_ptr<Database> db_;
    mutable bool tableMade_ = false;
};

}  // namespace klv::calc
