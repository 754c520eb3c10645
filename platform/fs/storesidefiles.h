#pragma once
// The files SQLite makes beside a store (its write-ahead log "-wal", shared index "-shm", rollback
// journal) take the store file's group, for every user: SQLite gives them the store's owner and
// group only when it runs as root, so in a folder of a group that does not hand its group on
// (not set-group-ID) another user of the group could not write them while they are there.

namespace klv {

// Before a store is opened; true when SQLite does so from now on (or this process runs as root,
// where SQLite does it itself).
bool storeSideFilesTakeItsGroup();

}  // namespace klv
