// Where a site's tables live: the shared data folder + the site's folder name (SYS.DBF Dir),
// or the shared data folder itself for an empty name or a single-site installation. A folder
// name comes from a user or from the table, so it must stay inside the shared data folder.
#pragma once

#include "platform/fs/folderhandle.h"

#include <optional>
#include <string>
#include <string_view>

namespace klv {

// The shared data folder of an installation: [MAIN] Path2db of the program folder's Kalvora.ini,
// by default the install root + "_data/"; "\" read as "/", ending in "/". Every program and
// plug-in finds the tables by this one rule.
std::string sharedDataFolderOf(const std::string& programFolder);

// The folder name a stored Dir value stands for: blanks around it and trailing separators cut;
// "" for none (the site lives in the folder it is under). nullopt when it is not one plain folder
// name: a path ("a/b", "a\\b"), "." or "..", a drive. Every program that finds a site's folders
// (site folder, collection folder) asks this one rule.
std::optional<std::string> siteDirName(std::string_view dir);

// The site folder for a Dir value, ending in "/"; an existing folder of the same name in another
// case is taken as it is. nullopt when siteDirName refuses the value or the folder would lead out
// of the shared data folder.
std::optional<std::string> siteFolderFor(const std::string& sharedDataPath, std::string_view dir);

// The site folder opened once, for the files an import reads and writes there: the shared data
// folder as it is set (its links followed), the site's folder name beneath it (an existing folder
// in any case) with no link followed; the shared data folder itself for an empty name. Not open,
// with why set, when the name is refused or the folder cannot be opened.
FolderHandle openSiteFolder(const std::string& sharedDataPath, std::string_view dir, std::string* why = nullptr);

// A name a user may give a new site folder: one folder name, no separators, not "." or "..".
bool isPlainFolderName(std::string_view name);

// True when the shared data folder already holds an entry of that name (in any case).
bool siteFolderExists(const std::string& sharedDataPath, std::string_view name);

}  // namespace klv
