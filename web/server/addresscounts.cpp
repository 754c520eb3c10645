/*
 * Counts, per client address, the open connections and the answer bytes they hold, with totals
 * over all addresses, all under one mutex. take counts a new connection and returns a Share. The
 * Share moves its address's answer bytes while it lives, and gives its connection and bytes back
 * exactly once when it is destroyed or assigned over. Each change of the open count is reported to
 * the callback after the lock is released.
 */
#include "web/server/addresscounts.h"

#include <utility>

namespace klv::web {

// The moved-from share loses its owner, so only the new share gives back.
AddressCounts::Share::Share(Share&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      address_(std::move(other.address_)),
      answerBytes_(std::exchange(other.answerBytes_, 0))
{
}

AddressCounts::Share& AddressCounts::Share::operator=(Share&& other) noexcept
{
    if (this != &other) {
        // The share being replaced gives its own connection back before it takes over the other's.
        giveBack();
        owner_ = std::exchange(other.owner_, nullptr);
        address_ = std::move(other.address_);
        answerBytes_ = std::exchange(other.answerBytes_, 0);
    }
    return *this;
}

AddressCounts::Share::~Share() { giveBack(); }

void AddressCounts::Share::holdAnswerBytes(uint64_t bytes)
{
    if (!owner_ || bytes == answerBytes_)
        return;
    std::lock_guard lock(owner_->mutex_);
    Held& held = owner_->held_[address_];
    // Moves both counts by the difference from the bytes held before; in unsigned arithmetic held
    // - old + new is exact because held already includes old.
    held.answerBytes = held.answerBytes - answerBytes_ + bytes;
    owner_->answerBytes_ = owner_->answerBytes_ - answerBytes_ + bytes;
    answerBytes_ = bytes;
}

void AddressCounts::Share::giveBack()
{
    // Clearing the owner first turns any later call into a no-op, so a share gives back only once
    // however it is moved or destroyed.
    AddressCounts* owner = std::exchange(owner_, nullptr);
    if (!owner)
        return;
    int open;
    {
        std::lock_guard lock(owner->mutex_);
        const auto it = owner->held_.find(address_);
        owner->answerBytes_ -= answerBytes_;
        if (it != owner->held_.end()) {
            it->second.answerBytes -= answerBytes_;
            // An address is dropped when its last connection goes, so connections() lists only
            // addresses that still hold some.
            if (--it->second.connections <= 0)
                owner->held_.erase(it);
        }
        open = --owner->open_;
    }
    answerBytes_ = 0;
    // The call comes after the lock is released, so the callback can call open() or the other
    // lookups without deadlocking on the non-recursive mutex.
    owner->onOpenChanged_(open);
}

AddressCounts::AddressCounts(std::function<void(int)> onOpenChanged) : onOpenChanged_(std::move(onOpenChanged)) {}

AddressCounts::Share AddressCounts::take(const std::string& address, int& open)
{
    {
        std::lock_guard lock(mutex_);
        ++held_[address].connections;
        open = ++open_;
    }
    onOpenChanged_(open);
    return Share(this, address);
}

int AddressCounts::open() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

int AddressCounts::connectionsOf(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    const auto it = held_.find(address);
    return it == held_.end() ? 0 : it->second.connections;
}

uint64_t AddressCounts::answerBytesOf(const std::string& address) const
{
    std::lock_guard lock(mutex_);
    const auto it = held_.find(address);
    return it == held_.end() ? 0 : it->second.answerBytes;
}

bool AddressCounts::holdsTheMostBeyond(const std::string& address, uint64_t bound) const
{
    std::lock_guard lock(mutex_);
    // Below the bound no address is picked; at or above it ties count, so two addresses holding
    // the same largest amount both get true.
    if (answerBytes_ < bound)
        return false;
    const auto it = held_.find(address);
    const uint64_t own = it == held_.end() ? 0 : it->second.answerBytes;
    for (const auto& [other, held] : held_)
        if (held.answerBytes > own)
            return false;
    return true;
}

std::map<std::string, int> AddressCounts::connections() const
{
    std::lock_guard lock(mutex_);
    std::map<std::string, int> out;
    for (const auto& [address, held] : held_)
        out.emplace(address, held.connections);
    return out;
}

}  // namespace klv::web
