#pragma once
// The word table of the statistics pickers (date, units, called numbers, trunk groups).

namespace klv {
class WordTable;
const WordTable& statPickerWords();
}  // namespace klv
