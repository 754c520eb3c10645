#pragma once
// One ledger of what the connections of the server hold, per client address: the connections,
// the memory of their answers (the pages being built, what a built answer keeps in memory, and
// the sockets' send queues), the bytes of their answers' temporary files, the files they hold
// open (sockets, answer files and the stores of a page being built) and the answers being built.
// Room is reserved before it is spent; a reservation that does not fit is refused, and the
// caller waits or gives up. The room for temporary files is the smaller of its bound and what
// their folder has: its free room and what the answers' files already take of it.
//
// While there is room an address may use it: the people of an office come through one. The last
// eighth of each kind is kept for whoever holds little: once the ledger is full as far as that,
// an address may take more only while it holds less than the share it would keep if one more
// address came (the room divided among the addresses that hold or wait for it, and one more).
// So the address over its share waits first, whichever address it is, and a newcomer finds room.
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
    // A connection's share of its address: the connection and the room it holds.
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
        const Room& held() const { return held_; }
        // Takes more room by the ledger's rule; false, and nothing taken, when it does not fit.
        bool reserve(const Room& more);
        // Gives back what it holds beyond `most` of each kind.
        void keep(const Room& most);

    private:
        friend class Ledger;
        Share(Ledger* owner, std::string address) : owner_(owner), address_(std::move(address)) {}
        void giveBack();

        Ledger* owner_ = nullptr;
        std::string address_;
        Room held_;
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
    // A request of the address waits for room, or waits no more: while any does, the address
    // counts among those the room is divided among.
    void startWaiting(const std::string& address);
    void stopWaiting(const std::string& address);
    // Counts the times room was given back, so that a waiter need look again only after one.
    uint64_t givenBack() const;

    const Room& bounds() const { return bounds_; }
    Room held() const;
    Room heldBy(const std::string& address) const;
    int open() const;
    int connectionsOf(const std::string& address) const;
    // The requests of the address that wait for room.
    int waitingOf(const std::string& address) const;
    // Every address that holds a connection, with the number it holds.
    std::map<std::string, int> connections() const;

private:
    struct Account {
        int connections = 0;
        int waiting = 0;
        Room held;
    };

    bool fits(const std::string& address, const Account& own, const Room& more) const;
    Room boundsNow(const Room& more) const;
    void forgetIfEmpty(std::map<std::string, Account>::iterator it);

    const Room bounds_;
    const std::function<void(int)> onOpenChanged_;
    const std::function<uint64_t()> diskRoom_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    Room total_;
    int open_ = 0;
    uint64_t givenBack_ = 0;
};

}  // namespace klv::web
