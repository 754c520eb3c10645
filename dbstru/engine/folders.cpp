#include "dbstru/engine/folders.h"

#include "platform/fs/paths.h"

namespace klv::dbstru {

std::string argText(const char* text) { return text ? std::string(text) : std::string(); }

std::string findSubFolder(std::string_view folder, std::string_view name)
{
    const auto found = paths::findCaseInsensitive(paths::toSlashes(folder), name);
    if (!found || !paths::folderExists(*found))
        return {};
    return paths::withTrailingSlash(*found);
}

TablePath locateTable(std::string_view folder, std::string_view tableFile)
{
    const std::string base = paths::withTrailingSlash(paths::toSlashes(folder.empty() ? "./" : folder));
    TablePath where = resolveTablePath(base, tableFile);  // finds "dat\" as "DAT/"; refuses ".."
    // A sub folder that is a link out of the folder is refused too.
    if (where.folder != base && paths::folderExists(where.folder) && !paths::isInside(base, where.folder))
        throw DbError("Invalid table name: " + std::string(tableFile));
    return where;
}

}  // namespace klv::dbstru
