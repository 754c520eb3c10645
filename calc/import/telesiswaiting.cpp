/*
 * Keeps waiting lines in an append-only vector and tracks the live ones by index in ordered sets.
 * alive_ holds every live index, and the two key maps hold the live indexes for each PIN key and
 * each call key. Indexes only grow, so the largest index in any set is the latest line; that is
 * why every lookup reads from rbegin. remove takes an index out of all three sets and erases a key
 * whose set becomes empty, so a key that is found always has a live line.
 */
#include "calc/import/telesiswaiting.h"

#include <cstdlib>

namespace klv::calc {

using namespace telesis;

TelesisWaitingList::TelesisWaitingList(int pinKeyLength) : pinKeyLength_(pinKeyLength) {}

void TelesisWaitingList::push(const Line& line)
{
    const size_t index = entries_.size();
    // The keys are cut once, when the line arrives: the PIN key from column 73, the call key from
    // columns 96-99 and the day from columns 3-10. A short line gets shorter or empty keys.
    entries_.push_back(Entry{line, copyAt(line, 73, pinKeyLength_), copyAt(line, 96, 4), TelesisDayNumber(line)});
    alive_.insert(index);
    byPinKey_[entries_.back().pinKey].insert(index);
    byCallKey_[entries_.back().callKey].insert(index);
}

void TelesisWaitingList::remove(size_t index)
{
    const Entry& e = entries_[index];
    alive_.erase(index);
    // The comma expression erases the index first and then tests whether the key's set is now
    // empty.
    if (auto it = byPinKey_.find(e.pinKey); it != byPinKey_.end() && (it->second.erase(index), it->second.empty()))
        byPinKey_.erase(it);
    if (auto it = byCallKey_.find(e.callKey); it != byCallKey_.end() && (it->second.erase(index), it->second.empty()))
        byCallKey_.erase(it);
}

bool TelesisWaitingList::popLastIf(const Line& line)
{
    if (alive_.empty() || entries_[*alive_.rbegin()].line != line)
        return false;
    remove(*alive_.rbegin());
    return true;
}

std::optional<Line> TelesisWaitingList::takeLastByPinKey(const Line& key)
{
    const auto it = byPinKey_.find(key);
    if (it == byPinKey_.end())
        return std::nullopt;
    const size_t index = *it->second.rbegin();
    Line line = entries_[index].line;
    remove(index);
    return line;
}

std::optional<Line> TelesisWaitingList::takeLastByCallKey(const Line& key, int64_t day)
{
    const auto it = byCallKey_.find(key);
    if (it == byCallKey_.end())
        return std::nullopt;
    for (auto i = it->second.rbegin(); i != it->second.rend(); ++i) {
        const int64_t diff = entries_[*i].day - day;
        // A day number within one of the wanted day matches, so a part from the previous or next
        // day still joins. The search runs from the latest line and takes the first match.
        if (diff >= -1 && diff <= 1) {
            const size_t index = *i;
            Line line = entries_[index].line;
            remove(index);
            return line;
        }
    }
    return std::nullopt;
}

std::vector<Line> TelesisWaitingList::lines() const
{
    std::vector<Line> out;
    out.reserve(alive_.size());
    for (size_t i : alive_)
        out.push_back(entries_[i].line);
    return out;
}

}  // namespace klv::calc
