// A stand-in for the outside feed libraries: its entry appends one call of the test site to the
// work table it is given, with the site id in the account column.

#include "platform/ini/inifile.h"
#include "platform/store/database.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void pump(int32_t siteId, const char* programFolder, const char* workTable)
{
    try {
        const klv::IniFile ini(std::string(programFolder) + "Kalvora.ini");
        klv::Database site(ini.readString("MAIN", "Path2DB") + "site1/");
        site.execute("INSERT INTO " + klv::quoteIdent(workTable)
                         + " (EXT, DDATE, START, DUR, CALLED, CO, ACC, OUT, NOD, DT, IN_) VALUES ('100', '2024-03-05', "
                           "36000, 60, '0662123456', '010000000001', :acc, 'A', '01', 0, 0)",
                     {{"acc", std::to_string(siteId)}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "testfeed: %s\n", e.what());
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void PumpXML(int32_t siteId, const char* programFolder,
                                                               const char* workTable)
{
    pump(siteId, programFolder, workTable);
}
