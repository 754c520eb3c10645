#pragma once
// The two-line text reader (ImportPositionalText) of the exchange types beginning with "A4400"
// or "MC6500-2": such an exchange may write a record as a header line followed by detail lines,
// so each line is tried together with the line before it.

#include "calc/import/importfiles.h"
#include "calc/import/readercontext.h"

#include <cstdint>
#include <istream>

namespace klv::calc {

// Reads `in` (`size` bytes) into ctx.sink; a pending line that completed no record is written
// to `errors` when the next line does not complete one with it either. A line longer than the
// line reader keeps goes to `errors` at once (the start it kept) and is told
// (ReaderContext::tellLongLines). Starts the counts from 0. Does not price.
void ImportPositionalText(ReaderContext& ctx, std::istream& in, uint64_t size, LineSink& errors);

// The MC6500-2 account code: from the called text (and the text at ACCP), the four characters
// after a "*" (the five from the "*" leave the number), else the first four when the number
// begins with "7". False when the call carries no account code of four characters beginning
// with "7": such calls are counted but not imported.
bool SplitMc6500Account(std::string& called, std::string& account);

}  // namespace klv::calc
