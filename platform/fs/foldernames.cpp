#include "platform/fs/foldernames.h"

#include "platform/fs/paths.h"
#include "platform/text/ascii.h"

#include <dirent.h>
#include <sys/stat.h>

namespace klv::paths {

bool FolderNames::contains(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return false;
    struct stat st {};
    if (::lstat(joinPath(folder_, name).c_str(), &st) == 0)
        return true;
    if (!lowered_) {
        lowered_.emplace();
        if (DIR* dir = ::opendir(folder_.empty() ? "." : folder_.c_str())) {
            while (const dirent* e = ::readdir(dir))
                lowered_->insert(asciiLowered(e->d_name));
            ::closedir(dir);
        }
    }
    return lowered_->contains(asciiLowered(name));
}

}  // namespace klv::paths
