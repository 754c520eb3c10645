#pragma once
// The names in one folder, looked up without regard to ASCII case as paths::findCaseInsensitive
// looks them up, for a writer that asks about many names of a folder it writes into: the folder is
// read once, at the first lookup that its exact name does not answer, and every lookup after that
// costs the same however many entries the folder holds. The exact name is looked for on the disk
// at every lookup, so whatever was made under it since the folder was read counts.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace klv::paths {

class FolderNames {
public:
    explicit FolderNames(std::string folder) : folder_(std::move(folder)) {}

    // Whether the folder holds an entry of any kind whose name equals name without regard to
    // ASCII case. A folder that cannot be read holds none.
    bool contains(std::string_view name) { return find(name).has_value(); }
    // That entry's name (the exact one when there is one, else the first in byte order).
    std::optional<std::string> find(std::string_view name);

private:
    std::string folder_;
    // The entries' names by their ASCII-lowered names.
    std::optional<std::unordered_map<std::string, std::string>> lowered_;
};

}  // namespace klv::paths
