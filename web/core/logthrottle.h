#pragma once
// What the clients may write into the server's log, so that none can make it grow faster than a
// bound whatever it sends. In every window (a minute) the lines of one kind from one address
// (its request lines, the lines its pages log, its refusals of one status) may take perKindBytes,
// and the lines of all addresses together allBytes. A line beyond either is left out and counted;
// once the window is over, what was left out is told: one line for each address and kind among
// those that left out the most, and one for the rest, so that nothing goes without a word and the
// summaries themselves stay few.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace klv::web {

class LogThrottle {
public:
    struct Bounds {
        size_t perKindBytes = 128 * 1024;
        size_t allBytes = 1024 * 1024;
        int64_t windowMs = 60'000;
        size_t namedInSummary = 20;  // addresses and kinds told one by one when a window ends
        size_t trackedKinds = 4096;  // addresses and kinds counted apart in a window
    };

    // What one address left out of one kind in a window.
    struct LeftOut {
        std::string address;
        std::string kind;
        uint64_t lines = 0;
        uint64_t bytes = 0;
    };
    // What the windows ended since the last summary left out: the addresses and kinds that left
    // out the most, those beyond them as one count, and when those windows began and ended.
    struct Summary {
        std::vector<LeftOut> named;
        uint64_t otherLines = 0;
        size_t otherKinds = 0;
        int64_t fromMs = 0;
        int64_t toMs = 0;
        bool empty() const { return named.empty() && otherLines == 0; }
    };

    explicit LogThrottle(Bounds bounds);

    // Whether a line of `bytes` of this kind from this address is written; a line that is not is
    // counted for the summary. A window that has ended is closed first (summary() gives it).
    bool admit(std::string_view address, std::string_view kind, size_t bytes, int64_t nowMs);
    // Closes the window when it has ended by now; the summary of the windows closed since the
    // last call (empty when nothing was left out).
    Summary summary(int64_t nowMs);

    const Bounds& bounds() const { return bounds_; }

private:
    struct Count {
        uint64_t written = 0;
        uint64_t leftLines = 0;
        uint64_t leftBytes = 0;
    };
    void roll(int64_t nowMs);

    const Bounds bounds_;
    int64_t windowStart_ = 0;
    bool windowOpen_ = false;
    uint64_t allWritten_ = 0;
    std::map<std::string, Count, std::less<>> counts_;  // key: address, '\n', kind
    uint64_t untrackedLines_ = 0;                       // left out by kinds beyond trackedKinds
    Summary ended_;
};

}  // namespace klv::web
