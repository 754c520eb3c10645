#pragma once
// Excel workbooks in the BIFF5 format (Excel 5.0/95), written without any outside library:
// a workbook holds fonts, cell styles (font, number format, alignment, bottom border) and
// sheets; a sheet holds column widths and cells (text, number, blank). Texts go in as UTF-8 and
// are stored in the Central European code page 1250, which the workbook declares, so that
// accented letters such as "őű" read back as they were; a character that code page lacks
// becomes "?".
//
// Cells stream to a temporary file while they are written, so a sheet of many rows costs little
// memory. save() writes the file under a temporary name and renames it over the target only
// when it is complete: a failed save leaves no half file and an existing file untouched.
//
// A BIFF5 sheet holds at most 16,384 rows: the row numbers of the records are 16 bits wide, but
// the readers of the format (spreadsheet programs and libraries alike) refuse or drop rows past
// 16,384 in a BIFF5 file. SheetSeries (sheetseries.h) runs longer lists on over further sheets.

#include "common/datetime.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace klv::xls {

// Misuse (a row or column out of range, an unknown style) and failures of the file.
class XlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Colours of the default palette.
enum class Color : uint16_t {
    Automatic = 0x7FFF,
    Black = 8,
    White = 9,
    Red = 10,
    Green = 11,
    Blue = 12,
};

struct Font {
    std::string name = "Arial";
    int points = 10;
    bool bold = false;
    bool italic = false;
    Color color = Color::Automatic;
};

enum class HAlign : uint8_t { General = 0, Left = 1, Center = 2, Right = 3 };

struct CellStyle {
    int font = 0;                          // an id from addFont(); 0 the first font
    std::string numberFormat = "General";  // an Excel number format ("0.00", "yyyy.mm.dd", "[h]:mm:ss")
    HAlign align = HAlign::General;
    bool bottomBorder = false;  // a thin line under the cell
    bool locked = false;        // only matters on a protected sheet
};

class Workbook;

class Sheet {
public:
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    const std::string& name() const { return name_; }
    // Rows used so far: one more than the highest row written, 0 for an empty sheet.
    int rowCount() const { return rowsUsed_; }

    // Width of a column in characters of the default font.
    void setColumnWidth(int col, double characters);

    // Row and column numbers count from 0. An empty text writes a blank cell.
    void writeText(int row, int col, std::string_view utf8, int style = 0);
    // A number that is not finite writes a blank cell.
    void writeNumber(int row, int col, double value, int style = 0);
    void writeBlank(int row, int col, int style = 0);
    // Dates and times as Excel stores them: days since 1899-12-30 and the fraction of a day.
    void writeDate(int row, int col, const Date& date, int style = 0);
    void writeDateTime(int row, int col, const DateTime& when, int style = 0);
    // A duration or a time of day in seconds, as a fraction of a day (over 24 hours is more
    // than 1: a format such as "[h]:mm:ss" shows it whole).
    void writeSeconds(int row, int col, double seconds, int style = 0);

private:
    friend class Workbook;
    Sheet(Workbook& book, std::string name);
    void cell(uint16_t recordId, int row, int col, int style, std::string_view payload);
    std::string head() const;
    std::string tail() const;
    uint64_t cellBytes() const { return cellBytes_; }

    Workbook& book_;
    std::string name_;
    std::FILE* cells_ = nullptr;  // the cell records, until save()
    uint64_t cellBytes_ = 0;
    std::vector<std::pair<int, uint16_t>> widths_;  // column, width in 1/256 characters
    int rowsUsed_ = 0;
    int firstRow_ = -1;
    int firstCol_ = -1;
    int lastCol_ = -1;
    bool failed_ = false;
};

class Workbook {
public:
    static constexpr int maxRows() { return 16384; }
    static constexpr int maxColumns() { return 256; }

    // The file is written by save(); nothing appears at path before.
    explicit Workbook(std::string path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const std::string& path() const { return path_; }

    // The first font added is the workbook's default font; without any, Arial 10 is.
    int addFont(const Font& font);
    // Style 0 is the default: the default font, general format. Returns the new style's id.
    int addStyle(const CellStyle& style);

    // A sheet name has at most 31 characters and none of : \ / ? * [ ]; such characters become
    // "_", a longer name is cut and a name already used gets " (2)", " (3)" ... added.
    Sheet& addSheet(std::string_view name);
    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    Sheet& sheet(int index) { return *sheets_.at(static_cast<size_t>(index)); }

    // Writes the file; throws XlsError when it cannot, leaving no file behind. A workbook is
    // saved once.
    void save();

private:
    friend class Sheet;
    int fontCount() const { return static_cast<int>(fonts_.size()); }
    std::string globals(const std::vector<uint32_t>& sheetOffsets) const;
    std::string encode(std::string_view utf8, size_t maxBytes) const;

    std::string path_;
    std::vector<Font> fonts_;
    std::vector<CellStyle> styles_;
    std::vector<std::string> formats_;  // custom number formats, numbered from 164
    std::vector<std::unique_ptr<Sheet>> sheets_;
    bool saved_ = false;
};

}  // namespace klv::xls
