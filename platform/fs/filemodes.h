#pragma once
// Who may open what the programs make. An installation may be one user's or a group's: the
// folders say which (a folder its group may write is the group's). Every file and folder the
// programs make or rewrite takes its permission bits from the folder it is made in, by this one
// rule, whatever the umask of the user who runs the program:
// - those who may write the folder may read and write the file (a group's second user works on
//   what the first one made);
// - those who may only read the folder may read an ordinary file, and nothing of a file kept to
//   the folder's writers (a lock, a secret such as the mail password, a state that decides work);
// - nobody gets more than the folder gives them.
// A folder made in a folder gets the same classes, with search where read is given, and keeps
// its parent's set-group-ID bit, so that what is made in it belongs to the group too. What is made
// in a folder its group may write belongs to that group even where the folder does not hand its
// group on (not set-group-ID), and what is kept to the writers gives nothing to those an ACL
// inherited from the folder lets only read.
//
// And whether a file found at a name is the programs' own to read as their record or to write
// through: a file with a second name (a hard link) is also someone else's file, and one owned by
// a user who may not write its folder may be changed by that user at will.

#include <string>
#include <sys/types.h>

struct stat;

namespace klv {

enum class MadeFor {
    Readers,  // read by whoever may read the folder, written by whoever may write it
    Writers,  // read and written only by those who may write the folder
};

// The permission bits of a file made in a folder of this status.
unsigned madeFileMode(const struct stat& folder, MadeFor who = MadeFor::Readers);
// The same for the folder at path (0600 when it cannot be looked at), or the one open on dirfd.
unsigned madeFileModeIn(const std::string& folder, MadeFor who = MadeFor::Readers);
unsigned madeFileModeAt(int dirfd, MadeFor who = MadeFor::Readers);
// Gives what was just made, open as fd (a file, or a folder opened for reading), in a folder of
// this status the rule: the permission bits `mode` (madeFileMode, madeFolderMode...), the
// folder's group where the group may write the folder, and for `who` Writers no access to those
// whose entry of an inherited ACL does not let them write. False with errno set when the bits or
// the ACL cannot be given; a group that this user may not give stays as it was.
bool giveMadeRule(int fd, const struct stat& folder, unsigned mode, MadeFor who);

// A file made anew in place of one of mode `before` (a rewrite): the rule, less the read bits of
// those who may only read the folder where the file before kept them out, so that a rewrite
// never opens a file wider to them than it was.
unsigned remadeFileMode(const struct stat& folder, MadeFor who, unsigned before);

// The permission bits of a folder made in a folder of this status (search beside each read, the
// parent's set-group-ID bit).
unsigned madeFolderMode(const struct stat& parent, MadeFor who = MadeFor::Readers);
unsigned madeFolderModeIn(const std::string& parent, MadeFor who = MadeFor::Readers);
unsigned madeFolderModeAt(int dirfd, MadeFor who = MadeFor::Readers);

// The folder a path names its entry in ("." for a bare name, "/" for one at the root).
std::string folderOfPath(const std::string& path);

// Empty when a regular file of this status in a folder of that status is the programs' own:
// one name only, and owned by this user, by the folder's owner or by root, or lying in a folder
// that others than its owner may write (a group's). Otherwise why not, in words.
std::string notOwnFileText(const struct stat& file, const struct stat& folder);

}  // namespace klv
