#pragma once
// The DEFR6 reader (ImportDefr6Text): fixed columns with the exchange's own call-line test and
// trunk-port columns. Its error file lies in the site folder.

#include "calc/import/importfiles.h"
#include "calc/import/readercontext.h"
#include "calc/import/recordline.h"

#include <cstdint>
#include <istream>

namespace klv::calc {

// A call line has at least 130 characters and its 11th is neither "E" nor "F".
bool IsDefr6CallLine(const RecordLine& line);

// Reads `in` (`size` bytes) into ctx.sink; other lines go to `errors` (at most 255 characters
// of them, as read), a line longer than the line reader keeps too, told besides
// (ReaderContext::tellLongLines). Starts the counts from 0. Does not price.
void ImportDefr6Text(ReaderContext& ctx, std::istream& in, uint64_t size, LineSink& errors);

}  // namespace klv::calc
