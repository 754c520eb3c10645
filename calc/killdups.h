#pragma once
// Removal of duplicate calls from a monthly call table. A call equal in extension, date, start,
// duration, called number and trunk port to a call filed before it is a duplicate; the first one
// stays. Only the calls filed since a mark are looked at, each through the duplicate index of the
// table (dbstru/dupindex.h), so the work follows the calls just filed, not the size of the month,
// and the table keeps its other rows where they are.

#include <cstdint>
#include <string>

namespace klv {
class Database;
}

namespace klv::calc {

// Creates the duplicate index on a table of db when it lacks one.
void EnsureDupIndex(Database& db, const std::string& table);

// The mark to take before calls are filed into a table: the calls after it are the new ones.
// schema: the alias of the attached database that holds the table ("dat"), or "". The page cache
// of the schema grows, within a bound, to hold the duplicate index of the calls before the mark,
// so that filing into a full month does not spill the index into the log and read it back.
int64_t DupMark(Database& db, const std::string& schema, const std::string& table);

// The page cache, in kB, that DupMark gives a schema whose table holds `calls` already.
int64_t DupCacheKb(int64_t calls);

// Removes every call after `mark` that repeats a call before it; returns how many went. Runs in
// one savepoint: on an error the table is left as it was.
int64_t KillDups(Database& db, const std::string& schema, const std::string& table, int64_t mark);

}  // namespace klv::calc
