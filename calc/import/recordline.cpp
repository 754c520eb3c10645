/*
 * Holds a record line either as bytes (narrow) or as code points (wide), and answers column
 * queries over whichever form is held. fromRaw always stays narrow; fromUtf8 stays narrow only for
 * pure ASCII, where bytes and characters coincide. Narrow bytes are decoded only for the piece
 * asked for, so the columns never shift.
 */
#include "calc/import/recordline.h"

#include "common/utf8text.h"
#include "platform/text/codepage.h"

#include <algorithm>

namespace klv::calc {

namespace {

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

RecordLine RecordLine::fromRaw(std::string_view bytes)
{
    RecordLine line;
    line.text_.assign(bytes);
    return line;
}

RecordLine RecordLine::fromUtf8(std::string_view text)
{
    RecordLine line;
    if (isAscii(text)) {
        line.text_.assign(text);
    } else {
        line.narrow_ = false;
        line.wide_ = toCodePoints(text);
    }
    return line;
}

std::string RecordLine::text(int column, int length) const
{
    if (!usable(column) || length < 1)
        return {};
    const size_t from = static_cast<size_t>(column) - 1;
    // The count is clipped at the line's end: with a size of 10, column 8 and length 5, from is 7
    // and count is 3.
    const size_t count = std::min(static_cast<size_t>(length), size() - from);
    if (narrow_) {
        const std::string_view bytes = std::string_view(text_).substr(from, count);
        // An ASCII piece is copied as it is; any other piece is converted by toUtf8Text.
        return isAscii(bytes) ? std::string(bytes) : toUtf8Text(bytes);
    }
    std::string out;
    for (size_t i = from; i < from + count; ++i)
        appendUtf8(out, wide_[i]);
    return out;
}

char32_t RecordLine::at(int column) const
{
    if (!usable(column))
        return 0;
    const size_t i = static_cast<size_t>(column) - 1;
    // A narrow column is a single byte, mapped to a character through the Windows-1250 table.
    return narrow_ ? windows1250Table()[static_cast<unsigned char>(text_[i])] : wide_[i];
}

void RecordLine::padTo(size_t length)
{
    if (size() >= length)
        return;
    // When narrow, text_.size() equals size(), so the same difference pads either form.
    if (narrow_)
        text_.append(length - text_.size(), ' ');
    else
        wide_.append(length - wide_.size(), U' ');
}

void RecordLine::cutTo(size_t length)
{
    if (narrow_) {
        if (text_.size() > length)
            text_.resize(length);
    } else if (wide_.size() > length) {
        wide_.resize(length);
    }
}

std::string RecordLine::utf8() const
{
    if (narrow_)
        return isAscii(text_) ? text_ : toUtf8Text(text_);
    std::string out;
    for (char32_t c : wide_)
        appendUtf8(out, c);
    return out;
}

}  // namespace klv::calc
