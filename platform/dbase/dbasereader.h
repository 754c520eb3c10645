#pragma once
// Reads a whole dBase III file through shapelib: its fields and every record that is not
// deleted, each field as text (as stored, blanks cut) or as a number. Texts are taken as UTF-8
// as the system writes them; bytes that are not UTF-8 are read as Windows-1250, the code page
// of files written by the old programs.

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
