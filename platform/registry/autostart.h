#pragma once
// Autostart entries of the desktop (XDG): one "<name>.desktop" file per program in an autostart
// folder. The registry's Run key is kept here.

#include <optional>
#include <string>
#include <string_view>

namespace klv::autostart {

// One argument of an Exec line: double-quoted, with the escapes the Desktop Entry rules ask for
// ("\", '"', "`", "$" escaped, "%" doubled, and the string-value escape of "\" on top).
std::string quoteExecArgument(std::string_view argument);
// The arguments of an Exec value as written in the file, joined by single blanks.
std::string commandOfExec(std::string_view execValue);

// The text of the entry that starts command.
std::string desktopEntryText(std::string_view name, std::string_view command);

// name must be usable as a file name: not empty, no "/", not "." or "..", no line break, no
// NUL. Reads give "none" for any other name, write and remove throw std::invalid_argument.
// The entry file is found without regard to case.
bool exists(std::string_view folder, std::string_view name);
std::optional<std::string> readCommand(std::string_view folder, std::string_view name);
// Creates the folder when missing; a failure throws FileError.
void write(std::string_view folder, std::string_view name, std::string_view command);
// True when an entry was removed; a failure to remove it throws FileError.
bool remove(std::string_view folder, std::string_view name);

}  // namespace klv::autostart
