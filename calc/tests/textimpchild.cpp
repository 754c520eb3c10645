// A host that imports one site, or prices its work table munka.dbf as a re-pricing, and ends:
// the crash and race tests start it as a real process of its own. Arguments: program folder,
// site id, milliseconds to wait for another importer, and "reprice" for the re-pricing or the
// milliseconds a raw file must stay unchanged to count as left by its writer. It
// prints the number of calls imported, or 1 when the re-pricing succeeded and 0 when not, and
// ends with 1 when its run reported an error (as "klvbatch /closeafter" does), 0 otherwise.

#include "calc/calcit.h"
#include "calc/calcsettings.h"
#include "calc/import/textimp.h"
#include "platform/fs/sitelock.h"
#include "platform/notify/notifier.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool reprice = argc == 5 && std::strcmp(argv[4], "reprice") == 0;
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <program folder> <site id> <lock wait ms> [reprice | quiet ms]\n", argv[0]);
        return 2;
    }
    klv::setUnattended(true);
    if (reprice) {
        // As the desktop program does, the re-pricing holds the site's re-pricing lock throughout.
        const auto lock = klv::SiteLock::acquire(klv::calc::LoadCalcSettings(argv[1], std::atoi(argv[2])).siteFolder,
                                                 klv::SiteLockKind::Repricing);
        if (!lock) {
            std::fprintf(stderr, "the site is being re-priced by another program\n");
            return 3;
        }
        klv::calc::CalcitRequest request;
        request.programFolder = argv[1];
        request.sysId = std::atoi(argv[2]);
        request.lockWait = std::chrono::milliseconds(std::atoi(argv[3]));
        request.workTable = "munka.dbf";
        request.newData = false;
        std::printf("%d\n", klv::calc::Calcit(request) ? 1 : 0);
        return klv::errorsReported() > 0 ? 1 : 0;
    }
    klv::calc::TextImpRequest request;
    request.programFolder = argv[1];
    request.sysId = std::atoi(argv[2]);
    request.lockWait = std::chrono::milliseconds(std::atoi(argv[3]));
    if (argc == 5)
        request.quietTime = std::chrono::milliseconds(std::atoi(argv[4]));
    const int calls = klv::calc::TextImp(request);
    std::printf("%d\n", calls);
    return klv::errorsReported() > 0 ? 1 : 0;
}
