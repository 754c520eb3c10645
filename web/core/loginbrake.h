#pragma once
// Brakes the guessing of passwords without handing out lock-outs. Failed tries are counted per
// login name and client address together, and per address: after a few free ones, every further
// failure shuts that name out for that address (or the whole address out) for a while that
// doubles each time, and while shut out even the right password is refused there. The name
// itself is never shut out: its owner coming from an address that has not failed on it logs in
// at once, whatever others have tried. Guessing one name from many addresses meets a small pace
// that never grows: beyond a few failures of the name, an address that has failed on it tries
// it again only a few seconds after its own last failure. A success clears only its own name's
// count for that address; the address's failures stay counted. Time comes from the system's
// clock, so tests can move it.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace klv::web {

struct LoginBrakePolicy {
    int freePairFailures = 3;      // one name from one address
    int freeAddressFailures = 10;  // one address, any names: many people may come through one address
    int firstWaitSec = 1;
    int maxWaitSec = 300;
    int freeNameFailures = 5;  // one name, from all addresses
    int namePaceSec = 2;
    int forgetAfterSec = 3600;  // a count without failures for this long starts again
    size_t maxTracked = 10000;  // pairs, names and addresses each; the stalest goes first
};

class LoginBrake {
public:
    // What a failed try did.
    struct Failure {
        int64_t waitSec = 0;     // the next try of the name from that address waits this long
        bool namePaced = false;  // the name is beyond its free failures: it is being guessed
        int nameFailures = 0;    // failures of the name from all addresses
        int nameAddresses = 0;   // the addresses they came from
    };

    explicit LoginBrake(LoginBrakePolicy policy = {});

    // Seconds for which a try of the name from the address still has to wait; 0 when it may be
    // made.
    int64_t waitSeconds(const std::string& name, const std::string& address);
    Failure failed(const std::string& name, const std::string& address);
    void succeeded(const std::string& name, const std::string& address);

private:
    struct Count {
        int failures = 0;
        int64_t lastFailureMs = 0;
        int64_t shutUntilMs = 0;
    };
    using Pair = std::pair<std::string, std::string>;  // name, address

    template <class Counts>
    Count& fail(Counts& counts, const typename Counts::key_type& key, int freeFailures, int64_t now) const;
    template <class Counts>
    void forgetStale(Counts& counts, int64_t now) const;
    bool stale(const Count& c, int64_t now) const;
    int64_t waitOf(const Count* c, int64_t now) const;
    int64_t paceOf(const std::string& name, const Count* pair, int64_t now) const;
    int addressesOf(const std::string& name, int64_t now) const;

    const LoginBrakePolicy policy_;
    std::mutex mutex_;
    std::map<Pair, Count> pairs_;
    std::map<std::string, Count> names_;
    std::map<std::string, Count> addresses_;
};

}  // namespace klv::web
