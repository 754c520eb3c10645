// Stand-ins for the libraries the main window loads by name: the outside call-database import
// (ImportZARK) and the chart plug-in (Stat). Each writes the folder it was given into a file of
// that folder, so that the test sees the call.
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
