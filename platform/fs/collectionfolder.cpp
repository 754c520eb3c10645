/*
 * Resolves a collection's folder from its root path and a site folder name: partsOf checks both,
 * collectionFolderOf joins them into a path ending in "/", and openCollectionFolder opens the same
 * folder as a FolderHandle, through the data folder when the root lies inside it.
 */
#include "platform/fs/collectionfolder.h"

#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/text/trim.h"

#include <algorithm>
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
    // An empty site name means the collection lives in the root itself.
    if (name->empty())
        return CollectionFolder{paths::withTrailingSlash(root), {}};
    const auto joined = paths::safeJoin(root, *name);
    // safeJoin yields none for a name it won't join under root; that is refused as an invalid site
    // folder.
    if (!joined)
        return refused(invalidSiteFolderText(*name));
    return CollectionFolder{paths::withTrailingSlash(*joined), {}};
}

namespace {

// A folder path written one way: "\\" as "/", no empty or "." steps, one "/" at its end.
std::string normalFolder(std::string_view path)
{
    const std::string slashes = paths::toSlashes(path);
    std::string out = slashes.starts_with('/') ? "/" : "";
    size_t at = 0;
    // Example: "\\a\\.\\b//" gives "/a/b/"; going up to size lets the step after the last "/" be
    // read.
    while (at <= slashes.size()) {
        const size_t next = std::min(slashes.find('/', at), slashes.size());
        const std::string_view step = std::string_view(slashes).substr(at, next - at);
        if (!step.empty() && step != ".")
            out += std::string(step) + "/";
        at = next + 1;
    }
    return out;
}

}  // namespace

FolderHandle openCollectionFolder(std::string_view route, std::string_view dir, std::string_view dataFolder,
                                  std::string* why)
{
    const RootAndName parts = partsOf(route, dir);
    if (!parts.error.empty()) {
        if (why)
            *why = parts.error;
        // Callers learn of a bad route or name from errno as EINVAL, and from why when given.
        errno = EINVAL;
        return {};
    }
    const std::string root = normalFolder(parts.root), data = normalFolder(trimBlanks(dataFolder));
    FolderHandle folder;
    // Both paths end in "/", so "/data/" matches "/data/x/" but not "/database/"; a size over 1
    // leaves out an empty or "/" data folder.
    if (data.size() > 1 && root.starts_with(data)) {
        const FolderHandle kept = FolderHandle::open(data, why);
        if (!kept.isOpen())
            return {};
        folder = kept.sub(root.substr(data.size()), why);
    } else {
        folder = FolderHandle::open(root, why);
    }
    if (!folder.isOpen() || parts.name.empty())
        return folder;
    return folder.sub(parts.name, why);
}

}  // namespace klv
