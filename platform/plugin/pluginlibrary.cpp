/*
 * Loads a shared library by bare name or absolute path with dlopen and looks up its entries with
 * dlsym, keeping the last failure in error_. pathFor maps the name: "Foo.dll" becomes "libFoo.so",
 * "foo" becomes "libfoo.so", and "libfoo.so" or "libfoo.so.1" are kept, then found
 * case-insensitively in the program folder. The library is unloaded only under Unload::OnDestroy.
 */
#include "platform/plugin/pluginlibrary.h"

#include "platform/fs/paths.h"
#include "platform/text/ascii.h"

#include <dlfcn.h>
#include <utility>

namespace klv {

std::string PluginLibrary::pathFor(std::string_view name)
{
    // An absolute path is used as given, without changing its name or folder.
    if (!name.empty() && name.front() == '/')
        return std::string(name);
    std::string file(name);
    // The four characters of ".dll" are dropped before "lib" and ".so" are added.
    if (endsWithNoCase(file, ".dll"))
        file = "lib" + file.substr(0, file.size() - 4) + ".so";
    else if (!endsWithNoCase(file, ".so") && file.find(".so.") == std::string::npos)
        file = "lib" + file + ".so";
    std::string folder = paths::programFolder();
    if (auto found = paths::findCaseInsensitive(folder, file))
        return *found;
    return paths::joinPath(folder, file);
}

PluginLibrary::PluginLibrary(std::string_view name, Unload unload) : unload_(unload)
{
    std::string_view base = name;
    // A relative name with a folder in it is refused, so only the program folder or an absolute
    // path is ever searched.
    if (base.empty() || (base.front() != '/' && base.find('/') != std::string_view::npos)) {
        error_ = "Not a library name: \"" + std::string(name) + "\"";
        return;
    }
    path_ = pathFor(name);
    if (!paths::fileExists(path_)) {
        error_ = "Library not found: " + path_;
        return;
    }
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here instead of at the
    // first call; RTLD_LOCAL keeps its symbols from later libraries.
    handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = why ? why : ("Cannot load " + path_);
    }
}

PluginLibrary::~PluginLibrary() { close(); }

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      unload_(other.unload_),
      path_(std::move(other.path_)),
      error_(std::move(other.error_))
{
}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        unload_ = other.unload_;
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

void PluginLibrary::close()
{
    // With any other Unload value the handle is only dropped and the library stays loaded.
    if (handle_ && unload_ == Unload::OnDestroy)
        ::dlclose(handle_);
    handle_ = nullptr;
}

void* PluginLibrary::rawSymbol(const char* name) const
{
    if (!handle_) {
        if (error_.empty())
            error_ = "Library not loaded";
        return nullptr;
    }
    ::dlerror();
    // The dlerror call before this clears a stale message, so the one read below belongs to this
    // lookup.
    void* address = ::dlsym(handle_, name);
    if (!address) {
        const char* why = ::dlerror();
        error_ = why ? why : ("No entry " + std::string(name) + " in " + path_);
        return nullptr;
    }
    // A found entry clears the error of an earlier lookup.
    error_.clear();
    return address;
}

}  // namespace klv
