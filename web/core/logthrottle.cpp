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
        for (const auto& [key, count] : counts_) {
            if (count.leftLines == 0)
                continue;
            const size_t cut = key.find('\n');
            left.push_back({key.substr(0, cut), key.substr(cut + 1), count.leftLines, count.leftBytes});
        }
        std::sort(left.begin(), left.end(), [](const LeftOut& a, const LeftOut& b) { return a.lines > b.lines; });
        if (ended_.empty() && (!left.empty() || untrackedLines_ > 0))
            ended_.fromMs = windowStart_;
        for (size_t i = 0; i < left.size(); ++i) {
            if (ended_.named.size() < bounds_.namedInSummary) {
                ended_.named.push_back(std::move(left[i]));
            } else {
                ended_.otherLines += left[i].lines;
                ++ended_.otherKinds;
            }
        }
        if (untrackedLines_ > 0) {
            ended_.otherLines += untrackedLines_;
            ++ended_.otherKinds;
        }
        if (!ended_.empty())
            ended_.toMs = std::clamp(nowMs, windowStart_, windowStart_ + bounds_.windowMs);
    }
    counts_.clear();
    allWritten_ = 0;
    untrackedLines_ = 0;
    windowStart_ = nowMs;
    windowOpen_ = true;
}

bool LogThrottle::admit(std::string_view address, std::string_view kind, size_t bytes, int64_t nowMs)
{
    roll(nowMs);
    std::string key;
    key.reserve(address.size() + kind.size() + 1);
    key.append(address).append(1, '\n').append(kind);
    auto it = counts_.find(key);
    if (it == counts_.end() && counts_.size() < bounds_.trackedKinds)
        it = counts_.emplace(std::move(key), Count{}).first;
    Count* count = it == counts_.end() ? nullptr : &it->second;
    // Beyond the kinds counted apart only the bound of all lines holds; it is enough for the
    // growth of the log.
    if (allWritten_ + bytes > bounds_.allBytes || (count && count->written + bytes > bounds_.perKindBytes)) {
        if (count) {
            ++count->leftLines;
            count->leftBytes += bytes;
        } else {
            ++untrackedLines_;
        }
        return false;
    }
    allWritten_ += bytes;
    if (count)
        count->written += bytes;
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
