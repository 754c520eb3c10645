// A re-pricing as the desktop program runs it (runRepricing: the site's re-pricing lock, the move
// of the period's calls with their backups, the pricing library's Calcit), as a process of its own
// that the tests stop and kill at chosen moments. It is copied into an installation's program
// folder, where the pricing library finds Kalvora.ini.
//
//   repricingchild <site folder> <site id> <first day> <last day> [stop-after-move]
//
// stop-after-move: it stops itself (SIGSTOP) once the calls are moved; KLV_TEST_STOP_AT=filed
// stops it inside the pricing's filing. Exit code 0 when the calls were priced back, 1 when
// not, 3 when another program re-prices the site.

#include "main/app/dbstrubinding.h"
#include "main/app/pricingbinding.h"
#include "main/core/tables/tablechecks.h"
#include "platform/notify/notifier.h"
#include "repricing/repricing.h"
#include "repricing/repricingrun.h"
#include "testsupport/rights.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s <site folder> <site id> <first day> <last day> [stop-after-move]\n", argv[0]);
        return 2;
    }
    klv::setUnattended(true);
    const std::string site = argv[1];
    const int sysId = std::atoi(argv[2]);
    const auto first = klv::Date::fromIso(argv[3]);
    const auto last = klv::Date::fromIso(argv[4]);
    const bool stopAfterMove = argc == 6 && std::strcmp(argv[5], "stop-after-move") == 0;
    if (!first || !last)
        return 2;

    klv::DbstruTableChecks checks;
    klv::CalcPricing pricing;
    const klv::RepricingRun run = klv::runRepricing(
        site,
        [&] {
            klv::RepriceMove move(klvtest::granted<klv::rights::Recalc>(), site, klv::workTableRecreator(checks));
            const auto moved = move.run({*first, 0, *last, 23 * 3600 + 59 * 60}, "");
            if (moved.outcome != klv::RepriceResult::Outcome::Moved)
                return false;
            if (stopAfterMove)
                std::raise(SIGSTOP);
            return true;
        },
        [&] { return pricing.Calcit(false, true, false, nullptr, sysId, "munka.dbf"); });
    if (!run.started)
        return 3;
    return run.priced ? 0 : 1;
}
