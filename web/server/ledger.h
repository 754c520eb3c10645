#pragma once
// One ledger of what the connections of the server hold: the connections, the memory of their
// answers (the pages being built, what a built answer keeps in memory, and the sockets' send
// queues), the bytes of their answers' temporary files, the files they hold open (sockets,
// answer files and the stores of a page being built) and the answers being built. Room is
// reserved before it is spent; a reservation that does not fit is refused, and the caller waits
// or gives up. The room for temporary files is the smaller of its bound and what their folder
// has: its free room and what the answers' files already take of it.
//
// Room is shared among parties: a user, for the connections whose requests name one of its
// sessions (from whichever address), else the client address. While there is room a party may
// use it: the people of an office come through one address, and each is a party of their own.
// The last eighth of each kind is kept for whoever holds little, and room that comes back goes to
// whoever waits for it: once the ledger is full as far as that, or while another party waits for
// that kind of room, a party may take more only while it holds less than the share it would keep
// if one more party came (the room divided among the parties that hold or wait for it, and one
// more): a party that holds nothing always may, up to the bound. So the party over its share
// waits first, however many addresses it asks from, and a party holding nothing finds room as
// soon as the others' answers give it back.
//
// An open connection owns its share (a Share) and gives back all it holds when it goes, whichever
// way it ends; so no path that ends a connection can leave room counted that nobody holds.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace klv::web {

// An amount of each kind of room.
struct Room {
    uint64_t bytes = 0;  // memory
    int files = 0;
    int builds = 0;
    uint64_t disk = 0;  // temporary files
};

class Ledger {
public:
    // A connection's share: the connection and the room it holds, counted for its address and
    // for its party.
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share();

        explicit operator bool() const { return owner_ != nullptr; }
        const std::string& address() const { return address_; }
        // The user whose sessions its requests name; empty while none did.
        const std::string& user() const { return user_; }
        const Room& held() const { return held_; }
        // Its requests are those of this user (empty: of none) from now on: what it holds and
        // waits for counts for that party.
        void setUser(const std::string& user);
        // Takes more room by the ledger's rule; false, and nothing taken, when it does not fit.
        bool reserve(const Room& more);
        // Gives back what it holds beyond `most` of each kind.
        void keep(const Room& most);
        // Its request waits for this room (or for none): while it waits, its party counts among
        // those the room is divided among, and the parties over their share yield that kind of
        // room to it.
        void wait(const Room& need);
        void stopWaiting() { wait(Room{}); }
        bool waiting() const;

    private:
        friend class Ledger;
        Share(Ledger* owner, std::string address) : owner_(owner), address_(std::move(address)) {}
        void giveBack();

        Ledger* owner_ = nullptr;
        std::string address_;
        std::string user_;
        Room held_;
        Room need_;
    };

    // Told the number of open connections whenever it changes (on the thread that changed it,
    // not while a lock is held). diskRoom, when given, tells the room the temporary files'
    // folder has for them now (its free bytes and those the files take), which bounds them
    // further.
    Ledger(const Room& bounds, std::function<void(int open)> onOpenChanged, std::function<uint64_t()> diskRoom = {});

    // A share for a new connection of the address, holding one file (its socket) whatever the
    // bound: the number of connections is bounded by the caller. `open` is then the number of
    // open connections.
    Share take(const std::string& address, int& open);
    // Counts the times room was given back, so that a waiter need look again only after one.
    uint64_t givenBack() const;
    // Whether the room could be had at all: within every bound (the disk's as it stands now).
    bool possible(const Room& room) const;

    const Room& bounds() const { return bounds_; }
    Room held() const;
    Room heldBy(const std::string& address) const;
    Room heldByUser(const std::string& user) const;
    // What the party of the share holds: its user, or its address's connections that name none.
    Room heldByParty(const Share& share) const;
    int open() const;
    int connectionsOf(const std::string& address) const;
    // The requests of the address that wait for room.
    int waitingOf(const std::string& address) const;
    // Every address that holds a connection, with the number it holds.
    std::map<std::string, int> connections() const;

private:
    // What a party holds and waits for; an address's account also counts all its connections
    // hold, whichever party they belong to.
    struct Account {
        int connections = 0;
        int waiting = 0;
        Room held;
        Room wants;
        Room own;  // of an address: what its connections without a user hold
        Room ownWants;
    };

    bool fits(const Share& share, const Room& more) const;
    Room boundsNow(const Room& more) const;
    // What the party of a share holds and waits for, as a party.
    Room partyHeld(const Share& share) const;
    void count(const Share& share, const Room& room, bool add);
    void countWants(const Share& share, const Room& room, bool add);
    void forgetIfEmpty(std::map<std::string, Account>& accounts, const std::string& key);

    const Room bounds_;
    const std::function<void(int)> onOpenChanged_;
    const std::function<uint64_t()> diskRoom_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> addresses_;
    std::map<std::string, Account> users_;
    Room total_;
    int open_ = 0;
    uint64_t givenBack_ = 0;
};

}  // namespace klv::web
