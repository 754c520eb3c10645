#pragma once
// A raw call file read as it stood when its reading began. A writer that ignores the hand-over
// (a collector that keeps the file open, one that writes on regardless) may still append to the
// file while it is read and priced. Those bytes are no part of this reading: it ends where the
// file ended when it began, its identity is that of the bytes it read, and what came after is
// kept for the next import (ImportRun::keepAsBackup), never moved to the backup unread.

#include "calc/rawfilerecord.h"
#include "platform/fs/regularfile.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

namespace klv::calc {

class RawSnapshot {
public:
    // Opens path and takes the identity of the bytes it holds now. lastFiled: the file last filed
    // from this path; when the file begins with it (it grew after its filing, before the import
    // that filed it moved it aside), filedPrefix() says so. Throws when the file cannot be opened
    // or read.
    explicit RawSnapshot(const std::string& path, const std::optional<RawFileId>& lastFiled = std::nullopt);
    ~RawSnapshot();
    RawSnapshot(const RawSnapshot&) = delete;
    RawSnapshot& operator=(const RawSnapshot&) = delete;

    const std::string& path() const { return id_.path; }
    const RawFileId& id() const { return id_; }
    uint64_t size() const { return static_cast<uint64_t>(id_.size); }
    // The bytes of lastFiled that the file begins with, when it is longer than they are.
    std::optional<uint64_t> filedPrefix() const { return filedPrefix_; }

    // The bytes of the snapshot from the start, then the end. Reading it again starts over.
    std::istream& stream();

private:
    class Buffer;
    RegularFile file_;
    RawFileId id_;
    std::optional<uint64_t> filedPrefix_;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::istream> stream_;
};

}  // namespace klv::calc
