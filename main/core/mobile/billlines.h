#pragma once
// Lines of a bill file by the common line rules (CR LF, LF or CR alone end a line), each decoded
// to UTF-8 by its code page (kept when it is UTF-8, else read as Windows-1250); a line longer than
// any bill line keeps its start only. A UTF-8 byte-order mark in front of the first line is no
// part of that line. A bill saved by a spreadsheet as "Unicode text" (UTF-16LE, with or without
// its byte-order mark) is turned into UTF-8 before its lines are read, so it reads as the same
// bill in any other form; so is one saved as big-endian UTF-16 (utf16be.h).

#include "common/textlines.h"
#include "main/core/mobile/utf16be.h"
#include "platform/fs/regularfile.h"
#include "platform/text/utf16le.h"

#include <cstdint>
#include <istream>
#include <string>

namespace klv::mobile {

class BillLineReader {
public:
    // Throws FileError when the file cannot be opened (also a pipe, a device or a folder there).
    explicit BillLineReader(const std::string& path);

    // The next line, decoded; false at the end of the file. Throws FileError on a read error.
    bool next(std::string& line);
    // The bytes of the line as they stand in the file (before decoding; UTF-8 for a UTF-16
    // bill), for the work files.
    const std::string& rawLine() const { return raw_; }
    // The number of the line last read, from 1.
    int lineNumber() const { return static_cast<int>(lines_.lineNumber()); }
    // Whether the line last read was longer than any bill line and kept only its start.
    bool lineCut() const { return lines_.lineCut(); }
    // Whether the line last read ended with a line end; a bill's lines all do, so a last line
    // without one is a file cut short inside it.
    bool lineEnded() const { return lines_.lineEnded(); }
    // Whether the line last read held a NUL byte: no bill text does.
    bool heldNul() const { return lines_.heldNul(); }
    // The part of the file read, 0 to 100.
    int percent() const;

private:
    RegularFileStream in_;
    std::string path_;
    Utf16BeToLeBuffer byteOrder_;
    Utf16LeDecodingBuffer decoder_;
    std::istream text_;  // the file's text, UTF-16LE turned into UTF-8
    LineReader lines_;
    std::string raw_;
    uint64_t size_ = 0;
};

}  // namespace klv::mobile
