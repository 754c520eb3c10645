// A failing device for tests: while a FailingDisk lives, no file of this process may grow past
// the given size. A write beyond it fails with EFBIG as on a full disk, whoever writes (a
// stream, a file descriptor, SQLite, Qt) and also when the tests run as root, where a folder
// without write permission fails nothing.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace klv::testing {

class FailingDisk {
public:
    explicit FailingDisk(uint64_t bytesAllowed = 0);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace klv::testing
