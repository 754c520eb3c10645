#pragma once
// Brakes the guessing of passwords. Failed tries are counted per login name and per client
// address; after a few free ones, every further failure shuts that name and that address out for
// a while that doubles each time, and while shut out even the right password is refused. A
// success clears both counts. Time comes from the system's clock, so tests can move it.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace klv::web {

struct LoginBrakePolicy {
    int freeNameFailures = 3;
    int freeAddressFailures = 10;  // many people may come through one address
    int firstWaitSec = 1;
    int maxWaitSec = 300;
    int forgetAfterSec = 3600;  // a count without failures for this long starts again
    size_t maxTracked = 10000;  // names and addresses each; the stalest goes first
};

class LoginBrake {
public:
    explicit LoginBrake(LoginBrakePolicy policy = {});

    // Seconds for which the name or the address is still shut out; 0 when a try may be made.
    int64_t waitSeconds(const std::string& name, const std::string& address);
    // Counts a failed try; gives the seconds for which the name or the address is now shut out.
    int64_t failed(const std::string& name, const std::string& address);
    void succeeded(const std::string& name, const std::string& address);

private:
    struct Count {
        int failures = 0;
        int64_t lastFailureMs = 0;
        int64_t shutUntilMs = 0;
    };
    using Counts = std::map<std::string, Count>;

    int64_t waitOf(Counts& counts, const std::string& key, int64_t now) const;
    int64_t fail(Counts& counts, const std::string& key, int freeFailures, int64_t now) const;
    void forgetStale(Counts& counts, int64_t now) const;

    const LoginBrakePolicy policy_;
    std::mutex mutex_;
    Counts names_;
    Counts addresses_;
};

}  // namespace klv::web
