/*
 * Turns a site's Dir value into a folder under the shared data folder, either as a path string
 * (siteFolderFor) or as an opened FolderHandle (openSiteFolder). Both first pass the value through
 * siteDirName, which trims it and refuses anything but one plain folder name. Both then prefer an
 * existing entry of any case over the name as typed.
 */
#include "platform/fs/sitefolders.h"

#include "common/pathtext.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"

#include <cerrno>

namespace klv {

namespace {

std::string_view trimmedDir(std::string_view dir)
{
    while (!dir.empty() && (dir.back() == ' ' || dir.back() == '/' || dir.back() == '\\'))
        dir.remove_suffix(1);
    while (!dir.empty() && dir.front() == ' ')
        dir.remove_prefix(1);
    return dir;
}

}  // namespace

std::string sharedDataFolderOf(const std::string& programFolder)
{
    const std::string folder = paths::withTrailingSlash(programFolder);
    const auto ini = paths::findCaseInsensitive(folder, "Kalvora.ini");
    // Without a setting, the path is the result of CutAtBinFolder on the program folder, followed
    // by "_data/".
    std::string path = CutAtBinFolder(folder);
    AddTrailingBackslash(path);
    path += "_data/";
    if (ini) {
        const std::string set = IniFile(*ini).readString("MAIN", "Path2db");
        // A Path2db of only blanks counts as unset and keeps the default.
        if (set.find_first_not_of(' ') != std::string::npos)
            path = set;
    }
    // A set value may use "\" and may lack its final slash; both are normalised here.
    return paths::withTrailingSlash(paths::toSlashes(path));
}

std::optional<std::string> siteDirName(std::string_view dir)
{
    const std::string_view name = trimmedDir(dir);
    // An empty name passes through, because it means the shared folder itself.
    if (!name.empty() && !isPlainFolderName(name))
        return std::nullopt;
    return std::string(name);
}

std::optional<std::string> siteFolderFor(const std::string& sharedDataPath, std::string_view dir)
{
    const std::string shared = paths::withTrailingSlash(sharedDataPath);
    const std::optional<std::string> plain = siteDirName(dir);
    if (!plain)
        return std::nullopt;
    const std::string& name = *plain;
    if (name.empty())
        return shared;
    if (auto existing = paths::resolveCaseInsensitive(shared, name)) {
        // An entry found by the case-insensitive lookup may be a link leading out, so it is
        // refused rather than replaced by the typed name.
        if (paths::isInside(shared, *existing))
            return paths::withTrailingSlash(*existing);
        return std::nullopt;
    }
    // For a folder that does not exist yet, safeJoin applies the same refusals to the name as
    // typed.
    auto joined = paths::safeJoin(shared, name);
    if (!joined)
        return std::nullopt;
    return paths::withTrailingSlash(*joined);
}

FolderHandle openSiteFolder(const std::string& sharedDataPath, std::string_view dir, std::string* why)
{
    const std::optional<std::string> plain = siteDirName(dir);
    if (!plain) {
        if (why)
            *why = invalidSiteFolderText(trimmedDir(dir));
        // errno is set so that a caller reading it sees EINVAL, as after a failed open.
        errno = EINVAL;
        return {};
    }
    FolderHandle shared = FolderHandle::open(sharedDataPath, why);
    if (!shared.isOpen() || plain->empty())
        return shared;
    // find gives the existing entry's spelling when there is one; otherwise the typed name is
    // tried as it is.
    return shared.sub(shared.find(*plain).value_or(*plain), why);
}

bool isPlainFolderName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    return true;
}

bool siteFolderExists(const std::string& sharedDataPath, std::string_view name)
{
    // Any entry of that name counts, a file as much as a folder.
    return paths::findCaseInsensitive(sharedDataPath, name).has_value();
}

}  // namespace klv
