#pragma once
// A site's collection folder: the site's folder name (sys.dbf DIR) under its collection root
// (sys.dbf ROUTE). The batch program takes the raw call files over there and the pricing library
// reads and moves them, so both make the folder by this one rule.

#include "platform/fs/folderhandle.h"

#include <string>
#include <string_view>

namespace klv {

struct CollectionFolder {
    std::string folder;  // ends with "/"; empty when refused
    std::string error;   // why the folder was refused; empty when it is fine

    bool ok() const { return error.empty(); }
};

// Blanks around both texts are cut and "\" counts as "/". The root must be an absolute folder:
// an empty or relative one would make the folder depend on the working folder of whoever runs
// the import. The folder name is one plain folder name as the site folder's (siteDirName); an
// empty one means the root itself.
CollectionFolder collectionFolderOf(std::string_view route, std::string_view dir);

// The collection folder opened once, for the files taken over and read there: the root as the
// route names it (the links of a route an administrator set are theirs, and followed), the site's
// folder name beneath it with no link followed (whoever may write the root could lay one there).
// A route within the shared data folder (`dataFolder`, as it is set) is a folder the programs keep:
// below the data folder no link of it is followed either. Not open, with why set, when it is
// refused or cannot be opened; errno ENOENT when there is none.
FolderHandle openCollectionFolder(std::string_view route, std::string_view dir, std::string_view dataFolder,
                                  std::string* why = nullptr);

}  // namespace klv
