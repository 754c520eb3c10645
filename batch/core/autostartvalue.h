#pragma once
// Starting the batch program with the session: the value "KalvoBat" of the registry's Run key,
// which the registry stand-in keeps as a desktop autostart entry.

#include <string>

namespace klv::batch {

bool autostartEnabled();
// Writes the value (the program's full path) when on and missing, removes it when off and
// present. Throws FileError when the entry cannot be written or removed.
void setAutostart(bool on, const std::string& programPath);

}  // namespace klv::batch
