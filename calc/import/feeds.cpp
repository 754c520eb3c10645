#include "calc/import/feeds.h"

#include "platform/fs/paths.h"
#include "platform/plugin/pluginlibrary.h"

#include <map>
#include <mutex>

namespace klv::calc {

namespace {

// Loaded feeds stay loaded for the rest of the program; a missing one is looked for again next
// time, so that installing it needs no restart.
PluginLibrary* loadedFeed(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, PluginLibrary> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(path); it != loaded.end())
        return &it->second;
    PluginLibrary lib(path, PluginLibrary::Unload::Never);
    if (!lib.isLoaded())
        return nullptr;
    return &loaded.emplace(path, std::move(lib)).first->second;
}

}  // namespace

bool RunFeed(const std::string& programFolder, const std::string& library, const char* entry, int32_t siteId,
             const std::string& workTable)
{
    const std::string file = "lib" + library + ".so";
    const auto found = paths::findCaseInsensitive(programFolder, file);
    PluginLibrary* lib = loadedFeed(found ? *found : paths::joinPath(programFolder, file));
    if (!lib)
        return false;
    const auto fn = lib->symbol<FeedEntry>(entry);
    if (!fn)
        return false;
    const std::string folder = paths::withTrailingSlash(programFolder);
    fn(siteId, folder.c_str(), workTable.c_str());
    return true;
}

}  // namespace klv::calc
