#pragma once
// The word tables of the cumulative-list window and its month picker.

namespace klv {
class WordTable;
const WordTable& gongyWords();
const WordTable& hoSelWords();
}  // namespace klv
