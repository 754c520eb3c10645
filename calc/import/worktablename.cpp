#include "calc/import/worktablename.h"

#include <atomic>
#include <cstdio>
#include <random>

#include <unistd.h>

namespace klv::calc {

std::string PrivateWorkTableName()
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const unsigned salt = random();
    char name[96];
    std::snprintf(name, sizeof name, "tmp_%ld_%u_%08x.dbf", static_cast<long>(::getpid()), ++counter, salt);
    return name;
}

}  // namespace klv::calc
