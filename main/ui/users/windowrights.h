#pragma once
// The user's right to a window, asked where the window opens: every way to it meets the question,
// whatever control led there. A refusal is told with the window's caption.

#include "main/core/users/commandrights.h"

#include <string_view>

namespace klv {

// Whether the window (its object name) may open for the user's level; tells the refusal when not.
bool mayOpenWindow(const CommandRights& rights, std::string_view window, std::string_view caption, int languageIndex);

}  // namespace klv
