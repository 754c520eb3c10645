// Another process that holds a file locked (flock, exclusive), having opened it for reading only
// as a user who may only read it can, for as long as the object lives.
#pragma once

#include <sys/types.h>

#include <string>

namespace klv::testing {

class LockHolder {
public:
    // Returns once the child holds the lock; throws std::runtime_error when it could not take it.
    explicit LockHolder(const std::string& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    pid_t pid() const { return pid_; }

private:
    // Lets the child go and reaps it.
    void stop();

    pid_t pid_ = -1;
    int release_ = -1;  // the test's end of the pipe the child waits on
};

// " (name, id)": the process holding a lock as the programs name it (its command's name and its
// id), after the file.
std::string lockHolderText(pid_t pid);

}  // namespace klv::testing
