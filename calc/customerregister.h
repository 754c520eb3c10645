#pragma once
// The customer-number register (ugyfel.dbf of the site folder) as the classification reads it:
// number -> official (TIP true) or private. Numbers registered during a run are seen at once by
// the later calls of that run and written with the run's filing, by the register's rules.

#include "calc/pendingwrite.h"
#include "calc/prefixtrie.h"

#include <optional>
#include <string>

namespace klv {
class Database;
}

namespace klv::calc {

class CustomerRegister {
public:
    void load(Database& siteDb);
    // TIP of the row with exactly this number.
    std::optional<bool> find(std::string_view number) const;
    // TIP of the longest registered number, not empty, that begins number.
    std::optional<bool> longestPrefix(std::string_view number) const;
    // Registers a number that the register lacks, official when the call's mark is "H".
    void add(const std::string& number, const std::string& mark);
    void add(const std::string& number, bool official);  // fixtures and loading

    const PendingWrites& pending() const { return pending_; }

private:
    PrefixTrie<bool> numbers_;
    PendingWrites pending_;
};

}  // namespace klv::calc
