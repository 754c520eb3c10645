#pragma once
// A folder on a small file system of its own (a tmpfs), where a write fails with ENOSPC as on a
// full disk: the folder's content moves onto it and back is not needed (the folder is a test's).
// Where possible the mount lives in a mount namespace of this process, so that nothing stays
// mounted should the test die. Only root can mount: elsewhere unavailable() says why.

#include <cstdint>
#include <string>

namespace klv::testing {

class SmallDisk {
public:
    // size as mount takes it: "3m", "512k".
    SmallDisk(const std::string& folder, const std::string& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the small disk is there; otherwise why it is not.
    const std::string& unavailable() const { return why_; }
    // A new size for the file system.
    bool grow(const std::string& size);
    // Room for this many files more than it holds now, whatever their size: the next file made
    // beyond them fails with ENOSPC.
    bool limitFiles(uint64_t more);
    // The bytes still free on it.
    uint64_t freeBytes() const;

private:
    std::string folder_, why_;
    bool mounted_ = false;
};

}  // namespace klv::testing
