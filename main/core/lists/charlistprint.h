#pragma once
// Character-mode printing of a call list: each row one line of fixed-width cells between "|"
// signs, pages of 61 lines with a page header, the lines cut to the printer's line width. The
// same lines fill the text preview (each after two blanks) or go to the printer as raw bytes
// (each followed by CR LF), in the Windows code page or converted to the OEM code page 852.

#include "main/core/lists/listinfo.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace klv::lists {

// Characters a line takes on a page this wide (the device's physical width in millimetres).
int charLineWidth(double pageWidthMm);

struct CharColumn {
    const char* field;
    const char* caption;
    bool right;
    int width;
};
// The character-mode column of a list field; nullptr for a field that has none.
const CharColumn* charColumn(std::string_view field);

// A cell of `width` characters: left-aligned the first characters of the text, right-aligned the
// last ones, filled with blanks. A caption (cut = false) is filled the same way but never cut.
std::string charCell(std::string_view text, bool right, int width, bool cut = true);

// Where the lines go.
class CharLineSink {
public:
    virtual ~CharLineSink() = default;
    // oemLine: the line may be converted to the OEM code page (the rows and the caption line).
    virtual void line(const std::string& text, bool oemLine) = 0;
};

// The preview's text: "  " + each line, lines joined by "\n".
class CharPreviewText final : public CharLineSink {
public:
    void line(const std::string& text, bool oemLine) override;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The printer's bytes: each line + CR LF, in the OEM code page 852 where it may be converted and
// convert is on, otherwise in Windows-1250.
class CharPrinterBytes final : public CharLineSink {
public:
    explicit CharPrinterBytes(bool convert) : convert_(convert) {}
    void line(const std::string& text, bool oemLine) override;
    // The bytes not yet taken.
    std::string take();

private:
    bool convert_;
    std::string bytes_;
};

// The previewed text as the preview's print sends it: every line + CR LF, always in OEM 852.
std::string previewTextToPrinter(std::string_view previewText);

// One list's lines.
struct CharListSource {
    ListInfo info;
    std::vector<std::string> fields;  // the shown list fields, in their order
    int64_t rows = 0;
    // The display text of a field of a row (0-based), as the print window shows it.
    std::function<std::string(int64_t row, const std::string& field)> text;
};

class CharListPrinter {
public:
    // today: the print date's text; vatPercent the program's VAT per cent.
    CharListPrinter(CharLineSink& sink, int lineWidth, std::string today, int vatPercent);

    // The whole list: first page header, the rows, a form feed and a new page header after
    // every 61 lines.
    void printList(const CharListSource& list);

    static constexpr int kPageLines = 61;

private:
    void put(const std::string& text, bool oemLine);
    void pageHeader(const CharListSource& list, int page);

    CharLineSink& sink_;
    int lineWidth_;
    std::string today_;
    int vatPercent_;
    int lineCount_ = 0;
};

}  // namespace klv::lists
