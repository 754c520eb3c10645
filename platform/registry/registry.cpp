/*
 * Keeps registry keys and values in one INI file under the user's config folder. Each root and key
 * is one section, named like "HKEY_CURRENT_USER\Software\X"; each value is an entry in that
 * section, with the unnamed default value spelled "@". Keys are normalized before use, so leading,
 * doubled and trailing backslashes all name the same section, and section names are compared
 * without regard to case. Values under the Run key are not kept in the file: each one is an
 * autostart entry named after the value, with the value's data as its command. Every read opens
 * the file anew, and writes open it for writers.
 */
#include "platform/registry/registry.h"

#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/registry/autostart.h"
#include "platform/text/ascii.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace klv::registry {

namespace {

// The Run key is matched under either root.
constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The override set by setConfigFolder; the mutex guards only this, not the file.
std::mutex configMutex;
std::optional<std::string> configOverride;

std::string_view rootName(Root root) { return root == Root::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

// "\Software\\Kalvora\" -> "Software\Kalvora"
std::string normalizedKey(std::string_view key)
{
    std::string out;
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    // The loop keeps one backslash after a name, so trailing ones are removed afterwards.
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

std::string sectionOf(Root root, std::string_view key)
{
    std::string normal = normalizedKey(key);
    std::string section(rootName(root));
    // An empty key names the root's own section, for example "HKEY_LOCAL_MACHINE".
    if (!normal.empty())
        section += "\\" + normal;
    return section;
}

// The default value of a key has no name; the file spells it "@" as exported registry files do.
std::string valueKey(std::string_view name) { return name.empty() ? std::string("@") : std::string(name); }

bool isRunKey(std::string_view key) { return equalsNoCase(normalizedKey(key), kRunKey); }

std::string autostartFolder() { return configFolder() + "autostart/"; }

IniFile openForWrite()
{
    std::string folder = configFolder() + "kalvora";
    // The folder is created before the file is opened; a failure throws FileError.
    if (FsResult made = paths::ensureFolder(folder); !made)
        throw FileError(made.error);
    return IniFile(registryFilePath(), MadeFor::Writers);
}

}  // namespace

std::string configFolder()
{
    {
        // The lock is held only while the override is read; the environment look-ups that follow
        // run without it.
        std::lock_guard lock(configMutex);
        if (configOverride)
            return *configOverride;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts. Otherwise HOME is used, then the user's password
    // entry, then "/tmp", and the result always ends in a slash so callers can append to it
    // directly.
    if (xdg && xdg[0] == '/')
        return paths::withTrailingSlash(xdg);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return paths::joinPath(home, ".config/");
}

void setConfigFolder(std::optional<std::string> folder)
{
    std::lock_guard lock(configMutex);
    if (folder)
        configOverride = paths::withTrailingSlash(*folder);
    else
        configOverride.reset();
}

std::string registryFilePath() { return configFolder() + "kalvora/registry.ini"; }

bool keyExists(Root root, std::string_view key)
{
    // The Run key always exists, whether or not any autostart entry does.
    if (isRunKey(key))
        return true;
    std::string section = sectionOf(root, key);
    std::string prefix = section + "\\";
    // A key exists when its own section or any section below it does, so a key that holds only
    // subkeys is found too.
    for (const std::string& name : IniFile(registryFilePath()).sections())
        if (equalsNoCase(name, section) || startsWithNoCase(name, prefix))
            return true;
    return false;
}

bool valueExists(Root root, std::string_view key, std::string_view name)
{
    if (isRunKey(key))
        return autostart::exists(autostartFolder(), name);
    return IniFile(registryFilePath()).valueExists(sectionOf(root, key), valueKey(name));
}

std::string readString(Root root, std::string_view key, std::string_view name, std::string_view def)
{
    if (isRunKey(key))
        return autostart::readCommand(autostartFolder(), name).value_or(std::string(def));
    return IniFile(registryFilePath()).readString(sectionOf(root, key), valueKey(name), def);
}

int readInteger(Root root, std::string_view key, std::string_view name, int def)
{
    // Autostart entries hold no integers, so the default is returned.
    if (isRunKey(key))
        return def;
    return IniFile(registryFilePath()).readInteger(sectionOf(root, key), valueKey(name), def);
}

void writeString(Root root, std::string_view key, std::string_view name, std::string_view value)
{
    if (isRunKey(key)) {
        autostart::write(autostartFolder(), name, value);
        return;
    }
    openForWrite().writeString(sectionOf(root, key), valueKey(name), value);
}

void writeInteger(Root root, std::string_view key, std::string_view name, int value)
{
    // Integers are stored as their decimal text.
    writeString(root, key, name, std::to_string(value));
}

bool deleteValue(Root root, std::string_view key, std::string_view name)
{
    if (isRunKey(key))
        return autostart::remove(autostartFolder(), name);
    IniFile file(registryFilePath(), MadeFor::Writers);
    std::string section = sectionOf(root, key);
    // A missing value leaves the file as it is and returns false.
    if (!file.valueExists(section, valueKey(name)))
        return false;
    file.deleteKey(section, valueKey(name));
    return true;
}

std::vector<std::string> subKeys(Root root, std::string_view key)
{
    // Only the first part after the prefix is a child, so sections "K\A\B" and "K\A" both give
    // "A", once; the check without regard to case keeps the first spelling seen.
    std::string prefix = sectionOf(root, key) + "\\";
    std::vector<std::string> out;
    for (const std::string& section : IniFile(registryFilePath()).sections()) {
        if (!startsWithNoCase(section, prefix))
            continue;
        std::string rest = section.substr(prefix.size());
        std::string child = rest.substr(0, rest.find('\\'));
        if (child.empty())
            continue;
        bool seen = false;
        for (const std::string& known : out)
            seen = seen || equalsNoCase(known, child);
        if (!seen)
            out.push_back(child);
    }
    return out;
}

bool deleteKey(Root root, std::string_view key)
{
    std::string section = sectionOf(root, key);
    std::string prefix = section + "\\";
    IniFile file(registryFilePath(), MadeFor::Writers);
    bool existed = false;
    // Every section at or under the key is erased, so its subkeys go with it. Autostart entries
    // are not touched here.
    for (const std::string& name : file.sections()) {
        if (equalsNoCase(name, section) || startsWithNoCase(name, prefix)) {
            file.eraseSection(name);
            existed = true;
        }
    }
    return existed;
}

}  // namespace klv::registry
