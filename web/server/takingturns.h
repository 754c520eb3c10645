#pragma once
// Items waiting for a worker, taken by client address in turn: each address's oldest first, and
// one address after another, so that one address with many requests waiting (many connections
// of one client, or of an attack) holds another's single request back by one item at most.

#include <deque>
#include <map>
#include <string>
#include <utility>

namespace klv::web {

template <class Item>
class TakingTurns {
public:
    void push(const std::string& address, Item item)
    {
        std::deque<Item>& waiting = waiting_[address];
        if (waiting.empty())
            turns_.push_back(address);
        waiting.push_back(std::move(item));
        ++size_;
    }

    // The next item; the queue must not be empty.
    Item pop()
    {
        const std::string address = std::move(turns_.front());
        turns_.pop_front();
        const auto it = waiting_.find(address);
        Item item = std::move(it->second.front());
        it->second.pop_front();
        if (it->second.empty())
            waiting_.erase(it);
        else
            turns_.push_back(address);
        --size_;
        return item;
    }

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }

private:
    std::map<std::string, std::deque<Item>> waiting_;
    std::deque<std::string> turns_;  // addresses with items waiting, the next one first
    size_t size_ = 0;
};

}  // namespace klv::web
