#pragma once
// Lines of a bill file: a line feed ends a line (a carriage return before it is dropped), each
// line is decoded to UTF-8 by its code page (kept when it is UTF-8, else read as Windows-1250),
// and a line longer than any bill line keeps its start only, so that a file without line ends
// cannot fill the memory.

#include <cstdint>
#include <fstream>
#include <string>

namespace klv::mobile {

class BillLineReader {
public:
    static constexpr size_t kMaxLineBytes = 65536;

    // Throws FileError when the file cannot be opened.
    explicit BillLineReader(const std::string& path);

    // The next line, decoded; false at the end of the file. Throws FileError on a read error.
    bool next(std::string& line);
    // The bytes of the line as they stand in the file (before decoding), for the work files.
    const std::string& rawLine() const { return raw_; }
    // Bytes read so far and the file's size.
    uint64_t position() const { return position_; }
    uint64_t size() const { return size_; }
    // The part of the file read, 0 to 100.
    int percent() const;

private:
    std::ifstream in_;
    std::string path_;
    std::string raw_;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
};

}  // namespace klv::mobile
