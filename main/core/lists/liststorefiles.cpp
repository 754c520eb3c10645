#include "main/core/lists/liststorefiles.h"

#include "main/core/lists/listtables.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/fs/stagingfolder.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace klv::lists {

namespace {

constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

void removeCompanions(const std::string& store)
{
    for (const char* companion : kCompanions) {
        const std::string path = store + companion;
        if (std::remove(path.c_str()) != 0 && errno != ENOENT)
            writeProgramLog("Cannot remove " + path + ": " + std::strerror(errno));
    }
}

}  // namespace

std::unique_ptr<StagingFolder> listStaging(const std::string& lstFolder)
{
    std::string folder = lstFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    // A list folder on a disk of its own stages there: a rename moves a store whole only within one.
    struct stat own {
    }, up{};
    const bool sameDisk =
        ::stat(folder.c_str(), &own) == 0 && ::stat(parent.c_str(), &up) == 0 && own.st_dev == up.st_dev;
    if (!parent.empty() && sameDisk) {
        try {
            return std::make_unique<StagingFolder>(paths::withTrailingSlash(parent.string()));
        } catch (const FileError& e) {
            // The list folder itself then, which takes the work as well.
            writeProgramLog(std::string(e.what()) + " (staged in " + lstFolder + " instead)");
        }
    }
    return std::make_unique<StagingFolder>(lstFolder);
}

void prepareNewListStore(Database& db, const std::string& alias, bool durable)
{
    db.exec("PRAGMA " + quoteIdent(alias) + ".journal_mode=MEMORY; PRAGMA " + quoteIdent(alias)
            + (durable ? ".synchronous=FULL" : ".synchronous=OFF"));
}

FsResult placeListStore(const std::string& from, const std::string& to, bool replace)
{
    // The journal of a store that is there is that store's own, unless it is replaced.
    if (replace || !paths::fileExists(to))
        removeCompanions(to);
    return replace ? moveFileReplacing(from, to) : paths::renameFile(from, to);
}

FsResult removeListStore(const std::string& path)
{
    const FsResult removed = paths::removeFile(path);
    if (removed)
        removeCompanions(path);
    return removed;
}

}  // namespace klv::lists
