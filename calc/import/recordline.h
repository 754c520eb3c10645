#pragma once
// One raw record as the readers cut it: a line of characters addressed by 1-based columns.
// Raw bytes that are not UTF-8 are read as Windows-1250, so a column is always one character.

#include <cstddef>
#include <string>
#include <string_view>

namespace klv::calc {

class RecordLine {
public:
    RecordLine() = default;
    // From the bytes of a raw line (UTF-8, else Windows-1250).
    static RecordLine fromRaw(std::string_view bytes);
    // From UTF-8 text.
    static RecordLine fromUtf8(std::string_view text);

    size_t size() const { return ascii_ ? text_.size() : wide_.size(); }
    // A column is usable when it is at least 1 and not beyond the line.
    bool usable(int column) const { return column >= 1 && static_cast<size_t>(column) <= size(); }
    // The characters from column on, at most length of them; "" when the column is not usable
    // or the length below 1.
    std::string text(int column, int length) const;
    // The character at column, 0 when it is not usable.
    char32_t at(int column) const;
    // Appends blanks up to `length` characters.
    void padTo(size_t length);
    // Cuts the line to at most `length` characters.
    void cutTo(size_t length);
    // The whole line as UTF-8.
    std::string utf8() const;

private:
    bool ascii_ = true;
    std::string text_;     // the line while it holds ASCII only
    std::u32string wide_;  // otherwise its characters
};

}  // namespace klv::calc
