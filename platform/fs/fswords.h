#pragma once
// The texts of the file layer that people and logs see, in the program's language; the system's
// reason for a failure goes after them as the system words it.

#include <initializer_list>
#include <string>
#include <string_view>

namespace klv {

// A site's folder name that names no folder of its data folder ("a/b", "..").
std::string invalidSiteFolderText(std::string_view dir);
// A collection root (ROUTE) that is empty, or that is no absolute folder.
std::string emptyCollectionRootText();
std::string relativeCollectionRootText(std::string_view root);
// A text of the file layer by key, its %1, %2 ... filled from args in order: failed file
// operations ("@cRead", "@cWrite", "@cCreateFolder", "@cDelete" of a path; "@cMove", "@cRename"
// of a path to another; "@cNoFolderName"), and the reasons of our own that go after them
// ("@cIsFolder", "@cNotAFile", "@cIsFifo", "@cIsDevice", "@cIsSocket", "@cIsLink", "@cLinkOnWay" of the link, "@cTooBig" of a
// size, "@cFileHasName", "@cNoFileName", "@cNotOpen", "@cLockHeld", "@cHardLink" of a count of
// names, "@cStrangersFile" of an owner), a program file set aside ("@cSetAside" of its path, what
// it was and where it went), a lock held by another
// ("@cLockHeldBy" of its path) or open to those who may only read its folder ("@cLockUntrusted" of
// its mode and owner), and "@cLinesToEventLog" of a log
// that cannot be written.
std::string fsText(std::string_view key, std::initializer_list<std::string_view> args = {});
// A lock file that cannot be opened, with the reason (the system's, or what the name leads to),
// or locked, with the system's reason (errno).
std::string cannotOpenLockText(std::string_view path, std::string_view reason);
std::string cannotLockText(std::string_view path, int systemError);

}  // namespace klv
