#pragma once
// The connection an import of a whole table writes through, set for the while of the import.

#include <cstdint>
#include <optional>

namespace klv {

class Database;

// The connection for the while of an import, then as it was: a page cache of up to 64 MB (taken
// as pages are read), and its statements' journals in memory, where it holds no temporary table
// (a change of where temporary things are kept drops them). Each row a store files is a statement
// whose journal would go to a file once it grew past a few pages.
class ConnectionForImport {
public:
    explicit ConnectionForImport(Database& db);
    ~ConnectionForImport();
    ConnectionForImport(const ConnectionForImport&) = delete;
    ConnectionForImport& operator=(const ConnectionForImport&) = delete;

private:
    int64_t pragma(const char* name, int64_t fallback);

    Database& db_;
    int64_t cacheBefore_ = -2000;
    std::optional<int64_t> tempBefore_;
};

}  // namespace klv
