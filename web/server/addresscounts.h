#pragma once
// What each client address holds of the server: its open connections, and the bytes of answers
// built for it that wait for its clients to take them. An open connection owns its share (a
// Share), and gives it back when it goes, whichever way it ends; so no path that ends a
// connection can leave an address counted for connections it no longer has.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace klv::web {

class AddressCounts {
public:
    // A connection's share of its address: one connection, and the answer bytes it holds.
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
        // The bytes of answers this connection now holds, waiting to be taken.
        void holdAnswerBytes(uint64_t bytes);

    private:
        friend class AddressCounts;
        Share(AddressCounts* owner, std::string address) : owner_(owner), address_(std::move(address)) {}
        void giveBack();

        AddressCounts* owner_ = nullptr;
        std::string address_;
        uint64_t answerBytes_ = 0;
    };

    // Told the number of open connections whenever it changes (on the thread that changed it,
    // not while a lock is held).
    explicit AddressCounts(std::function<void(int open)> onOpenChanged);

    // A share for a new connection of the address; `open` is then the number of open
    // connections.
    Share take(const std::string& address, int& open);

    int open() const;
    int connectionsOf(const std::string& address) const;
    uint64_t answerBytesOf(const std::string& address) const;
    // Whether the answers of all addresses hold `bound` bytes or more, and this address holds
    // as many as any other.
    bool holdsTheMostBeyond(const std::string& address, uint64_t bound) const;
    // Every address that holds a connection, with the number it holds.
    std::map<std::string, int> connections() const;

private:
    struct Held {
        int connections = 0;
        uint64_t answerBytes = 0;
    };

    const std::function<void(int)> onOpenChanged_;
    mutable std::mutex mutex_;
    std::map<std::string, Held> held_;
    int open_ = 0;
    uint64_t answerBytes_ = 0;
};

}  // namespace klv::web
