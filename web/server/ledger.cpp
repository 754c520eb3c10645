/*
 * Keeps one shared account of four kinds of room (bytes, files, builds, disk) that connections
 * hold, counted per client address, per named user and in total, all under one mutex. take opens a
 * Share for an address, counting one file and one open connection. The Share then reserves more
 * room through fits, trims it with keep, records what it waits for with wait, and moves between
 * parties with setUser; destroying it gives everything back. A party is the share's user, or its
 * address while it names none, and fits uses the parties' holdings to keep one party from taking
 * the last of a bound while others want it.
 */
#include "web/server/ledger.h"

#include <algorithm>
#include <utility>

namespace klv::web {

namespace {

void addRoom(Room& to, const Room& more)
{
    to.bytes += more.bytes;
    to.files += more.files;
    to.builds += more.builds;
    to.disk += more.disk;
}

// Callers take back only room they counted before, so every account returns to what it held.
void takeRoom(Room& from, const Room& less)
{
    from.bytes -= less.bytes;
    from.files -= less.files;
    from.builds -= less.builds;
    from.disk -= less.disk;
}

void changeRoom(Room& room, const Room& by, bool add)
{
    if (add)
        addRoom(room, by);
    else
        takeRoom(room, by);
}

bool isEmpty(const Room& r) { return r.bytes == 0 && r.files == 0 && r.builds == 0 && r.disk == 0; }

// The kinds of room, each read the same way.
using Kind = uint64_t (*)(const Room&);
// Captureless lambdas become plain function pointers, so possible and fits can test all four kinds
// of room in one loop.
constexpr Kind kKinds[] = {
    [](const Room& r) { return r.bytes; },
    [](const Room& r) { return static_cast<uint64_t>(r.files); },
    [](const Room& r) { return static_cast<uint64_t>(r.builds); },
    [](const Room& r) { return r.disk; },
};

}  // namespace

// The moved-from share loses its owner, so its destructor gives nothing back and the room is
// counted once.
Ledger::Share::Share(Share&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      address_(std::move(other.address_)),
      user_(std::move(other.user_)),
      held_(std::exchange(other.held_, Room{})),
      need_(std::exchange(other.need_, Room{}))
{
}

Ledger::Share& Ledger::Share::operator=(Share&& other) noexcept
{
    if (this != &other) {
        // Whatever this share held is returned before it takes over the other's.
        giveBack();
        owner_ = std::exchange(other.owner_, nullptr);
        address_ = std::move(other.address_);
        user_ = std::move(other.user_);
        held_ = std::exchange(other.held_, Room{});
        need_ = std::exchange(other.need_, Room{});
    }
    return *this;
}

Ledger::Share::~Share() { giveBack(); }

void Ledger::Share::setUser(const std::string& user)
{
    if (!owner_ || user == user_)
        return;
    std::lock_guard lock(owner_->mutex_);
    // The address's own totals are taken out and added back, so they end unchanged; only the
    // party's holdings and waits move.
    const bool waited = !isEmpty(need_);
    // What it holds and waits for leaves its party and joins the new one.
    owner_->count(*this, held_, false);
    if (waited)
        owner_->countWants(*this, need_, false);
    if (!user_.empty()) {
        --owner_->users_[user_].connections;
        owner_->forgetIfEmpty(owner_->users_, user_);
    }
    user_ = user;
    if (!user_.empty())
        ++owner_->users_[user_].connections;
    owner_->count(*this, held_, true);
    if (waited)
        owner_->countWants(*this, need_, true);
    // Other parties' fair shares depend on how many parties hold room, so the counter moves as it
    // does after a release.
    ++owner_->givenBack_;
}

bool Ledger::Share::reserve(const Room& more)
{
    if (!owner_)
        return false;
    std::lock_guard lock(owner_->mutex_);
    // The whole Room is counted or none of it; a share without a ledger reserves nothing.
    if (!owner_->fits(*this, more))
        return false;
    owner_->count(*this, more, true);
    addRoom(held_, more);
    return true;
}

void Ledger::Share::keep(const Room& most)
{
    // The excess over most, per kind: held bytes 5000 and most 2000 give back 3000, and where most
    // is larger nothing is given.
    const Room less{held_.bytes - std::min(held_.bytes, most.bytes), held_.files - std::min(held_.files, most.files),
                    held_.builds - std::min(held_.builds, most.builds), held_.disk - std::min(held_.disk, most.disk)};
    if (!owner_ || isEmpty(less))
        return;
    std::lock_guard lock(owner_->mutex_);
    owner_->count(*this, less, false);
    takeRoom(held_, less);
    ++owner_->givenBack_;
}

void Ledger::Share::wait(const Room& need)
{
    if (!owner_)
        return;
    std::lock_guard lock(owner_->mutex_);
    // The old need is taken out before the new one is counted, so a share waits for one Room at a
    // time, and an empty need ends its wait.
    if (!isEmpty(need_))
        owner_->countWants(*this, need_, false);
    need_ = need;
    if (!isEmpty(need_))
        owner_->countWants(*this, need_, true);
    // The others' shares grow or shrink.
    ++owner_->givenBack_;
}

bool Ledger::Share::waiting() const { return !isEmpty(need_); }

void Ledger::Share::giveBack()
{
    // Clearing the owner first makes later calls, from move-assignment and then the destructor, do
    // nothing.
    Ledger* owner = std::exchange(owner_, nullptr);
    if (!owner)
        return;
    int open;
    {
        std::lock_guard lock(owner->mutex_);
        if (!isEmpty(need_))
            owner->countWants(*this, need_, false);
        owner->count(*this, held_, false);
        --owner->addresses_[address_].connections;
        owner->forgetIfEmpty(owner->addresses_, address_);
        if (!user_.empty()) {
            --owner->users_[user_].connections;
            owner->forgetIfEmpty(owner->users_, user_);
        }
        open = --owner->open_;
        ++owner->givenBack_;
    }
    held_ = Room{};
    need_ = Room{};
    // The callback runs outside the mutex, so it can call into the ledger without deadlocking.
    owner->onOpenChanged_(open);
}

Ledger::Ledger(const Room& bounds, std::function<void(int)> onOpenChanged, std::function<uint64_t()> diskRoom)
    : bounds_(bounds), onOpenChanged_(std::move(onOpenChanged)), diskRoom_(std::move(diskRoom))
{
}

// The room of a share counts for its address, and for its party: its user, or the address
// itself while it names none.
void Ledger::count(const Share& share, const Room& room, bool add)
{
    Account& address = addresses_[share.address_];
    changeRoom(address.held, room, add);
    changeRoom(share.user_.empty() ? address.own : users_[share.user_].held, room, add);
    changeRoom(total_, room, add);
}

void Ledger::countWants(const Share& share, const Room& room, bool add)
{
    Account& address = addresses_[share.address_];
    changeRoom(address.wants, room, add);
    // waiting counts shares rather than room: each wait adds one to its address and to its user,
    // and forgetIfEmpty keeps an account while that count is above zero.
    address.waiting += add ? 1 : -1;
    if (share.user_.empty()) {
        changeRoom(address.ownWants, room, add);
    } else {
        Account& user = users_[share.user_];
        changeRoom(user.wants, room, add);
        user.waiting += add ? 1 : -1;
    }
}

Room Ledger::partyHeld(const Share& share) const
{
    if (share.user_.empty()) {
        const auto it = addresses_.find(share.address_);
        return it == addresses_.end() ? Room{} : it->second.own;
    }
    const auto it = users_.find(share.user_);
    return it == users_.end() ? Room{} : it->second.held;
}

// The bounds as they stand: the temporary files' bound asked of their folder only when a
// reservation wants some of it.
Room Ledger::boundsNow(const Room& more) const
{
    Room bounds = bounds_;
    if (more.disk > 0 && diskRoom_)
        bounds.disk = std::min(bounds.disk, diskRoom_());
    return bounds;
}

bool Ledger::possible(const Room& room) const
{
    // Only the room asked for is compared with the bounds, not what is already held, so false
    // means it would not fit even on an empty ledger.
    std::lock_guard lock(mutex_);
    const Room bounds = boundsNow(room);
    for (const Kind kind : kKinds)
        if (kind(room) > kind(bounds))
            return false;
    return true;
}

// Within the bound; beyond its last eighth, or while another party waits for that kind of room,
// only for a party that holds less than the share it would keep if one more party came.
bool Ledger::fits(const Share& share, const Room& more) const
{
    const Room bounds = boundsNow(more);
    const Room own = partyHeld(share);
    for (const Kind kind : kKinds) {
        const uint64_t want = kind(more);
        if (want == 0)
            continue;
        const uint64_t used = kind(total_);
        const uint64_t bound = kind(bounds);
        // The hard bound holds for every party, whether or not anyone waits.
        if (used + want > bound)
            return false;
        uint64_t others = 0;
        bool othersWait = false;
        // A party counts as another when it holds or wants this kind; once a user is named, every
        // address's unnamed room is another party, its own address included.
        const auto look = [&](const Room& held, const Room& wants) {
            if (kind(held) > 0 || kind(wants) > 0)
                ++others;
            othersWait = othersWait || kind(wants) > 0;
        };
        for (const auto& [address, account] : addresses_)
            if (!share.user_.empty() || address != share.address_)
                look(account.own, account.ownWants);
        for (const auto& [user, account] : users_)
            if (user != share.user_)
                look(account.held, account.wants);
        // With bound 800, free use goes up to 700 while no other party waits.
        if (!othersWait && used + want <= bound - bound / 8)
            continue;
        // With 2 other parties and bound 800, a party holding 200 is refused (200 × 4 = 800),
        // while one holding 199 may still grow.
        if (kind(own) * (others + 2) >= bound)
            return false;
    }
    return true;
}

void Ledger::forgetIfEmpty(std::map<std::string, Account>& accounts, const std::string& key)
{
    const auto it = accounts.find(key);
    // Room still counted on an account does not keep it; only open connections or waits do.
    if (it != accounts.end() && it->second.connections <= 0 && it->second.waiting <= 0)
        accounts.erase(it);
}

Ledger::Share Ledger::take(const std::string& address, int& open)
{
    Share share(this, address);
    {
        std::lock_guard lock(mutex_);
        ++addresses_[address].connections;
        // The connection's one file is counted directly, not through fits, so take succeeds even
        // past the files bound.
        count(share, Room{0, 1, 0, 0}, true);
        open = ++open_;
    }
    // Called outside the mutex, as in giveBack.
    onOpenChanged_(open);
    // The share is not yet visible to other threads, so its own copy is set after the lock;
    // giveBack returns this file.
    share.held_.files = 1;
    return share;
}

uint64_t Ledger::givenBack() const
{
    std::lock_guard lock(mutex_);
    return givenBack_;
}

Room Ledger::held() const
{
    std::lock_guard lock(mutex_);
    return total_;
}

Room Ledger::heldBy(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    const auto it = addresses_.find(address);
    return it == addresses_.end() ? Room{} : it->second.held;
}

Room Ledger::heldByUser(const std::string& user) const
{
    std::lock_guard lock(mutex_);
    const auto it = users_.find(user);
    return it == users_.end() ? Room{} : it->second.held;
}

Room Ledger::heldByParty(const Share& share) const
{
    std::lock_guard lock(mutex_);
    return partyHeld(share);
}

int Ledger::open() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

int Ledger::connectionsOf(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    const auto it = addresses_.find(address);
    return it == addresses_.end() ? 0 : it->second.connections;
}

int Ledger::waitingOf(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    const auto it = addresses_.find(address);
    return it == addresses_.end() ? 0 : it->second.waiting;
}

// Only addresses with an open connection are listed; an address kept only by a wait is left out.
std::map<std::string, int> Ledger::connections() const
{
    std::lock_guard lock(mutex_);
    std::map<std::string, int> out;
    for (const auto& [address, account] : addresses_)
        if (account.connections > 0)
            out.emplace(address, account.connections);
    return out;
}

}  // namespace klv::web
