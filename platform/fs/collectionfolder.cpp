#include "platform/fs/collectionfolder.h"

#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/text/trim.h"

#include <cerrno>

namespace klv {

namespace {

CollectionFolder refused(std::string why) { return CollectionFolder{{}, std::move(why)}; }

struct RootAndName {
    std::string root, name, error;
};

RootAndName partsOf(std::string_view route, std::string_view dir)
{
    const std::string root = paths::toSlashes(trimBlanks(route));
    if (root.empty())
        return {{}, {}, emptyCollectionRootText()};
    if (root.front() != '/')
        return {{}, {}, relativeCollectionRootText(root)};
    const std::optional<std::string> name = siteDirName(dir);
    if (!name)
        return {{}, {}, invalidSiteFolderText(trimBlanks(dir))};
    return {root, *name, {}};
}

}  // namespace

CollectionFolder collectionFolderOf(std::string_view route, std::string_view dir)
{
    const RootAndName parts = partsOf(route, dir);
    if (!parts.error.empty())
        return refused(parts.error);
    const std::string& root = parts.root;
    const std::optional<std::string> name = parts.name;
    if (name->empty())
        return CollectionFolder{paths::withTrailingSlash(root), {}};
    const auto joined = paths::safeJoin(root, *name);
    if (!joined)
        return refused(invalidSiteFolderText(*name));
    return CollectionFolder{paths::withTrailingSlash(*joined), {}};
}

FolderHandle openCollectionFolder(std::string_view route, std::string_view dir, std::string* why)
{
    const RootAndName parts = partsOf(route, dir);
    if (!parts.error.empty()) {
        if (why)
            *why = parts.error;
        errno = EINVAL;
        return {};
    }
    FolderHandle root = FolderHandle::open(parts.root, why);
    if (!root.isOpen() || parts.name.empty())
        return root;
    return root.sub(parts.name, why);
}

}  // namespace klv
