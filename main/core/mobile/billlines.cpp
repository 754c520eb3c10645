/*
 * Reads a bill file line by line through a chain of stream buffers. The file stream feeds a
 * big-endian to little-endian UTF-16 stage, then a UTF-16LE decoder, then an istream and the line
 * reader. The member order gives the construction order this chain needs.
 */
#include "main/core/mobile/billlines.h"

#include "platform/fs/fsresult.h"
#include "platform/text/codepage.h"

#include <stdexcept>

namespace klv::mobile {

BillLineReader::BillLineReader(const std::string& path)
    : in_(path), path_(path), byteOrder_(*in_.rdbuf()), decoder_(byteOrder_), text_(&decoder_), lines_(text_)
{
    if (!in_)
        throw FileError("Az állomány nem nyitható meg: " + path
                        + (in_.error().empty() ? "" : " (" + in_.error() + ")"));
    size_ = in_.size();
}

bool BillLineReader::next(std::string& line)
{
    try {
        if (!lines_.next(raw_))
            return false;
    } catch (const std::runtime_error&) {
        throw FileError("Olvasási hiba: " + path_);
    }
    // Only the first line can start with the UTF-8 byte-order mark. It is cut from raw_ itself, so
    // rawLine does not show it either.
    if (lines_.lineNumber() == 1 && raw_.starts_with("\xEF\xBB\xBF"))
        raw_.erase(0, 3);
    line = toUtf8Text(raw_);
    return true;
}

int BillLineReader::percent() const
{
    if (size_ == 0)
        return 100;
    // For a UTF-16 file the line reader counts decoded UTF-8 bytes, not file bytes, so the
    // decoder's count is compared with the file size.
    const uint64_t read = decoder_.utf16() ? decoder_.bytesTaken() : lines_.position();
    const uint64_t p = read * 100 / size_;
    return static_cast<int>(p > 100 ? 100 : p);
}

}  // namespace klv::mobile
