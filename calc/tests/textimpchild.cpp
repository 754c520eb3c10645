// A host that imports one site and ends: the crash and race tests start it as a real process of
// its own. Arguments: program folder, site id, milliseconds to wait for another importer. It
// prints the number of calls imported.

#include "calc/import/textimp.h"
#include "platform/notify/notifier.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <program folder> <site id> <lock wait ms>\n", argv[0]);
        return 2;
    }
    klv::setUnattended(true);
    klv::calc::TextImpRequest request;
    request.programFolder = argv[1];
    request.sysId = std::atoi(argv[2]);
    request.lockWait = std::chrono::milliseconds(std::atoi(argv[3]));
    const int calls = klv::calc::TextImp(request);
    std::printf("%d\n", calls);
    return 0;
}
