#pragma once
// The words of the refusals the rules give (the keys of Refused: a blank name, a name or code
// taken, a text longer than its column ...), which every window and page shows the same way.

#include "platform/rules/namerules.h"
#include "platform/words/wordtable.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace klv {

// The refusal words, for a window whose word table is made of rows.
const std::vector<WordRow>& refusalWordRows();
// A word table of a window or page: its own rows over the refusal words (a row of its own wins).
WordTable withRefusalWords(std::initializer_list<WordRow> rows = {});

// A store's rule over the rows of an import, told in a window's words: the text of the refusal's
// key followed by its detail, "" for a row the rule takes.
std::function<std::string(const ImportRow& row)> inWindowWords(ImportRowRule rule,
                                                               std::function<std::string(std::string_view key)> word);

}  // namespace klv
