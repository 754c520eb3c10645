#pragma once
// Paths and small file helpers. Folders are written with "/"; a folder that this code returns
// ends in "/". Names are looked up without regard to ASCII case where the old system did, since
// its files came from a case-insensitive file system.

#include "platform/fs/filemodes.h"
#include "platform/fs/fsresult.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv::paths {

// folder + "/" + name, with exactly one "/" between them; an empty folder gives name.
std::string joinPath(std::string_view folder, std::string_view name);
// The path with one "/" at its end; an empty path stays empty (it means "here").
std::string withTrailingSlash(std::string_view path);
// Every "\" turned into "/".
std::string toSlashes(std::string_view path);

// Full path of the entry of folder whose name equals name without regard to ASCII case (an
// exact match is preferred), or nullopt when there is none. name is one component.
std::optional<std::string> findCaseInsensitive(std::string_view folder, std::string_view name);
// The same for a relative path of several components ("DAT\to240300.DBF"): every component is
// looked up in turn. ".." never resolves.
std::optional<std::string> resolveCaseInsensitive(std::string_view folder, std::string_view relativePath);

// Folder of the running executable, ending in "/". A library loaded into a host sees the
// host's program folder. Tests may set another one (nullopt returns to the real one).
std::string programFolder();
void setProgramFolder(std::optional<std::string> folder);

// True when path, with symbolic links of its existing part resolved, lies in folder (or is it).
bool isInside(std::string_view folder, std::string_view path);
// folder + name for a name that comes from data or a user: nullopt when the name is empty,
// absolute, has a drive letter, has a ".." component, or leads out of folder through a link.
// "\" in name counts as "/".
std::optional<std::string> safeJoin(std::string_view folder, std::string_view name);

// Whether name, read from a program's own record (an index row, a note, a job's record), is a
// plain name of an entry of its folder: not empty, not "." or "..", without "/" and without NUL,
// so that joined to its folder it names an entry of that folder and nothing else.
bool isPlainName(std::string_view name);

// Existence: fileExists is true for a regular file (following links), folderExists for a folder.
bool fileExists(std::string_view path);
bool folderExists(std::string_view path);
// Creates the folder and every missing parent (an existing folder is success), each with the
// mode its parent gives one made for `who` (filemodes.h), whatever the umask.
FsResult ensureFolder(std::string_view path, MadeFor who = MadeFor::Readers);
// Removes one file (a missing file is a failure, as it was for the old system's callers).
FsResult removeFile(std::string_view path);
// Renames or moves a file. An existing target is not replaced (the old platform refused it);
// a move to another file system copies and then removes the source.
FsResult renameFile(std::string_view from, std::string_view to);

// True when name matches a pattern of "*" (any run) and "?" (one character) without regard to
// ASCII case. "*.*" matches every name, also one without a dot, as it did on the old platform.
bool wildcardMatch(std::string_view pattern, std::string_view name);
// Names (not paths) of the regular files of folder that match the wildcard, sorted without
// regard to case. An unreadable or missing folder lists nothing.
std::vector<std::string> listFiles(std::string_view folder, std::string_view wildcard);

}  // namespace klv::paths
