#include "platform/fs/collectionfolder.h"

#include "platform/fs/paths.h"

namespace klv {

namespace {

std::string trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

CollectionFolder refused(std::string why) { return CollectionFolder{{}, std::move(why)}; }

}  // namespace

CollectionFolder collectionFolderOf(std::string_view route, std::string_view dir)
{
    const std::string root = paths::toSlashes(trimmed(route));
    if (root.empty())
        return refused("Invalid collection folder: the collection root (ROUTE) is empty");
    if (root.front() != '/')
        return refused("Invalid collection folder: " + root + " is not an absolute folder");
    const std::string name = trimmed(dir);
    if (name.empty())
        return CollectionFolder{paths::withTrailingSlash(root), {}};
    const auto joined = paths::safeJoin(root, name);
    if (!joined)
        return refused("Invalid site folder: " + name);
    return CollectionFolder{paths::withTrailingSlash(*joined), {}};
}

}  // namespace klv
