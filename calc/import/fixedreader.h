#pragma once
// The fixed-position reader (ImportFixedColumns): cuts each line of a raw text file by the
// character columns of the layout. Exchange types without a reader of their own use it, some
// with a rule of their own: "Kapsch+Pin" (PIN lines), "A4200" (trailing dots) and "PKXTDA"
// (star PINs).

#include "calc/import/importfiles.h"
#include "calc/import/readercontext.h"

#include <cstdint>
#include <istream>

namespace klv::calc {

// Reads every line of `in` (`size` bytes) into ctx.sink; lines that are no call record go to
// `errors` as they were read, a line longer than the line reader keeps too (the start it kept),
// and those are told (ReaderContext::tellLongLines). Starts the counts from 0. Does not price.
void ImportFixedColumns(ReaderContext& ctx, std::istream& in, uint64_t size, LineSink& errors);

// Leading "0" characters of an extension removed ("00123" gives "123").
std::string StripLeadingZeros(const std::string& text);

}  // namespace klv::calc
