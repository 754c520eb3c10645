#include "web/core/logthrottle.h"

#include <algorithm>

namespace klv::web {

LogThrottle::LogThrottle(Bounds bounds) : bounds_(bounds) {}

void LogThrottle::roll(int64_t nowMs)
{
    // A clock set back starts a window anew.
    if (windowOpen_ && nowMs >= windowStart_ && nowMs - windowStart_ < bounds_.windowMs)
        return;
    if (windowOpen_) {
        std::vector<LeftOut> left;
        for (const auto& [address, count] : addresses_) {
            LeftOut out{address, {}, 0, 0};
            for (const auto& [kind, c] : count.kinds) {
                if (c.leftLines == 0)
                    continue;
                out.kinds[kind] = c.leftLines;
                out.lines += c.leftLines;
                out.bytes += c.leftBytes;
            }
            if (out.lines > 0)
                left.push_back(std::move(out));
        }
        // Logins left out first, then the most lines left out.
        std::sort(left.begin(), left.end(), [](const LeftOut& a, const LeftOut& b) {
            return a.logins() != b.logins() ? a.logins() : a.lines > b.lines;
        });
        if (ended_.empty() && (!left.empty() || untrackedLines_ > 0))
            ended_.fromMs = windowStart_;
        for (LeftOut& l : left) {
            if (l.logins() || ended_.named.size() < bounds_.namedInSummary) {
                ended_.named.push_back(std::move(l));
            } else {
                ended_.otherLines += l.lines;
                ++ended_.otherAddresses;
            }
        }
        ended_.untrackedLines += untrackedLines_;
        if (!ended_.empty())
            ended_.toMs = std::clamp(nowMs, windowStart_, windowStart_ + bounds_.windowMs);
    }
    addresses_.clear();
    allWritten_ = 0;
    tracked_ = 0;
    writers_ = 0;
    untrackedLines_ = 0;
    windowStart_ = nowMs;
    windowOpen_ = true;
}

// Within the bound of all lines: up to its last eighth for anybody, beyond it only for an
// address below the share it would keep if one more came. One not counted apart has no share.
bool LogThrottle::withinAll(const AddressCount* address, size_t bytes) const
{
    const uint64_t all = bounds_.allBytes;
    if (allWritten_ + bytes > all)
        return false;
    if (allWritten_ + bytes <= all - all / 8)
        return true;
    if (!address)
        return false;
    const uint64_t others = writers_ - (address->written > 0 ? 1 : 0);
    return address->written + bytes <= all / (others + 2);
}

bool LogThrottle::admit(std::string_view address, std::string_view kind, size_t bytes, int64_t nowMs)
{
    roll(nowMs);
    const size_t most = bounds_.trackedKinds + (kind == kLoginLines ? bounds_.trackedLogins : 0);
    auto at = addresses_.find(address);
    if (at == addresses_.end() && tracked_ < most) {
        at = addresses_.emplace(std::string(address), AddressCount{}).first;
        ++tracked_;
    }
    AddressCount* own = at == addresses_.end() ? nullptr : &at->second;
    Count* count = nullptr;
    if (own) {
        auto it = own->kinds.find(kind);
        if (it == own->kinds.end() && tracked_ < most) {
            it = own->kinds.emplace(std::string(kind), Count{}).first;
            ++tracked_;
        }
        count = it == own->kinds.end() ? nullptr : &it->second;
    }
    // Beyond the kinds counted apart only the bound of all lines holds; it is enough for the
    // growth of the log.
    if (!withinAll(count ? own : nullptr, bytes) || (count && count->written + bytes > bounds_.perKindBytes)) {
        if (count) {
            ++count->leftLines;
            count->leftBytes += bytes;
        } else {
            ++untrackedLines_;
        }
        return false;
    }
    allWritten_ += bytes;
    if (count) {
        if (own->written == 0)
            ++writers_;
        own->written += bytes;
        count->written += bytes;
    }
    return true;
}

LogThrottle::Summary LogThrottle::summary(int64_t nowMs)
{
    if (windowOpen_)
        roll(nowMs);
    Summary out = std::move(ended_);
    ended_ = Summary();
    return out;
}

}  // namespace klv::web
