// Writing rows to a ";"-separated text file: a header line of field names, then one line per
// row, lines ending in CR LF, UTF-8. String fields are written in double quotes with their
// quotes doubled, so that the file imports back unchanged (tableimport.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace klv {

class Database;
class StoreTableModel;

struct ExportColumn {
    std::string name;
    bool isString = false;
    bool calculated = false;  // a calculated or look-up field: written only with calculated fields
};

struct ExportData {
    std::vector<ExportColumn> columns;
    int rowCount = 0;
    std::function<std::string(int row, int column)> text;  // a cell's value as text
};

// Every field and row of a table, in table order. Throws DbError.
ExportData tableExportData(Database& db, const std::string& table);
// The columns and rows of a grid's model as it holds them.
ExportData modelExportData(const StoreTableModel& model);

// The file's text. After each written field comes a ";" unless the field is the last of the
// data, so leaving out a calculated last field ends the lines with ";".
std::string exportText(const ExportData& data, bool withCalculated);

}  // namespace klv
