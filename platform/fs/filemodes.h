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
// A folder made in a folder gets the same classes, with search where read is given.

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

// The permission bits of a folder made in a folder of this status (search beside each read).
unsigned madeFolderMode(const struct stat& parent, MadeFor who = MadeFor::Readers);
unsigned madeFolderModeIn(const std::string& parent, MadeFor who = MadeFor::Readers);

}  // namespace klv
