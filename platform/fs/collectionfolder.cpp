#include "platform/fs/collectionfolder.h"

#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/text/trim.h"

namespace klv {

namespace {

CollectionFolder refused(std::string why) { return CollectionFolder{{}, std::move(why)}; }

}  // namespace

CollectionFolder collectionFolderOf(std::string_view route, std::string_view dir)
{
    const std::string root = paths::toSlashes(trimBlanks(route));
    if (root.empty())
        return refused("Invalid collection folder: the collection root (ROUTE) is empty");
    if (root.front() != '/')
        return refused("Invalid collection folder: " + root + " is not an absolute folder");
    const std::optional<std::string> name = siteDirName(dir);
    if (!name)
        return refused("Invalid site folder: " + std::string(trimBlanks(dir)));
    if (name->empty())
        return CollectionFolder{paths::withTrailingSlash(root), {}};
    const auto joined = paths::safeJoin(root, *name);
    if (!joined)
        return refused("Invalid site folder: " + *name);
    return CollectionFolder{paths::withTrailingSlash(*joined), {}};
}

}  // namespace klv
