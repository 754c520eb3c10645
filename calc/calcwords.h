#pragma once
// Texts of the pricing library: the progress window and its messages, in Hungarian and English
// (the third column repeats the English text).

#include "platform/rules/refused.h"
#include "platform/words/wordtable.h"

#include <string>
#include <string_view>

namespace klv::calc {

const WordTable& calcWords();

// A refusal by a table's rules as klvcalc.log tells it: the table, the column where the refusal
// names one, and the refusal's words in lang.
std::string refusalText(std::string_view table, const Refused& refused, int lang);

}  // namespace klv::calc
