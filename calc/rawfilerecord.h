#pragma once
// The record of the raw call files whose calls are filed: one row per file content (its SHA-256
// digest and its size) in the site's DAT database, beside the monthly call tables.
//
// The transaction that files a file's calls also records the file as filed, and both lie in one
// database, so they are committed together or not at all. An import that finds its file
// recorded as filed (the process died before the file was moved aside) files nothing and only
// finishes the move. Before a text file is read, its row also notes how long the error file
// was, so that a reading cut short and begun again does not append the same rejected lines
// twice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace klv {
class Database;
}

namespace klv::calc {

// The record's table in the DAT database.
inline constexpr const char* kRawFileTable = "rawfiles";

struct RawFileId {
    std::string digest;  // SHA-256 of the content, hexadecimal
    int64_t size = 0;
    std::string path;  // where the file was read, for the record's reader
};

// The identity of content read (a raw text file's: rawsnapshot.h).
RawFileId identifyRawBytes(const std::string& path, std::string_view bytes);

// How far a file that its writer may still write was read: it is read forward from there, as
// long as it still begins with the bytes read (their digest), and from its start once it does
// not (cut, rotated, replaced). One row per file name.
struct RawProgress {
    std::string path;
    int64_t offset = 0;  // the bytes read, their calls filed
    std::string digest;  // SHA-256 of those bytes, hexadecimal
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
};

enum class RawFileState { Unknown, Reading, Filed };

struct RawFileEntry {
    RawFileState state = RawFileState::Unknown;
    std::string errorFile;  // Reading: the error file and its size before the first reading
    int64_t errorSize = 0;
};

class RawFileRecord {
public:
    // datFolder: the site's DAT folder (it need not exist yet).
    explicit RawFileRecord(std::string datFolder);

    RawFileEntry find(const RawFileId& id) const;
    // The file last filed from path (its digest and size), if any is recorded: a file that grew
    // after its filing, before it was moved aside, begins with it.
    std::optional<RawFileId> lastFiled(const std::string& path) const;
    // Notes that the file is being read while `errorFile` is `errorSize` bytes long.
    void markReading(const RawFileId& id, const std::string& errorFile, int64_t errorSize) const;

    // How far path was read: its row, or else the file last filed whole from path (a record
    // made before the files were read forward).
    std::optional<RawProgress> progress(const std::string& path) const;
    // Writes progress outside a filing: a reading that begins, a last line left unread.
    void noteProgress(const RawProgress& progress) const;
    // Writes progress inside the filing transaction of db, where the DAT database is attached
    // as `schema` (its tables made by ensureTable); the note of the reading that began goes.
    static void markRead(Database& db, std::string_view schema, const RawProgress& progress);

    // Creates the record's tables in db (the DAT database) when they are missing.
    static void ensureTable(Database& db);
    // Records the file as filed; runs inside the filing transaction of db, where the DAT
    // database is attached as `schema`. Rows older than a year are forgotten: only a file whose
    // move or reading was cut short, found again at the next import, needs its row.
    static void markFiled(Database& db, std::string_view schema, const RawFileId& id);

private:
    std::string datFolder_;
};

}  // namespace klv::calc
