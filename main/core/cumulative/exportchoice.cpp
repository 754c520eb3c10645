/*
 * Reads and writes the export format index and the folder in the ini file's EXPORT section.
 */
#include "main/core/cumulative/exportchoice.h"

#include "platform/ini/inifile.h"

namespace klv::cumulative {

namespace {
constexpr const char* kSection = "EXPORT";
}

ExportChoice readExportChoice(const IniFile& ini)
{
    ExportChoice c;
    // A missing ExpIndex reads as 0.
    c.index = ini.readInteger(kSection, "ExpIndex", 0);
    c.folder = ini.readString(kSection, "ExpPath");
    return c;
}

void writeExportChoice(IniFile& ini, int index, const std::string& chosenFile)
{
    // The folder keeps its trailing slash: "/a/b/list.xml" stores "/a/b/". A name with no '/'
    // stores an empty folder, and only '/' counts as a separator.
    const size_t slash = chosenFile.rfind('/');
    ini.writeInteger(kSection, "ExpIndex", index);
    ini.writeString(kSection, "ExpPath", slash == std::string::npos ? std::string() : chosenFile.substr(0, slash + 1));
}

}  // namespace klv::cumulative
