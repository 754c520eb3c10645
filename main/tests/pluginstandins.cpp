// Stand-ins for the libraries the desktop program loads by name: the outside call-database
// import (ImportZARK), the chart plug-in (Stat) and the online invoicing hand-over (ExpSzla).
// Each writes what it was given into a file of the folder it was given, so that the test sees
// the call.
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void note(const char* folder, const char* what)
{
    const std::string path = std::string(folder ? folder : "") + "standin-calls.txt";
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s %s\n", what, folder ? folder : "");
        std::fclose(f);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool ImportZARK(const char* folder)
{
    note(folder, "ImportZARK");
    return true;
}

extern "C" __attribute__((visibility("default"))) void Stat(const char* folder) { note(folder, "Stat"); }

extern "C" __attribute__((visibility("default"))) void ExpSzla(const char* folder, const char* node, uint8_t kind,
                                                               int32_t sysId, double from, double to)
{
    const std::string path = std::string(folder ? folder : "") + "standin-calls.txt";
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "ExpSzla %s %d %d %.5f %.5f\n", node ? node : "", kind, sysId, from, to);
        std::fclose(f);
    }
}
