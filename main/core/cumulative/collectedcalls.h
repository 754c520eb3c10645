#pragma once
// Reads the collected calls that a cumulative list counts, in one pass: the conditions of the
// request are applied by the store, the call's unit, date, direction and charge come back row
// by row.

#include "main/core/cumulative/cumulativerequest.h"
#include "platform/store/statement.h"

#include <string>

namespace klv {
class Database;
}

namespace klv::cumulative {

class CollectedCalls {
public:
    // Throws DbError when the call table cannot be read.
    CollectedCalls(Database& site, const CumulativeRequest& request);

    bool next();

    // The call's unit code (extension, PIN, account or port), empty when it has none.
    const std::string& unit() const { return unit_; }
    // DDATE as "YYYY-MM-DD", empty when the call has no date.
    const std::string& date() const { return date_; }
    Direction direction() const { return direction_; }
    bool isPrivate() const { return private_; }
    double charge() const { return charge_; }
    int64_t seconds() const { return seconds_; }

    // How far the pass has come, as row ids: for a progress gauge.
    int64_t position() const { return rowid_; }
    int64_t lastPosition() const { return lastRowid_; }

private:
    Statement st_;
    std::string unit_, date_;
    Direction direction_ = kLocal;
    bool private_ = false;
    double charge_ = 0;
    int64_t seconds_ = 0;
    int64_t rowid_ = 0;
    int64_t lastRowid_ = 0;
};

}  // namespace klv::cumulative
