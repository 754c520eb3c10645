#pragma once
// A dBase III file written row by row through shapelib, for tables that people and outside
// programs get as files. Texts go in as Windows-1250, which the header's language driver byte
// (0xC8) names, so that other programs read them without being told; a field's width counts
// characters of that code page, and a text longer than its field is cut there. Characters the
// code page lacks become "?". The header carries the day of writing from the system's clock.
// The rows go to a temporary file beside the target, written a block at a time, which commit()
// renames over it once every row is written and read back: a failure leaves no half file and an
// older file of that name as it was.

#include "common/datetime.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace klv {

namespace dbase {
class BlockFile;
}

// The language driver byte of Windows-1250 texts.
inline constexpr int kDbaseLanguageDriver1250 = 0xC8;

struct DbaseField {
    std::string name;  // at most ten characters are kept, in upper case
    char type = 'C';   // C text, N number, D date, L logical
    int width = 1;     // C 1..254 characters, N 1..20; D is always 8 and L 1
    int decimals = 0;  // N only
};

class DbaseWriter {
public:
    // Creates the temporary file with the fields. Throws FileError.
    DbaseWriter(std::string path, std::vector<DbaseField> fields);
    // The file a writer of this process fills before it takes the name path.
    static std::string unfinishedPath(const std::string& path);
    ~DbaseWriter();
    DbaseWriter(const DbaseWriter&) = delete;
    DbaseWriter& operator=(const DbaseWriter&) = delete;

    const std::vector<DbaseField>& fields() const { return fields_; }
    int rowCount() const { return rows_; }

    // Starts the next row; its fields are empty until set.
    void addRow();
    void setText(int field, std::string_view utf8);
    void setNumber(int field, double value);
    void setDate(int field, const Date& date);
    void setLogical(int field, bool value);
    void setNull(int field);

    // Closes the file, checks it and renames it over the target. Throws FileError.
    void commit();

private:
    void check(int ok, int field);
    void finishRow();
    void close();

    struct Handle;
    std::string path_;
    std::string temp_;
    std::vector<DbaseField> fields_;
    std::unique_ptr<Handle> dbf_;
    std::vector<char> set_;  // per field: set in the current row
    std::string encoded_;
    int rows_ = 0;
    bool committed_ = false;
};

}  // namespace klv
