#pragma once
// shapelib's file hooks over a file written in whole blocks. The library seeks to every record
// before it writes it and flushes the stream with each seek, one system call per record; here a
// seek only moves the position, and bytes written at or next to the buffered block join it, so
// that the file is written a block at a time.

#include <shapefil.h>

#include <string>

namespace klv::dbase {

// The hooks that open block files (and remove files) for DBFCreateLL and DBFOpenLL.
SAHooks blockFileHooks();

class BlockFile {
public:
    // The block file behind a handle opened through blockFileHooks().
    static BlockFile* of(SAFile file) { return reinterpret_cast<BlockFile*>(file); }

    // Kept after the library closes it, so that its owner can still ask whether every byte
    // reached the disk; the owner then deletes it.
    void keepAfterClose() { kept_ = true; }
    // The first failure of a write, read or close as the system names it; empty while none.
    const std::string& error() const { return error_; }

    // The hooks' work.
    static BlockFile* open(const char* path, const char* access);
    size_t write(const void* bytes, size_t size);
    size_t read(void* bytes, size_t size);
    int seek(long offset, int whence);
    long tell() const { return pos_; }
    bool flush();
    // Flushes and closes the file; deletes this unless it is kept. False when anything failed.
    bool close();
    ~BlockFile();

private:
    BlockFile(int fd, std::string path);
    void fail(const char* what);

    static constexpr size_t kBlock = 256 * 1024;
    int fd_ = -1;
    std::string path_;
    std::string buffer_;  // the bytes from start_ on, not yet written
    long start_ = 0;
    long pos_ = 0;
    bool kept_ = false;
    std::string error_;
};

}  // namespace klv::dbase
