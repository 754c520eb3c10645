#include "platform/fs/collectionfolder.h"

#include "platform/fs/fswords.h"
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
        return refused(emptyCollectionRootText());
    if (root.front() != '/')
        return refused(relativeCollectionRootText(root));
    const std::optional<std::string> name = siteDirName(dir);
    if (!name)
        return refused(invalidSiteFolderText(trimBlanks(dir)));
    if (name->empty())
        return CollectionFolder{paths::withTrailingSlash(root), {}};
    const auto joined = paths::safeJoin(root, *name);
    if (!joined)
        return refused(invalidSiteFolderText(*name));
    return CollectionFolder{paths::withTrailingSlash(*joined), {}};
}

}  // namespace klv
