#pragma once
// A shared library loaded by name from the program folder, by absolute path and never through
// the library search path, so that no library of the same name elsewhere can stand in for it.
// A missing library or entry is an answer for the caller (who does what the system does in
// that case), never a crash.

#include <string>
#include <string_view>

namespace klv {

class PluginLibrary {
public:
    enum class Unload {
        OnDestroy,  // closed when this object goes
        Never,      // stays loaded until the program ends (its code may still be running)
    };

    // name: a base name ("klvchart" gives <program folder>/libklvchart.so), a file name
    // ("libklvchart.so"; an old "klvchart.dll" is taken as "libklvchart.so") or an absolute
    // path. The file name is matched without regard to ASCII case in the program folder.
    explicit PluginLibrary(std::string_view name, Unload unload = Unload::OnDestroy);
    ~PluginLibrary();
    PluginLibrary(PluginLibrary&& other) noexcept;
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The full path of the file: <program folder>/lib<name>.so for a base name.
    static std::string pathFor(std::string_view name);

    bool isLoaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }
    // Why loading, or the last symbol look-up, failed; empty otherwise.
    const std::string& errorText() const { return error_; }

    // The exported entry, or nullptr when the library is not loaded or has no such entry.
    void* rawSymbol(const char* name) const;
    template <class F>
    F symbol(const char* name) const
    {
        return reinterpret_cast<F>(rawSymbol(name));
    }

private:
    void close();

    void* handle_ = nullptr;
    Unload unload_;
    std::string path_;
    mutable std::string error_;
};

}  // namespace klv
