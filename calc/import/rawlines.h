#pragma once
// Lines of a raw call file, read from a byte stream.

#include <cstdint>
#include <istream>
#include <string>

namespace klv::calc {

class RawLineReader {
public:
    enum class Mode {
        // A carriage return, a line feed or both end the line, and so does a carriage return
        // alone: exchanges and their collectors write each of them. Carriage returns that stray
        // beside a line end (CR CR LF, LF CR) belong to it and make no line of their own. Bytes
        // of 32 or more are kept, every other control byte is dropped.
        Record,
        // A carriage return, a line feed or both end the line; every other byte is kept (a tab
        // may be the separator of a CSV layout).
        Text,
    };

    // Lines longer than this many bytes keep their start; the rest is read past. No layout
    // position reaches that far, and a file without line ends cannot fill the memory.
    static constexpr size_t kMaxLineBytes = 65536;

    RawLineReader(std::istream& in, Mode mode, size_t maxLineBytes = kMaxLineBytes);

    // The next line without its end; false when the stream has ended. The end of the stream
    // ends a last line that has no line end.
    bool next(std::string& line);
    // Bytes read so far.
    uint64_t position() const { return position_; }

private:
    int get();
    int peek();

    std::istream& in_;
    Mode mode_;
    size_t maxLineBytes_;
    char buffer_[65536];
    size_t at_ = 0, filled_ = 0;
    uint64_t position_ = 0;
};

}  // namespace klv::calc
