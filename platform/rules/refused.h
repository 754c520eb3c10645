#pragma once
// An edit of the master data that the data does not allow (a duplicate, a reference still in
// use, an impossible value). Nothing has been written when it is thrown; the window (or page)
// shows the text of `key` in its words, followed by `detail`.

#include <stdexcept>
#include <string>

namespace klv {

class Refused : public std::runtime_error {
public:
    explicit Refused(std::string key, std::string detail = {}, std::string field = {})
        : std::runtime_error(key + detail), key_(std::move(key)), detail_(std::move(detail)), field_(std::move(field))
    {
    }
    const std::string& key() const { return key_; }
    const std::string& detail() const { return detail_; }
    // The column the refused text was for, where one is ("@cTooLong"), for a form that names it.
    const std::string& field() const { return field_; }

private:
    std::string key_;
    std::string detail_;
    std::string field_;
};

}  // namespace klv
