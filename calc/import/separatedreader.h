#pragma once
// The separator reader (ImportSeparatedFile): lines split at the layout's separator, fields
// picked by number. Used on tele.wrk of CSV layouts and on the backup files of the SMDR road.

#include "calc/import/readercontext.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace klv::calc {

// Reads every accepted line of `in` (`size` bytes) into ctx.sink and adds to the counts (the
// files of one run add up); a line longer than the line reader keeps is no call, and is told
// (ReaderContext::tellLongLines). Does not price.
void ImportSeparatedFile(ReaderContext& ctx, std::istream& in, uint64_t size);

// The pieces of a line between separators; no quoting, an empty piece counts.
std::vector<std::string> SplitFields(const std::string& line, const std::string& separator);

}  // namespace klv::calc
