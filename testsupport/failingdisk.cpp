#include "testsupport/failingdisk.h"

#include <csignal>
#include <stdexcept>

namespace klv::testing {

FailingDisk::FailingDisk(uint64_t bytesAllowed)
{
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0)
        throw std::runtime_error("getrlimit(RLIMIT_FSIZE) failed");
    // Past the limit the kernel sends SIGXFSZ, which would end the test; ignored, the write
    // just fails.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = static_cast<rlim_t>(bytesAllowed);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
}

FailingDisk::~FailingDisk()
{
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace klv::testing
