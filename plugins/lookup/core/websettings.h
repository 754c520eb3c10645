#pragma once
// WEB.INI, the look-up's settings file beside the host program: the directory's address and
// parameter names, the markers around a subscriber's name on its answer page, and the proxy.

#include <string>

namespace klv::lookup {

inline constexpr const char* kSettingsFile = "WEB.INI";

inline constexpr int kDefaultTimeoutSeconds = 30;

struct WebSettings {
    // [Global]
    std::string proxy;
    int proxyPort = 80;
    std::string proxyUser;
    std::string proxyPassword;  // never logged or shown
    bool socksAuth = false;
    std::string socksLevel = "5";
    std::string socksPassword;
    int socksPort = 0;
    std::string socksServer;
    std::string socksUser;
    // [Matav]
    std::string method = "GET";
    std::string startMarker = "Összesen";  // KerNagy
    std::string nameMarker = "<B>";        // KerKis
    std::string endMarker = "</B>";        // KerVeg
    std::string url = "http://localhost/";
    std::string areaParam;    // PrmKorz
    std::string numberParam;  // PrmSzam
    std::string rest;         // URL_rest
    // The seconds a request may take, its frame pages each their own; a directory that does not
    // answer by then ends the look-up with a message (TimeOut; a value below 1 is the default).
    int timeoutSeconds = kDefaultTimeoutSeconds;

    bool post() const;
};

// The settings file of a folder (its name matched in any case); the expected path when missing.
std::string settingsPath(const std::string& folder);
// Reads the file; a missing key takes its default. The SOCKS keys are read only with SocksAuth
// switched on.
WebSettings readWebSettings(const std::string& path);
// A settings file that holds a password is kept readable by its owner only: its group and
// others lose their rights. Returns false when the rights could not be changed.
bool keepPasswordsPrivate(const std::string& path, const WebSettings& settings);

}  // namespace klv::lookup
