#pragma once
// A table store of its own in which the listing period is collected before it takes the place
// of the collected tables: a folder ".klvstaging-..." in the site folder with its kalvora.sqlite,
// on the same disk as the site's tables. It goes whole when the collection ends, however it ends,
// so that a collection cut short (a full disk, a cancel) gives every page it wrote back to the
// disk, where rows dropped inside the site's own store would stay as free pages of its file. One
// left by a program that died is removed by the next collection of the site: each is held by a
// lock that dies with its process.

#include "platform/fs/filelock.h"

#include <optional>
#include <string>

namespace klv::lists {

class StagingStore {
public:
    // Makes the folder in siteFolder (removing those of programs that died). Throws FileError.
    explicit StagingStore(const std::string& siteFolder);
    // Removes the folder and all it holds; the connections to its store must be closed by then.
    ~StagingStore();
    StagingStore(const StagingStore&) = delete;
    StagingStore& operator=(const StagingStore&) = delete;

    // The folder, ending in "/".
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::optional<FileLock> lock_;
};

}  // namespace klv::lists
