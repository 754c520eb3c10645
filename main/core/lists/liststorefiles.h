#pragma once
// The store file of a saved list as a file: made in a staging folder beside the list folder, put
// in its place by a rename once whole, and removed with the journal files SQLite keeps beside it
// (a journal left behind would be taken for the next store of that name).

#include "platform/fs/fsresult.h"

#include <memory>
#include <string>

namespace klv {
class Database;
class StagingFolder;
}  // namespace klv

namespace klv::lists {

// A staging folder for the lists of lstFolder: in the folder that holds it (the site folder), so
// that a list reaches its place by a rename; in the list folder itself when that lies on another
// disk than its parent, or its parent takes no folder (a folder of the user's own choosing).
// Throws FileError.
std::unique_ptr<StagingFolder> listStaging(const std::string& lstFolder);

// A new store attached to db as alias: nothing is seen of it until it is in its place, so its
// journal stays in memory; durable: each commit flushes it to the disk. Throws DbError.
void prepareNewListStore(Database& db, const std::string& alias, bool durable);

// Puts the whole store `from` at `to`, replacing a store there only when told to (else a store
// there fails the move). Journal files of a store of that name go first.
FsResult placeListStore(const std::string& from, const std::string& to, bool replace);

// Removes a store file, then its journal files.
FsResult removeListStore(const std::string& path);

}  // namespace klv::lists
