#pragma once
// How raw call files are read by the common line reader.

#include "common/textlines.h"

namespace klv::calc {

// Records of exchanges and their collectors: a CR that strays beside a line end makes no line of
// its own, and a record is printable text (every other control byte is dropped).
inline constexpr LineReader::Options kRecordLines{.foldStrayCarriageReturns = true, .dropControlBytes = true};
// Lines of separated fields: every byte but the line ends is kept (a tab may be the separator).
inline constexpr LineReader::Options kTextLines{};

}  // namespace klv::calc
