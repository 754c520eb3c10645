/*
 * Looks up one name in the folder without regard to ASCII case. An existing exact name answers at
 * once. Otherwise the folder is read into lowered_ on the first such miss only, and every later
 * lookup uses that map.
 */
#include "platform/fs/foldernames.h"

#include "platform/fs/paths.h"
#include "platform/text/ascii.h"

#include <dirent.h>
#include <sys/stat.h>

namespace klv::paths {

std::optional<std::string> FolderNames::find(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return std::nullopt;
    struct stat st {};
    if (::lstat(joinPath(folder_, name).c_str(), &st) == 0)
        return std::string(name);
    if (!lowered_) {
        lowered_.emplace();
        if (DIR* dir = ::opendir(folder_.empty() ? "." : folder_.c_str())) {
            while (const dirent* e = ::readdir(dir)) {
                // Names that lower to the same key keep the byte-wise smaller one, so "DATA" stays
                // over "Data" for key "data".
                const auto [it, added] = lowered_->try_emplace(asciiLowered(e->d_name), e->d_name);
                if (!added && std::string_view(e->d_name) < it->second)
                    it->second = e->d_name;
            }
            ::closedir(dir);
        }
    }
    const auto it = lowered_->find(asciiLowered(name));
    if (it == lowered_->end())
        return std::nullopt;
    return it->second;
}

}  // namespace klv::paths
