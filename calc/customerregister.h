#pragma once
// The customer-number register (ugyfel.dbf of the site folder) as the classification reads it:
// number -> official (TIP true) or private. Numbers registered during a run are seen at once by
// the later calls of that run and written with the run's filing.

#include "calc/pendingwrite.h"
#include "calc/stringmap.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace klv {
class Database;
}

namespace klv::calc {

class CustomerRegister {
public:
    void load(Database& siteDb);
    // TIP of the row with exactly this number.
    std::optional<bool> find(std::string_view number) const;
    // Length of the longest registered number: no longer prefix can be found.
    size_t longestNumber() const { return longest_; }
    // Registers a number that the register lacks, official when the call's mark is "H".
    void add(const std::string& number, const std::string& mark);
    void add(const std::string& number, bool official);  // fixtures and loading

    const PendingWrites& pending() const { return pending_; }

private:
    StringMap<bool> numbers_;
    size_t longest_ = 0;
    PendingWrites pending_;
};

}  // namespace klv::calc
