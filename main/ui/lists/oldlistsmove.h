#pragma once
// The move of an earlier version's saved lists into stores of their own, as the desktop program
// does it when a site becomes current: the move's progress shown, what went under another name or
// stayed where it was told.

#include <string>

class QWidget;

namespace klv {

class WordTable;

void moveOldSavedLists(const std::string& siteFolder, int language, QWidget* parent);

const WordTable& oldListsMoveWords();

}  // namespace klv
