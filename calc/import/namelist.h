#pragma once
// Names of extensions or PIN codes (and their cost centres) that some exchanges write into
// their call records, collected while a file is read and written into the master tables after.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

struct SiteRecord;

struct NameEntry {
    std::string key;    // extension or PIN code
    std::string name;   // as read
    std::string group;  // cost centre
};

class NameList {
public:
    // A later entry for the same key replaces the earlier one, in its place.
    void record(const std::string& key, const std::string& name, const std::string& group);
    const std::vector<NameEntry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    void clear();

private:
    std::vector<NameEntry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

// Writes the names into mellek.dbf (isExtension) or, when the site keeps PIN codes, pinkod.dbf
// of the site folder: the current version (VALID 3000-01-01) of a known unit gets the name and
// cost centre that are not empty; an unknown one is registered with the site's defaults. An
// entry the units' rules refuse (a blank or too long key, a text longer than its column) is left
// out and told to log as a klvcalc.log line in lang. One transaction.
void UpdateExtensionNames(Database& siteDb, const SiteRecord& site, bool isExtension, const NameList& names,
                          const std::function<void(const std::string& line)>& log, int lang);

}  // namespace klv::calc
