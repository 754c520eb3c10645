#pragma once
// The outcome of a file operation: success, or the reason in words for the user or the log.

#include <stdexcept>
#include <string>

namespace klv {

struct FsResult {
    std::string error;  // empty on success; otherwise names the path and the system's reason

    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }

    static FsResult success() { return {}; }
    static FsResult failure(std::string text) { return FsResult{std::move(text)}; }
};

// Thrown where a file operation cannot be answered with a plain result (INI and registry writes).
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace klv
