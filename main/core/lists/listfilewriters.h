#pragma once
// The file kinds of a finished list beside the saved list: a dBase table, a fixed-width text
// file, an Excel workbook and an HTML page, each with the list's shown columns in their order,
// row by row, summary rows included. The files go to the site's LST folder under the list's
// name with the kind's ending, and appear under that name only when complete.

#include "main/core/calls/callfieldtext.h"

#include <functional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

// One list column as the writers show it: the field, its label in the list's language.
struct ListFileColumn {
    std::string field;
    std::string label;
};

// What the writers read: the list table of a connection, the shown columns and how a field's
// display text is made (names, masks, time texts).
struct ListFileSource {
    Database& db;
    std::string table;  // qualified or plain table name of the list rows
    std::vector<ListFileColumn> columns;
    const Lookups* lookups = nullptr;
    FieldTextOptions options;
    FieldTextSettings texts;
};

// The display text of a field of a list row, as the detailed-list window shows it: names and
// masks by the field, times of day and durations as "h:mm:ss".
std::string listFileText(const std::string& field, const std::string& value, const RecordFieldText& record,
                         const ListFileSource& source);

// Each writes lstFolder + baseName + its ending and returns the path written. Throws FileError
// or DbError; an older file of the name stays until the new one is complete.
std::string WriteDbaseList(const ListFileSource& source, const std::string& lstFolder, const std::string& baseName);
std::string WriteTextList(const ListFileSource& source, const std::string& lstFolder, const std::string& baseName);
std::string WriteExcelList(const ListFileSource& source, const std::string& lstFolder, const std::string& baseName);
std::string WriteHtmlList(const ListFileSource& source, const std::string& lstFolder, const std::string& baseName);

}  // namespace klv::lists
