#pragma once
// A raw call file read whole as it stood when its reading began (the SMDR backup files, which
// their exchange writes once): its identity is that of the bytes it read.

#include "calc/rawfilerecord.h"
#include "platform/fs/folderhandle.h"
#include "platform/fs/openfd.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace klv::calc {

class RawSnapshot {
public:
    // Opens `name` of folder, no link followed (a name that is no regular file of the folder
    // throws RefusedInput), and takes the identity of the bytes it holds now. Throws when the
    // file cannot be read.
    RawSnapshot(const FolderHandle& folder, const std::string& name);
    ~RawSnapshot();
    RawSnapshot(const RawSnapshot&) = delete;
    RawSnapshot& operator=(const RawSnapshot&) = delete;

    const std::string& path() const { return id_.path; }
    const RawFileId& id() const { return id_; }
    uint64_t size() const { return static_cast<uint64_t>(id_.size); }

    // The bytes of the snapshot from the start, then the end. Reading it again starts over.
    std::istream& stream();

private:
    class Buffer;
    OpenFd file_;
    RawFileId id_;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::istream> stream_;
};

}  // namespace klv::calc
