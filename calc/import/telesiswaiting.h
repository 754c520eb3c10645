#pragma once
// The TELESIS waiting list: raw lines that wait for their partners, in the order they came.
// The preparation looks lines up by two keys, always the latest match first; both are indexed,
// so that a large file whose lines mostly wait is not searched from end to end for every line.

#include "calc/import/telesislines.h"

#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace klv::calc {

class TelesisWaitingList {
public:
    // pinKeyLength: characters of PIN_START and an extension, the PIN key at column 73.
    explicit TelesisWaitingList(int pinKeyLength);

    void push(const telesis::Line& line);
    // Removes the latest line when it equals `line`.
    bool popLastIf(const telesis::Line& line);
    // Removes and returns the latest line whose PIN key (column 73) is `key`.
    std::optional<telesis::Line> takeLastByPinKey(const telesis::Line& key);
    // Removes and returns the latest line whose call key (columns 96-99) is `key` and whose day
    // number differs from `day` by at most 1.
    std::optional<telesis::Line> takeLastByCallKey(const telesis::Line& key, int64_t day);

    std::vector<telesis::Line> lines() const;
    bool empty() const { return alive_.empty(); }

private:
    struct Entry {
        telesis::Line line;
        telesis::Line pinKey, callKey;
        int64_t day = 0;
    };
    void remove(size_t index);

    int pinKeyLength_;
    std::vector<Entry> entries_;  // every line added; removed ones leave the sets below
    std::set<size_t> alive_;
    std::unordered_map<telesis::Line, std::set<size_t>> byPinKey_, byCallKey_;
};

}  // namespace klv::calc
