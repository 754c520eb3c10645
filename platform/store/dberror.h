#pragma once

#include <stdexcept>
#include <string>

namespace klv {

// An error of the table store; what() is SQLite's own message (or the store's, for its checks).
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message, int code = 1) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    bool isBusy() const { return code_ == 5 || code_ == 6; }  // SQLITE_BUSY, SQLITE_LOCKED

private:
    int code_;
};

}  // namespace klv
