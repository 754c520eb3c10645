#pragma once
// The calls of a raw file read again from its start (a file that no longer holds what was read
// of it, a file delivered again, one whose record of how far it was read was lost) that were
// filed before: recognised among the calls just filed into a monthly table and passed over, so
// that no call is filed twice whatever happened to its file. A call is recognised by the fields
// of the duplicate rule (extension, date, start, duration, called number and trunk port alike,
// killdups.h) and the PIN and account codes of its record, as many times as the table held it
// before: a file that holds one call twice keeps both when neither was filed before, and a
// record that differs from one filed only in its PIN or account code is a call of its own. Only the new calls not later than every call filed
// before are looked for, in one pass over the table; a month whose calls all come later (the
// ordinary new file) costs the latest moment only, and the table keeps no index for this, so a
// file read on pays nothing for it.

#include "common/datetime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

// The latest moment (dbstru/dupindex.h) of the calls of a table, -1 when it holds none (through
// the duplicate index where the table has it, else one pass).
int64_t LatestFiledMoment(Database& db, const std::string& schema, const std::string& table);

// A call passed over: what tells it among the calls of the run (its call ticket, for one).
struct PassedCall {
    std::string ext, called;
    Date date;
    int64_t start = 0, duration = 0;
};

// Removes every call after `mark` (DupMark) that the table held before the mark, counted by kind:
// the n-th alike of the new calls goes when the table held at least n such calls before. `latest`:
// the latest moment before the calls were filed. Returns how many went; each is added to passed.
int64_t PassOverFiledBefore(Database& db, const std::string& schema, const std::string& table, int64_t mark,
                            int64_t latest, std::vector<PassedCall>* passed = nullptr);

// True for a monthly table of incoming calls ("TI...").
bool isIncomingTable(const std::string& table);

}  // namespace klv::calc
