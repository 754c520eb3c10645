#pragma once
// What the clients may write into the server's log, so that none can make it grow faster than a
// bound whatever it sends, and a few cannot silence the others. In every window (a minute) the
// lines of one kind from one address (its request lines, the lines its pages log, its logins,
// its refusals of one status) may take perKindBytes, and the lines of all addresses together
// allBytes, of which the last eighth is kept for the quiet: once the window's lines reach seven
// eighths, an address writes only while it has written less than its share (allBytes divided
// among the addresses that wrote in the window, and one more). So however many addresses flood,
// one that wrote little has its lines written.
//
// A line beyond either bound is left out and counted; once the window is over, what was left
// out is told by address: every address whose login lines were left out, and of the others those
// that left out the most, one by one with their kinds, and the rest as one count of lines and
// addresses, so that nothing goes without a word and a password guesser is always named.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace klv::web {

// The kind of the lines of a login and its failures.
inline constexpr std::string_view kLoginLines = "login";

class LogThrottle {
public:
    struct Bounds {
        size_t perKindBytes = 128 * 1024;
        size_t allBytes = 1024 * 1024;
        int64_t windowMs = 60'000;
        size_t namedInSummary = 20;  // addresses told one by one beside those whose logins were left out
        size_t trackedKinds = 4096;  // addresses and kinds counted apart in a window
        // Beyond them, as many more for login lines and their addresses alone, so that addresses
        // that write a line or two each cannot hide a guesser from the summary.
        size_t trackedLogins = 4096;
    };

    // What one address left out in a window, with the lines of each kind.
    struct LeftOut {
        std::string address;
        std::map<std::string, uint64_t> kinds;
        uint64_t lines = 0;
        uint64_t bytes = 0;
        bool logins() const { return kinds.contains(std::string(kLoginLines)); }
    };
    // What the windows ended since the last summary left out: the addresses named (those whose
    // login lines were left out first, then those that left out the most), the others as one
    // count, and when those windows began and ended.
    struct Summary {
        std::vector<LeftOut> named;
        uint64_t otherLines = 0;
        size_t otherAddresses = 0;
        uint64_t untrackedLines = 0;  // of addresses and kinds beyond those counted apart
        int64_t fromMs = 0;
        int64_t toMs = 0;
        bool empty() const { return named.empty() && otherLines == 0 && untrackedLines == 0; }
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
    struct AddressCount {
        uint64_t written = 0;
        std::map<std::string, Count, std::less<>> kinds;
    };
    void roll(int64_t nowMs);
    bool withinAll(const AddressCount* address, size_t bytes) const;

    const Bounds bounds_;
    int64_t windowStart_ = 0;
    bool windowOpen_ = false;
    uint64_t allWritten_ = 0;
    std::map<std::string, AddressCount, std::less<>> addresses_;
    size_t tracked_ = 0;           // addresses and kinds counted apart
    size_t writers_ = 0;           // addresses that wrote a line in the window
    uint64_t untrackedLines_ = 0;  // left out by kinds beyond trackedKinds
    Summary ended_;
};

}  // namespace klv::web
