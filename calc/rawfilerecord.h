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
    // The file last filed from path (its digest and size), if any is recorded: a record of an
    // earlier version, made before the files were read forward.
    std::optional<RawFileId> lastFiled(const std::string& path) const;
    // Notes that the file is being read while `errorFile` is `errorSize` bytes long.
    void markReading(const RawFileId& id, const std::string& errorFile, int64_t errorSize) const;

    // Creates the record's table in db (the DAT database) when it is missing.
    static void ensureTable(Database& db);
    // Records the file as filed; runs inside the filing transaction of db, where the DAT
    // database is attached as `schema`. Rows older than a year are forgotten: only a file whose
    // move or reading was cut short, found again at the next import, needs its row.
    static void markFiled(Database& db, std::string_view schema, const RawFileId& id);

private:
    std::string datFolder_;
};

}  // namespace klv::calc
