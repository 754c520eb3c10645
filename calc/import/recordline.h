#pragma once
// One raw record as the readers cut it: a line addressed by 1-based columns. A fixed layout's
// columns are the file's bytes, whatever they hold (a line of Windows-1250 text may happen to be
// valid UTF-8, and read as characters its columns would move): each field's text is read as
// UTF-8 when it is that, else as Windows-1250. A text already read (a separated field) is
// addressed by its characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace klv::calc {

class RecordLine {
public:
    RecordLine() = default;
    // From the bytes of a raw line: a column is a byte.
    static RecordLine fromRaw(std::string_view bytes);
    // From UTF-8 text: a column is a character.
    static RecordLine fromUtf8(std::string_view text);

    size_t size() const { return narrow_ ? text_.size() : wide_.size(); }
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
    bool narrow_ = true;   // a column is a byte of text_ (raw bytes, or ASCII text)
    std::string text_;     // the line while narrow
    std::u32string wide_;  // otherwise its characters
};

}  // namespace klv::calc
