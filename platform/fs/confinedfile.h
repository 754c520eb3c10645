#pragma once
// Input files read only where they lie. Whoever may write a collection folder may lay a link
// there that leads to any file the program's user may read; read through it, that file's lines
// would be filed or copied into an error file that others read. A file opened for reading is
// checked to lie, as the system resolved it when it opened it, inside one of the folders it may
// come from.

#include <optional>
#include <string>
#include <vector>

namespace klv {

// Where the file open on fd lies, as the system resolved it when it was opened; nullopt when
// that cannot be told.
std::optional<std::string> openedFilePath(int fd);

// True when the file open on fd (opened by the name path) lies inside one of folders (their
// links resolved too). Otherwise false, with where set to where the name led.
bool openedInside(int fd, const std::string& path, const std::vector<std::string>& folders,
                  std::string* where = nullptr);

}  // namespace klv
