#pragma once
// The server's options file klvnet.ini beside the program: section [Config] with the listener's
// address and port, the folders and the session time-out.

#include <string>
#include <string_view>

namespace klv {
class IniFile;
}

namespace klv::web {

struct WebSettings {
    std::string ServIP = "0.0.0.0";
    std::string DocDir;  // document root, ending in "/"; its "tmp" folder holds session outputs
    std::string DefaultDocLogin = "login.html";
    std::string TemplateDir;  // page templates, ending in "/"
    std::string Port = "80";
    std::string DataPath;  // the shared data folder, ending in "/"
    int TimeOut = 5;       // minutes, 1..59
    bool DisplayHeader = false;
    bool LogToFile = false;
};

// The options file and the log file of the program in programFolder.
std::string optionsFilePath(std::string_view programFolder);
std::string logFilePath(std::string_view programFolder);

// The folder beside which the server's folders lie by default: the program folder with a
// trailing "bin" folder cut off, ending in "/".
std::string webBaseFolder(std::string_view programFolder);

// A folder setting as it is kept: trimmed, with "/" at its end.
std::string folderSetting(std::string_view text);
// A time-out in whole minutes within 1..59, the range the settings dialog offers.
int clampTimeOut(int minutes);

// True when one folder lies in the other (or they are one), links resolved.
bool foldersOverlap(const std::string& a, const std::string& b);

// Reads [Config] with the defaults that lie beside baseFolder.
WebSettings readWebSettings(const IniFile& ini, std::string_view baseFolder);
void writeWebSettings(IniFile& ini, const WebSettings& settings);

}  // namespace klv::web
