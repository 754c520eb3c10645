#pragma once
// Codes searched by the prefixes of a number (dialling codes, city codes, dial-in codes, customer
// numbers): the number is walked once, character by character, and every code that is a prefix
// of it is met on the way. No prefix is copied into a string and none is hashed.
//
// Most codes end a path (no longer code begins with them): such a code is kept in its parent's
// slot instead of a node of its own, so that the nodes stay few and a walk touches little
// memory.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace klv::calc {

template <class V>
class PrefixTrie {
public:
    PrefixTrie() { nodes_.emplace_back(); }

    // Adds a code; a code added again keeps the value it was added with first, as the first row
    // a key search finds.
    void add(std::string_view code, V value)
    {
        if (code.size() > longest_)
            longest_ = code.size();
        int32_t node = 0;
        for (size_t i = 0; i + 1 < code.size(); ++i)
            node = innerChild(node, code[i]);
        if (code.empty()) {
            if (nodes_[0].value < 0)
                nodes_[0].value = newValue(std::move(value));
            return;
        }
        int32_t& slot = slotOf(node, code.back());
        if (slot == kNone)
            slot = leaf(newValue(std::move(value)));
        else if (slot >= 0 && nodes_[static_cast<size_t>(slot)].value < 0)
            nodes_[static_cast<size_t>(slot)].value = newValue(std::move(value));
    }

    // The value of exactly this code; nullptr when there is none.
    const V* find(std::string_view code) const
    {
        int32_t slot = 0;
        for (const char c : code) {
            if (slot < 0)
                return nullptr;  // a code ends here, no longer one goes on
            if ((slot = child(slot, c)) == kNone)
                return nullptr;
        }
        const int32_t v = slot >= 0 ? nodes_[static_cast<size_t>(slot)].value : valueOfLeaf(slot);
        return v < 0 ? nullptr : &values_[static_cast<size_t>(v)].value;
    }

    // Calls fn(length, value) for the codes that begin `number`, at least minLength and at most
    // maxLength long, the longest first, until fn returns true. True when it did.
    template <class Fn>
    bool longestFirst(std::string_view number, size_t minLength, size_t maxLength, Fn&& fn) const
    {
        if (maxLength > number.size())
            maxLength = number.size();
        // The codes met on the way down, shortest first.
        struct Met {
            size_t length;
            int32_t value;
        };
        Met met[kMostMet];
        size_t count = 0;
        auto meet = [&](size_t length, int32_t value) {
            if (value < 0 || length < minLength)
                return true;
            if (count == kMostMet)
                return false;
            met[count++] = Met{length, value};
            return true;
        };
        int32_t node = 0;
        for (size_t depth = 0;; ++depth) {
            if (!meet(depth, nodes_[static_cast<size_t>(node)].value))
                return longestFirstDeep(0, number, 0, minLength, maxLength, fn);
            if (depth == maxLength)
                break;
            const int32_t slot = child(node, number[depth]);
            if (slot == kNone)
                break;
            if (slot < 0) {
                if (!meet(depth + 1, valueOfLeaf(slot)))
                    return longestFirstDeep(0, number, 0, minLength, maxLength, fn);
                break;
            }
            node = slot;
        }
        while (count > 0) {
            --count;
            if (fn(met[count].length, values_[static_cast<size_t>(met[count].value)].value))
                return true;
        }
        return false;
    }

    // The length of the longest code added.
    size_t longest() const { return longest_; }
    bool empty() const { return values_.empty(); }

private:
    // Codes that begin a number, more than a walk keeps at hand: searched the slow way.
    static constexpr size_t kMostMet = 24;
    // A slot holds a node (0 and up), nothing, or a code that ends a path (its value, encoded).
    static constexpr int32_t kNone = -1;
    static int32_t leaf(int32_t value) { return -2 - value; }
    static int32_t valueOfLeaf(int32_t slot) { return -2 - slot; }

    // A digit leads on through its slot; other characters, rare in codes, through `other_`.
    struct Node {
        int32_t digit[10] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
        int32_t value = -1;  // of the code that ends at this node
    };
    // A value in a struct of its own: a vector of bool would give no element to point at.
    struct Slot {
        V value;
    };

    static uint64_t otherKey(int32_t node, char c)
    {
        return static_cast<uint64_t>(node) << 8 | static_cast<unsigned char>(c);
    }

    int32_t child(int32_t node, char c) const
    {
        if (c >= '0' && c <= '9')
            return nodes_[static_cast<size_t>(node)].digit[c - '0'];
        const auto it = other_.find(otherKey(node, c));
        return it == other_.end() ? kNone : it->second;
    }

    int32_t& slotOf(int32_t node, char c)
    {
        if (c >= '0' && c <= '9')
            return nodes_[static_cast<size_t>(node)].digit[c - '0'];
        return other_.try_emplace(otherKey(node, c), kNone).first->second;
    }

    // The node that c leads to from node, made when there is none; a code that ended there
    // becomes the value of the new node.
    int32_t innerChild(int32_t node, char c)
    {
        const int32_t slot = slotOf(node, c);
        if (slot >= 0)
            return slot;
        const auto made = static_cast<int32_t>(nodes_.size());
        nodes_.emplace_back();
        if (slot != kNone)
            nodes_.back().value = valueOfLeaf(slot);
        slotOf(node, c) = made;  // again: the new node may have moved the nodes
        return made;
    }

    int32_t newValue(V value)
    {
        values_.push_back(Slot{std::move(value)});
        return static_cast<int32_t>(values_.size() - 1);
    }

    // Down the number first, then the codes met on the way back up: longest first.
    template <class Fn>
    bool longestFirstDeep(int32_t slot, std::string_view number, size_t depth, size_t minLength, size_t maxLength,
                          Fn& fn) const
    {
        if (slot >= 0 && depth < maxLength)
            if (const int32_t next = child(slot, number[depth]); next != kNone)
                if (longestFirstDeep(next, number, depth + 1, minLength, maxLength, fn))
                    return true;
        const int32_t v = slot >= 0 ? nodes_[static_cast<size_t>(slot)].value : valueOfLeaf(slot);
        return v >= 0 && depth >= minLength && fn(depth, values_[static_cast<size_t>(v)].value);
    }

    std::vector<Node> nodes_;
    std::unordered_map<uint64_t, int32_t> other_;
    std::vector<Slot> values_;
    size_t longest_ = 0;
};

}  // namespace klv::calc
