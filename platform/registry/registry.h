#pragma once
// The old platform's registry, kept in a small file of the user's configuration folder:
// <config>/kalvora/registry.ini, one section per key ("[HKEY_CURRENT_USER\Software\...]"),
// one line per value. Key and value names match without regard to ASCII case, as they did.
// Values are text; blanks around a value are not kept.
//
// The autostart key "Software\Microsoft\Windows\CurrentVersion\Run" (under either root) is the
// desktop's autostart folder: value NAME = COMMAND is the entry <config>/autostart/NAME.desktop
// starting COMMAND (a program path, passed as one argument). That key always exists, as it
// did on the old platform.
//
// Every call reads the file afresh; a failed write throws FileError, a name that cannot be
// stored throws std::invalid_argument.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv::registry {

enum class Root { CurrentUser, LocalMachine };

// $XDG_CONFIG_HOME, else ~/.config, ending in "/". Tests set their own (nullopt: the real one).
std::string configFolder();
void setConfigFolder(std::optional<std::string> folder);
// The file that holds the keys.
std::string registryFilePath();

// key: a path below the root such as "Software\Kalvora"; leading and trailing "\" are ignored.
// name: a value name; the empty name is the key's default value.
bool keyExists(Root root, std::string_view key);
bool valueExists(Root root, std::string_view key, std::string_view name);
std::string readString(Root root, std::string_view key, std::string_view name, std::string_view def = {});
int readInteger(Root root, std::string_view key, std::string_view name, int def = 0);
void writeString(Root root, std::string_view key, std::string_view name, std::string_view value);
void writeInteger(Root root, std::string_view key, std::string_view name, int value);
// True when the value existed.
bool deleteValue(Root root, std::string_view key, std::string_view name);

// Names of the direct subkeys of key, each once, in file order.
std::vector<std::string> subKeys(Root root, std::string_view key);
// Removes the key with all its values and subkeys; true when it existed. The autostart
// entries are not touched by this (they are removed one by one with deleteValue).
bool deleteKey(Root root, std::string_view key);

}  // namespace klv::registry
