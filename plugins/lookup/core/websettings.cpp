/*
 * Finds and reads WEB.INI into WebSettings, and narrows the file's rights when it holds a
 * password. settingsPath picks the file in any letter case, readWebSettings fills each field from
 * its key or keeps the default, and keepPasswordsPrivate uses the settings it was given to decide
 * whether the file needs narrowing at all.
 */
#include "plugins/lookup/core/websettings.h"

#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/text/ascii.h"
#include "platform/text/codepage.h"

#include <filesystem>

namespace klv::lookup {

// Any method other than GET, compared without case, counts as a post, so "post" and "HEAD" both
// post.
bool WebSettings::post() const { return !equalsNoCase(method, "GET"); }

std::string settingsPath(const std::string& folder)
{
    // When no name matches, the lowercase "web.ini" path is returned, and that is the path a
    // missing-file message shows.
    return paths::findCaseInsensitive(folder, kSettingsFile).value_or(paths::joinPath(folder, "web.ini"));
}

WebSettings readWebSettings(const std::string& path)
{
    const IniFile ini(path);
    // An older file is Windows-1250; the markers must match the page's decoded text.
    const auto text = [&ini](const char* section, const char* key, const std::string& def) {
        return toUtf8Text(ini.readString(section, key, def));
    };
    WebSettings s;
    s.proxy = text("Global", "Proxy", "");
    s.proxyPort = ini.readInteger("Global", "ProxyPort", 80);
    s.proxyUser = text("Global", "ProxyUsername", "");
    s.proxyPassword = text("Global", "ProxyPassword", "");
    s.socksAuth = ini.readInteger("Global", "SocksAuth", 0) != 0;
    if (s.socksAuth) {
        s.socksLevel = text("Global", "SocksLevel", "5");
        s.socksPassword = text("Global", "SocksPassword", "");
        s.socksPort = ini.readInteger("Global", "SocksPort", 0);
        s.socksServer = text("Global", "SocksServer", "");
        s.socksUser = text("Global", "SocksUsercode", "");
    }
    s.method = text("Matav", "Method", "GET");
    // A missing key keeps the struct's own initial marker or URL, because that value is passed as
    // the default.
    s.startMarker = text("Matav", "KerNagy", s.startMarker);
    s.nameMarker = text("Matav", "KerKis", s.nameMarker);
    s.endMarker = text("Matav", "KerVeg", s.endMarker);
    s.url = text("Matav", "URL", s.url);
    s.areaParam = text("Matav", "PrmKorz", "");
    s.numberParam = text("Matav", "PrmSzam", "");
    s.rest = text("Matav", "URL_rest", "");
    s.timeoutSeconds = ini.readInteger("Matav", "TimeOut", kDefaultTimeoutSeconds);
    // For example, TimeOut=0 or TimeOut=-5 both become 30 seconds.
    if (s.timeoutSeconds < 1)
        s.timeoutSeconds = kDefaultTimeoutSeconds;
    return s;
}

bool keepPasswordsPrivate(const std::string& path, const WebSettings& settings)
{
    // With no password there is nothing to protect: the rights stay untouched and the call reports
    // success.
    if (settings.proxyPassword.empty() && settings.socksPassword.empty())
        return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::perms shared = fs::perms::group_all | fs::perms::others_all;
    const fs::perms now = fs::status(path, ec).permissions();
    if (ec)
        return false;
    // Already private: nothing is changed.
    if ((now & shared) == fs::perms::none)
        return true;
    // Only group and other bits are removed and the owner's bits stay, so 0644 becomes 0600.
    fs::permissions(path, shared, fs::perm_options::remove, ec);
    return !ec;
}

}  // namespace klv::lookup
