#pragma once
// The word table of the statistics window and its pickers: captions by component name and the
// "@c..." texts of titles, legends and messages.

namespace klv {
class WordTable;
}

namespace klv::statistics {

const WordTable& statisticsWords();

}  // namespace klv::statistics
