#pragma once
// Removal of the old database engine from a machine: the content of the folder its registry key
// names (only when that folder holds the engine's library file) and the engine's two key trees.
//
// The folder is touched only when it is safe: never the root, the home folder or the program
// folder, never a folder that is itself a symbolic link, and never anything reached through a
// link inside it (a link is removed as a link). Subfolders are not entered.

#include "platform/registry/registry.h"

#include <string>
#include <string_view>

namespace klv::bdepurge {

inline constexpr std::string_view kEngineKey = "SOFTWARE\\Borland\\Database Engine";
inline constexpr std::string_view kSecondKey = "SOFTWARE\\Borland\\BLW32";
inline constexpr std::string_view kFolderValue = "DLLPath";
inline constexpr std::string_view kLibraryFile = "idapi32.dll";

enum class FolderCheck {
    Missing,    // no such folder (or not an absolute path)
    NoLibrary,  // the folder does not hold the engine's library file
    Unsafe,     // the root, the home folder, the program folder, or a link
    Ready,
};

FolderCheck checkEngineFolder(const std::string& folder);

// Deletes every entry of the folder that is not a folder (links as links); entries that cannot
// be deleted stay. Then removes the folder; true when it is gone.
bool removeFolderContent(const std::string& folder);

// Deletes a key with its subkeys, the deepest first; a missing key is left alone. A key that
// cannot be deleted stays (noted on standard error).
void deleteKeyTree(registry::Root root, std::string_view key);

// The whole removal as the dialog's "Igen" runs it: asks before deleting a ready folder, reports
// a folder that could not be removed or is refused, then deletes both key trees.
void purgeEngine();

}  // namespace klv::bdepurge
