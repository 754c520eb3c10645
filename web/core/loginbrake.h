#pragma once
// Brakes the guessing of passwords without handing out lock-outs. Failed tries are counted per
// login name and client address together, and per address: after a few free ones, every further
// failure shuts that name out for that address (or the whole address out) for a while that
// doubles each time, and while shut out even the right password is refused there. Many people
// may come through one address, so the address counts only what looks like guessing many names:
// of each name, only the failures that name's own count lets through free (beyond them that
// name is braked by itself), none of a name once it has logged in there, and none of a name that
// is no user's once anybody has logged in there (a colleague who mistyped a name of their own).
// One person mistyping again and again, or a broken client, thus holds back only that name, not
// the colleagues. The name itself is never shut out: its owner coming from an address that has not
// failed on it logs in at once, whatever others have tried. Guessing one name from many
// addresses meets a small pace that never grows: beyond a few failures of the name, an address
// that has failed on it tries it again only a few seconds after its own last failure, unless the
// name logged in from there lately (its owner mistyping, braked by the name's count there). It also
// remembers who logged in from where lately, so that the password checks can take the people
// who log in there every day first (passwordchecks.h). Its memory is bounded both in entries and
// in bytes, so that long names cannot make it grow. Time comes from the system's clock, so tests
// can move it.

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
    int forgetAfterSec = 3600;          // a count without failures for this long starts again
    int rememberLoginsSec = 12 * 3600;  // a login is remembered this long
    size_t maxTracked = 10000;          // pairs, names and addresses each; the stalest goes first
    // Bytes of pairs, names and addresses each, their texts and bookkeeping counted; the stalest
    // goes first, and a count that alone would not fit is not kept.
    size_t maxBytes = 2 * 1024 * 1024;
};

// Where a try to log in stands, for the order in which passwords are checked.
struct TryStanding {
    enum class Kind {
        Known,      // the name logged in from this address lately, and has not failed much since
        Colleague,  // somebody logged in from this address lately, and it has not failed much
        Fresh,      // neither the name there nor the address has failed lately
        Failing,
    };
    Kind kind = Kind::Fresh;
    int failures = 0;  // of the name there and of the address, lately
    bool trusted() const { return kind == Kind::Known || kind == Kind::Colleague; }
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
    // userName: the name is a user's (a wrong password), not a name nobody has.
    Failure failed(const std::string& name, const std::string& address, bool userName = true);
    // The failed tries the address has made lately (those its own count keeps), and those of the
    // name from every address.
    int addressFailures(const std::string& address);
    int nameFailures(const std::string& name);
    // Where a try of the name from the address stands.
    TryStanding standing(const std::string& name, const std::string& address);
    // The name logged in from the address: its failures there no longer count, neither for the
    // name nor for the address, and the failures there of names that are nobody's no longer
    // count for the address; the login is remembered.
    void succeeded(const std::string& name, const std::string& address);

private:
    struct Count {
        int failures = 0;
        int64_t lastFailureMs = 0;
        int64_t shutUntilMs = 0;
        bool nobodys = false;     // of a pair: the name is no user's
        int64_t lastLoginMs = 0;  // of a login remembered
    };
    using Pair = std::pair<std::string, std::string>;  // name, address

    // The counts of one kind and the bytes they hold.
    template <class Key>
    struct Table {
        std::map<Key, Count> counts;
        size_t bytes = 0;
    };

    template <class Key>
    Count fail(Table<Key>& table, const Key& key, int freeFailures, int64_t now) const;
    template <class Key>
    bool makeRoom(Table<Key>& table, size_t needed, int64_t now) const;
    template <class Key>
    void remember(Table<Key>& table, const Key& key, int64_t now) const;
    template <class Key>
    bool remembered(const Table<Key>& table, const Key& key, int64_t now) const;
    bool stale(const Count& c, int64_t now) const;
    int64_t waitOf(const Count* c, int64_t now) const;
    int64_t paceOf(const std::string& name, const std::string& address, const Count* pair, int64_t now) const;
    int addressesOf(const std::string& name, int64_t now) const;
    // Takes the failures of the pair that the address counted off the address's count.
    void withdraw(const Pair& pair, const Count& count, int64_t now);

    const LoginBrakePolicy policy_;
    std::mutex mutex_;
    Table<Pair> pairs_;
    Table<std::string> names_;
    Table<std::string> addresses_;
    // Logins lately: of a name from an address, and from an address by anybody.
    Table<Pair> logins_;
    Table<std::string> loginAddresses_;
};

}  // namespace klv::web
