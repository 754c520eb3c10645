#pragma once
// Rows kept in memory as a statement read them, for a loop that sorts the rows of one statement
// into several tables: each table's rows wait in a buffer of their own, and each buffer is
// written by one "INSERT INTO t (...) SELECT * FROM <row source>" (Database::defineRowSource)
// instead of one statement run per row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klv {

class Statement;

class RowBuffer {
public:
    // Appends the fields first .. first + count - 1 of the statement's current row, each with the
    // type it is stored with (text, integer, real, blob or NULL).
    void append(const Statement& row, int first, int count);
    // Empties the buffer; its memory stays for the next rows.
    void clear();
    size_t rows() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }

    // One value of a row in the buffer, as the row source hands it on.
    struct ValueRef {
        int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
        int64_t integer = 0;
        double real = 0;
        const unsigned char* bytes = nullptr;
        size_t size = 0;
    };
    // The values of row `row`, written into out (one per field appended).
    void read(size_t row, std::vector<ValueRef>& out) const;

private:
    std::vector<unsigned char> bytes_;  // per value: its type, then its payload
    std::vector<size_t> starts_;        // where each row begins in bytes_
    size_t fields_ = 0;
};

}  // namespace klv
