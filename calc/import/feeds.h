#pragma once
// The outside feed libraries of two exchange types whose calls come from an XML file or a
// database: oxofeed (entry PumpXML) and pbxfeed (entry PumpData). Each is loaded by name from
// the program folder on first use and never unloaded. Its entry appends the site's calls to
// the work table in the site folder.

#include <cstdint>
#include <string>

namespace klv::calc {

// The entry of both libraries: site id, program folder (ending with "/"), work-table file name.
using FeedEntry = void (*)(int32_t siteId, const char* programFolder, const char* workTable);

// Calls `entry` of the library `library` ("oxofeed" gives <programFolder>/liboxofeed.so). False,
// and nothing happens, when the library or the entry is missing.
bool RunFeed(const std::string& programFolder, const std::string& library, const char* entry, int32_t siteId,
             const std::string& workTable);

}  // namespace klv::calc
