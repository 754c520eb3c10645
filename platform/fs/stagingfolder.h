#pragma once
// A folder of its own in a site folder (".klvstaging-<pid>-<n>"), on the same disk as the site's
// tables, in which a long piece of work (the listing period's collection) builds a table store
// before it takes the place of the site's own: the folder goes whole when the work ends, however
// it ends, so that work cut short gives back every page it wrote. While its process lives the
// folder is held by a lock on a file in it, which dies with the process; a folder nobody holds is
// one whose process died (killed, crashed), and every program that opens the site removes it.

#include "platform/fs/filelock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv {

class StagingFolder {
public:
    // Makes the folder in siteFolder, held by this process, after removing those whose process
    // died. Throws FileError.
    explicit StagingFolder(const std::string& siteFolder);
    // Removes the folder and all it holds; the connections to what is in it must be closed.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // The folder, ending in "/".
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::optional<FileLock> lock_;
};

struct StagingCleanup {
    std::vector<std::string> removed;  // the folders removed
    uint64_t bytes = 0;                // the room they held on the disk
    std::vector<std::string> errors;   // folders that could not be looked at or removed, with why
};

// Removes the staging folders of siteFolder whose process no longer lives. The lock is the proof
// of life: a folder whose lock somebody holds stays. So does one whose lock is not held yet
// while the process its name gives lives and the folder is less than a minute old (its process
// is making it); once older, a live process of that number is another that got the number of a
// dead one.
StagingCleanup removeAbandonedStagings(const std::string& siteFolder);

}  // namespace klv
