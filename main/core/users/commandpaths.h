// Every way a person reaches a window or a command of the desktop program: the main menu's items,
// the tool buttons, the shortcuts, the buttons and keys by which a window opens another window
// that has an entry of its own, and the calls of the plug-ins. Each path names the rights entry
// it answers to, a main-menu item whose right menu.db keeps per level; the program enables the
// paths by this table, and a window that other windows open asks the entry of the paths that open
// it where it opens, so that a way the table misses is refused all the same (the rights walk of
// the tests looks for such ways).
#pragma once

#include <string_view>
#include <vector>

namespace klv {

enum class PathKind {
    MenuItem,    // an item of a window's menu, clicked
    ToolButton,  // a button of a window's tool bar, clicked
    Shortcut,    // the key of a menu item
    Button,      // a push button of a window, clicked
    Key,         // a key a window's grid takes
};

// The main window's object name, the window of the main menu, tool bar and shortcuts.
inline constexpr std::string_view kMainWindow = "MainForm";

struct CommandPath {
    std::string_view window;   // object name of the window that holds the path
    std::string_view control;  // object name of the menu item or button; a window's key by its name ("F9")
    PathKind kind = PathKind::MenuItem;
    std::string_view key;    // the key of a shortcut or a key path ("Ctrl+T"); "" for the others
    std::string_view entry;  // the rights entry: a main-menu item's object name
    std::string_view opens;  // object name of the window it opens; "library:Entry" for a plug-in's
                             // entry; "" for a command that opens no window of its own
};

const std::vector<CommandPath>& commandPaths();

// The rights entry of a window, the one every path that opens it answers to; the window asks it
// where it opens, so that a path the table misses meets it too. Throws std::logic_error for a
// window that no path opens, or that paths of two entries open.
std::string_view windowEntry(std::string_view window);

// The rights entry of a path, by its window and control; throws std::logic_error for a path the
// table does not hold, so that a path without an entry is found the first time it is used.
std::string_view rightsEntry(std::string_view window, std::string_view control);

}  // namespace klv
