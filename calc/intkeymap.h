#pragma once
// A map from 64-bit keys to small values kept in one array of slots, key and value side by side,
// searched by open addressing: a look-up mostly reads one slot, where a node-based map follows a
// bucket to a node elsewhere in memory. For the tables the pricing run searches for every call.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace klv::calc {

template <class V>
class IntKeyMap {
public:
    // Adds a key; a key added again keeps its first value, as the first row a key search finds.
    void add(uint64_t key, V value)
    {
        if ((size_ + 1) * 4 > slots_.size() * 3)
            grow();
        Slot& s = slots_[slotOf(key)];
        if (s.used)
            return;
        s.key = key;
        s.used = true;
        s.value = std::move(value);
        ++size_;
    }

    const V* find(uint64_t key) const
    {
        if (slots_.empty())
            return nullptr;
        const Slot& s = slots_[slotOf(key)];
        return s.used ? &s.value : nullptr;
    }

    // Calls fn(value) for every value, in no particular order.
    template <class Fn>
    void forEach(Fn&& fn)
    {
        for (Slot& s : slots_)
            if (s.used)
                fn(s.value);
    }
    size_t size() const { return size_; }

private:
    struct Slot {
        uint64_t key = 0;
        bool used = false;
        V value{};
    };

    // The slot of key, or the empty slot where it would go.
    size_t slotOf(uint64_t key) const
    {
        const size_t mask = slots_.size() - 1;
        // Keys are often small numbers side by side: mixed, so that they spread over the slots.
        size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (slots_[at].used && slots_[at].key != key)
            at = (at + 1) & mask;
        return at;
    }

    void grow()
    {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        for (Slot& s : old)
            if (s.used)
                slots_[slotOf(s.key)] = std::move(s);
    }

    std::vector<Slot> slots_;  // a power of two, at most three quarters full
    size_t size_ = 0;
};

}  // namespace klv::calc
