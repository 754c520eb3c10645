// A collection of the listing period as the desktop program runs it (PeriodCollector over the
// real table checks), as a process of its own that stops itself (SIGSTOP) once it has copied its
// first month into its staging folder, for the tests to kill it there.
//
//   collectionchild <site folder> <shared folder> <first day> <last day>
//
// Exit code 0 when the collection ended (it is not stopped when no month holds a call), 2 on a
// wrong call.

#include "main/app/dbstrubinding.h"
#include "main/core/lists/periodcollection.h"
#include "platform/notify/notifier.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

class StopAfterFirstMonth : public klv::lists::CollectionProgress {
public:
    void counted(int64_t outgoing, int64_t /*incoming*/) override
    {
        if (outgoing > 0 && !stopped_) {
            stopped_ = true;
            std::raise(SIGSTOP);
        }
    }

private:
    bool stopped_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <site folder> <shared folder> <first day> <last day>\n", argv[0]);
        return 2;
    }
    klv::setUnattended(true);
    const auto first = klv::Date::fromIso(argv[3]);
    const auto last = klv::Date::fromIso(argv[4]);
    if (!first || !last)
        return 2;
    klv::lists::CollectionRequest request;
    request.siteFolder = argv[1];
    request.sharedFolder = argv[2];
    request.profileName = "Default";
    request.start = klv::DateTime{*first, klv::Time{}};
    request.end = klv::DateTime{*last, klv::Time::fromHms(23, 59, 0)};
    request.windowEnd = 23 * 3600 + 59 * 60;
    klv::DbstruTableChecks checks;
    StopAfterFirstMonth progress;
    klv::lists::PeriodCollector(checks, request, &progress).run();
    return 0;
}
