// Two writers of one saved-list name, each a process of its own, started together, in every
// pairing of a save that must not replace (the desktop's) and one that replaces (a batch job's),
// with one name and with the name in two cases: after every round the folder holds one whole list
// of the name with its own units file, each writer was told what became of its list, and nothing
// of theirs is left over (listracing.h). KLV_RACE_ROUNDS sets the rounds of each (3 unless set);
// the benchmark of the same name counts many.
#include "main/tests/listracing.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using klv::lists::ListReplace;

const char* word(ListReplace r) { return r == ListReplace::Yes ? "Yes" : "No"; }

std::string told(listrace::Told t)
{
    switch (t) {
    case listrace::Told::Saved:
        return "saved";
    case listrace::Told::Exists:
        return "exists";
    case listrace::Told::Failed:
        return "failed";
    case listrace::Told::Died:
        return "died";
    }
    return "?";
}

TEST(SavedListRace, TwoWritersOfOneNameLeaveOneWholeListAndTellTheTruth)
{
    const char* env = std::getenv("KLV_RACE_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 3;
    klv::testing::TempFolder temp;
    const std::string site = temp.sub("SITE");
    const std::string lst = temp.sub("SITE/LST");
    const std::string scratch = temp.sub("scratch");
    for (const bool twoCases : {false, true}) {
        for (const auto& [ra, rb] : {std::pair{ListReplace::No, ListReplace::Yes},
                                     {ListReplace::No, ListReplace::No},
                                     {ListReplace::Yes, ListReplace::Yes},
                                     {ListReplace::Yes, ListReplace::No}}) {
            const listrace::Writer a{"A", "Lista", ra, 2'000};
            const listrace::Writer b{"B", twoCases ? "LISTA" : "Lista", rb, 20};
            for (int r = 0; r < rounds; ++r) {
                SCOPED_TRACE(std::string(word(ra)) + ":" + word(rb) + (twoCases ? ", two cases" : ", one case")
                             + ", round " + std::to_string(r));
                listrace::clearFolder(lst);
                const auto outcome = listrace::race(scratch, lst, a, b);
                const listrace::Findings f = listrace::examine(site, lst, a, b, outcome);
                const std::string tellings = "A " + told(outcome.first.told) + " " + outcome.first.error + ", B "
                    + told(outcome.second.told) + " " + outcome.second.error + ", the list there: " + f.there;
                EXPECT_TRUE(f.clean()) << tellings << (f.unitsLost ? "; a store without its units file" : "")
                                       << (f.mixed ? "; a store with the other writer's units file" : "")
                                       << (f.notWhole ? "; a store not whole" : "")
                                       << (f.toldOkGone ? "; a writer told saved whose list is gone" : "")
                                       << (f.casePair ? "; two lists of one name in two cases" : "")
                                       << (f.nothingThere ? "; no list though a writer was told saved" : "")
                                       << (f.leftovers.empty() ? "" : "; left over: " + f.leftovers.front());
                // A writer that was not told "saved" was told why: the name was taken or being saved.
                for (const listrace::Outcome* o : {&outcome.first, &outcome.second})
                    EXPECT_TRUE(o->told == listrace::Told::Saved || o->told == listrace::Told::Exists) << tellings;
                // Two that must not replace: exactly one saved.
                if (ra == ListReplace::No && rb == ListReplace::No) {
                    EXPECT_NE(outcome.first.told, outcome.second.told) << tellings;
                }
                // A replacing writer always gets its list there (a later one's replaces it whole).
                if (ra == ListReplace::Yes && rb == ListReplace::Yes) {
                    EXPECT_EQ(outcome.first.told, listrace::Told::Saved) << tellings;
                    EXPECT_EQ(outcome.second.told, listrace::Told::Saved) << tellings;
                }
            }
        }
    }
}

}  // namespace
