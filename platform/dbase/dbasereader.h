#pragma once
// Reads a whole dBase III file through shapelib: its fields and every record that is not
// deleted, each field as text (as stored, blanks cut) or as a number, texts given as UTF-8. A file
// whose language driver byte names Windows-1250 (as the system writes them) is read in that code
// page; in a file without one, texts that are UTF-8 (written by earlier versions) are taken as
// they are and the others as Windows-1250 (the old programs).

#include <optional>
#include <string>
#include <vector>

namespace klv {

struct DbaseFieldInfo {
    std::string name;  // as stored, upper case in files the system writes
    char type = 'C';   // C, N, F, D, L, or another letter the file names
    int width = 0;
    int decimals = 0;
};

struct DbaseTable {
    std::vector<DbaseFieldInfo> fields;
    // One entry per record and field: nullopt for an empty (NULL) field.
    std::vector<std::vector<std::optional<std::string>>> rows;

    // Index of a field by name, ignoring ASCII case; -1 when the file has none.
    int fieldIndex(const std::string& name) const;
};

// Throws FileError when the file cannot be opened or read as a dBase table.
DbaseTable readDbaseFile(const std::string& path);

}  // namespace klv
