#pragma once
// Lines of a bill file by the common line rules (CR LF, LF or CR alone end a line), each decoded
// to UTF-8 by its code page (kept when it is UTF-8, else read as Windows-1250); a line longer than
// any bill line keeps its start only. A UTF-8 byte-order mark in front of the first line is no
// part of that line.

#include "common/textlines.h"
#include "platform/fs/regularfile.h"

#include <cstdint>
#include <string>

namespace klv::mobile {

class BillLineReader {
public:
    // Throws FileError when the file cannot be opened (also a pipe, a device or a folder there).
    explicit BillLineReader(const std::string& path);

    // The next line, decoded; false at the end of the file. Throws FileError on a read error.
    bool next(std::string& line);
    // The bytes of the line as they stand in the file (before decoding), for the work files.
    const std::string& rawLine() const { return raw_; }
    // The number of the line last read, from 1.
    int lineNumber() const { return static_cast<int>(lines_.lineNumber()); }
    // Whether the line last read was longer than any bill line and kept only its start.
    bool lineCut() const { return lines_.lineCut(); }
    // The part of the file read, 0 to 100.
    int percent() const;

private:
    RegularFileStream in_;
    std::string path_;
    LineReader lines_;
    std::string raw_;
    uint64_t size_ = 0;
};

}  // namespace klv::mobile
