#include "web/server/ledger.h"

#include <algorithm>
#include <utility>

namespace klv::web {

namespace {

// The kinds of room, each read the same way.
template <class F>
bool everyKind(F&& f)
{
    return f(&Room::bytes) && f(&Room::files) && f(&Room::builds) && f(&Room::disk);
}

void addRoom(Room& to, const Room& more)
{
    to.bytes += more.bytes;
    to.files += more.files;
    to.builds += more.builds;
    to.disk += more.disk;
}

void takeRoom(Room& from, const Room& less)
{
    from.bytes -= less.bytes;
    from.files -= less.files;
    from.builds -= less.builds;
    from.disk -= less.disk;
}

template <class T>
uint64_t amount(const Room& room, T Room::*kind)
{
    return static_cast<uint64_t>(room.*kind);
}

}  // namespace

Ledger::Share::Share(Share&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      address_(std::move(other.address_)),
      held_(std::exchange(other.held_, Room{}))
{
}

Ledger::Share& Ledger::Share::operator=(Share&& other) noexcept
{
    if (this != &other) {
        giveBack();
        owner_ = std::exchange(other.owner_, nullptr);
        address_ = std::move(other.address_);
        held_ = std::exchange(other.held_, Room{});
    }
    return *this;
}

Ledger::Share::~Share() { giveBack(); }

bool Ledger::Share::reserve(const Room& more)
{
    if (!owner_)
        return false;
    std::lock_guard lock(owner_->mutex_);
    Account& own = owner_->accounts_[address_];
    if (!owner_->fits(address_, own, more))
        return false;
    for (Room* room : {&own.held, &owner_->total_, &held_})
        addRoom(*room, more);
    return true;
}

void Ledger::Share::keep(const Room& most)
{
    const Room less{held_.bytes - std::min(held_.bytes, most.bytes), held_.files - std::min(held_.files, most.files),
                    held_.builds - std::min(held_.builds, most.builds), held_.disk - std::min(held_.disk, most.disk)};
    if (!owner_ || (less.bytes == 0 && less.files == 0 && less.builds == 0 && less.disk == 0))
        return;
    std::lock_guard lock(owner_->mutex_);
    const auto it = owner_->accounts_.find(address_);
    for (Room* room : {&it->second.held, &owner_->total_, &held_})
        takeRoom(*room, less);
    ++owner_->givenBack_;
}

void Ledger::Share::giveBack()
{
    Ledger* owner = std::exchange(owner_, nullptr);
    if (!owner)
        return;
    int open;
    {
        std::lock_guard lock(owner->mutex_);
        const auto it = owner->accounts_.find(address_);
        for (Room* room : {&it->second.held, &owner->total_})
            takeRoom(*room, held_);
        --it->second.connections;
        owner->forgetIfEmpty(it);
        open = --owner->open_;
        ++owner->givenBack_;
    }
    held_ = Room{};
    owner->onOpenChanged_(open);
}

Ledger::Ledger(const Room& bounds, std::function<void(int)> onOpenChanged, std::function<uint64_t()> diskRoom)
    : bounds_(bounds), onOpenChanged_(std::move(onOpenChanged)), diskRoom_(std::move(diskRoom))
{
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

// Within the bound, and beyond its last eighth only for an address that stays below the share it
// would keep if one more address came.
bool Ledger::fits(const std::string& address, const Account& own, const Room& more) const
{
    const Room bounds = boundsNow(more);
    return everyKind([&](auto kind) {
        const uint64_t want = amount(more, kind);
        if (want == 0)
            return true;
        const uint64_t used = amount(total_, kind);
        const uint64_t bound = amount(bounds, kind);
        if (used + want > bound)
            return false;
        if (used + want <= bound - bound / 8)
            return true;
        uint64_t sharing = 1;
        for (const auto& [other, account] : accounts_)
            if (other != address && (amount(account.held, kind) > 0 || account.waiting > 0))
                ++sharing;
        return amount(own.held, kind) + want <= bound / (sharing + 1);
    });
}

void Ledger::forgetIfEmpty(std::map<std::string, Account>::iterator it)
{
    if (it->second.connections <= 0 && it->second.waiting <= 0)
        accounts_.erase(it);
}

Ledger::Share Ledger::take(const std::string& address, int& open)
{
    {
        std::lock_guard lock(mutex_);
        Account& account = accounts_[address];
        ++account.connections;
        ++account.held.files;
        ++total_.files;
        open = ++open_;
    }
    onOpenChanged_(open);
    Share share(this, address);
    share.held_.files = 1;
    return share;
}

void Ledger::startWaiting(const std::string& address)
{
    std::lock_guard lock(mutex_);
    ++accounts_[address].waiting;
}

void Ledger::stopWaiting(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(address);
    if (it == accounts_.end())
        return;
    --it->second.waiting;
    forgetIfEmpty(it);
    // The others' shares grow.
    ++givenBack_;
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
    const auto it = accounts_.find(address);
    return it == accounts_.end() ? Room{} : it->second.held;
}

int Ledger::open() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

int Ledger::connectionsOf(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(address);
    return it == accounts_.end() ? 0 : it->second.connections;
}

int Ledger::waitingOf(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(address);
    return it == accounts_.end() ? 0 : it->second.waiting;
}

std::map<std::string, int> Ledger::connections() const
{
    std::lock_guard lock(mutex_);
    std::map<std::string, int> out;
    for (const auto& [address, account] : accounts_)
        if (account.connections > 0)
            out.emplace(address, account.connections);
    return out;
}

}  // namespace klv::web
