// A tiny plug-in for the loader's test: built into the program folder like the real ones.

#include "platform/fs/paths.h"

#include <string>

extern "C" int klvtest_add(int a, int b) { return a + b; }

// The program folder as code inside a loaded library sees it.
extern "C" const char* klvtest_program_folder()
{
    static std::string folder;
    folder = klv::paths::programFolder();
    return folder.c_str();
}
