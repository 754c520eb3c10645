// Two writers of one saved-list name started together, each a process of its own: A saves 20,000
// rows, B 200, in every pairing of a save that must not replace (No, the desktop's) and one that
// replaces (Yes, a batch job's), with one name and with the name in two cases (B's in capitals).
// Prints, for each, how many rounds broke what a list's writers promise (listracing.h).
// KLV_RACE_ROUNDS sets the rounds of each (40 unless set).

#include "main/tests/listracing.h"
#include "testsupport/tempfolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using klv::lists::ListReplace;

struct Tally {
    int rounds = 0, unitsLost = 0, mixed = 0, toldOkGone = 0, casePair = 0, notWhole = 0, nothingThere = 0,
        leftovers = 0, aSaved = 0, bSaved = 0, failed = 0;
};

const char* word(ListReplace r) { return r == ListReplace::Yes ? "Yes" : "No"; }

}  // namespace

int main()
{
    const char* env = std::getenv("KLV_RACE_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 40;
    klv::testing::TempFolder temp;
    const std::string site = temp.sub("SITE");
    const std::string lst = temp.sub("SITE/LST");
    const std::string scratch = temp.sub("scratch");
    std::printf("A saves 20,000 rows, B 200, started together; %d rounds each\n\n", rounds);
    std::printf("%-8s %-7s %10s %6s %12s %9s %9s %8s %9s %8s %8s %6s\n", "A:B", "names", "unitsLost", "mixed",
                "toldOk-gone", "casePair", "notWhole", "nothing", "leftover", "A saved", "B saved", "failed");
    for (const bool twoCases : {false, true}) {
        for (const auto& [ra, rb] : {std::pair{ListReplace::No, ListReplace::Yes},
                                     {ListReplace::No, ListReplace::No},
                                     {ListReplace::Yes, ListReplace::Yes},
                                     {ListReplace::Yes, ListReplace::No}}) {
            const listrace::Writer a{"A", "Lista", ra, 20'000};
            const listrace::Writer b{"B", twoCases ? "LISTA" : "Lista", rb, 200};
            Tally t;
            for (int r = 0; r < rounds; ++r) {
                listrace::clearFolder(lst);
                const auto told = listrace::race(scratch, lst, a, b);
                const listrace::Findings f = listrace::examine(site, lst, a, b, told);
                ++t.rounds;
                t.unitsLost += f.unitsLost;
                t.mixed += f.mixed;
                t.toldOkGone += f.toldOkGone;
                t.casePair += f.casePair;
                t.notWhole += f.notWhole;
                t.nothingThere += f.nothingThere;
                t.leftovers += !f.leftovers.empty();
                t.aSaved += told.first.told == listrace::Told::Saved;
                t.bSaved += told.second.told == listrace::Told::Saved;
                for (const listrace::Outcome* o : {&told.first, &told.second})
                    if (o->told == listrace::Told::Failed || o->told == listrace::Told::Died) {
                        ++t.failed;
                        if (t.failed <= 3)
                            std::fprintf(stderr, "failed: %s\n", o->error.c_str());
                    }
            }
            const std::string pairing = std::string(word(ra)) + ":" + word(rb);
            std::printf("%-8s %-7s %6d/%-3d %6d %12d %9d %9d %8d %9d %8d %8d %6d\n", pairing.c_str(),
                        twoCases ? "2 cases" : "1 case", t.unitsLost, t.rounds, t.mixed, t.toldOkGone, t.casePair,
                        t.notWhole, t.nothingThere, t.leftovers, t.aSaved, t.bSaved, t.failed);
            std::fflush(stdout);
        }
    }
    return 0;
}
