#pragma once
// The texts of the saved lists' own failures, in the program's language: a name another program
// holds while it saves a list, and the move of an earlier version's lists.

#include <initializer_list>
#include <string>
#include <string_view>

namespace klv::lists {

// The text of key, its %1, %2 ... filled from args in order: "@cListBeingSaved" (a list name and
// its claim file), "@cListsBeingMoved" (the move's lock file and the seconds without progress),
// "@cMoveStopped" (the list and the reason).
std::string listText(std::string_view key, std::initializer_list<std::string_view> args = {});

}  // namespace klv::lists
