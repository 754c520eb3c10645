/*
 * Counts the bytes each session's work folder takes, and each user's sum, against a bound that is
 * the setting or the disk's room, whichever is less. use admits growth only while the total stays
 * within the bound and, in the bound's last eighth, only while the user stays within its share.
 * All counts sit behind one mutex.
 */
#include "web/core/workroom.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

namespace klv::web {

// A failed statvfs gives the maximum, so taking the min with the setting leaves the setting in
// force; otherwise f_bavail counts blocks free to unprivileged users, each f_frsize bytes.
uint64_t diskRoom(const std::string& folder, uint64_t held)
{
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize + held;
}

WorkRoom::WorkRoom(uint64_t bound, std::function<uint64_t(uint64_t)> folderRoom)
    : bound_(bound), folderRoom_(std::move(folderRoom))
{
}

bool WorkRoom::use(const std::string& session, int user, uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    Use& own = sessions_[session];
    own.user = user;
    // A size equal to or below the session's current size is always accepted; only growth is
    // checked.
    if (bytes > own.bytes) {
        const uint64_t more = bytes - own.bytes;
        const uint64_t bound = folderRoom_ ? std::min(bound_, folderRoom_(total_)) : bound_;
        bool fits = total_ + more <= bound;
        // Example: with a bound of 800 and 750 held, 10 more reaches 760, past 700. With two other
        // users holding some, sharing is 3 and the share is 800 / 4 = 200, so a user holding 150
        // may grow to 160.
        if (fits && total_ + more > bound - bound / 8) {
            uint64_t sharing = 1;
            for (const auto& [other, held] : users_)
                sharing += other != user && held > 0 ? 1 : 0;
            const auto mine = users_.find(user);
            fits = (mine == users_.end() ? 0 : mine->second) + more <= bound / (sharing + 1);
        }
        if (!fits) {
            // The lookup above created the entry; a refused session that held nothing is removed
            // so that no empty entry is left.
            if (own.bytes == 0)
                sessions_.erase(session);
            return false;
        }
    }
    // Adding before subtracting keeps the unsigned sums from going below zero while a folder
    // shrinks.
    users_[user] += bytes;
    users_[user] -= own.bytes;
    total_ += bytes;
    total_ -= own.bytes;
    own.bytes = bytes;
    if (users_[user] == 0)
        users_.erase(user);
    return true;
}

void WorkRoom::release(const std::string& session)
{
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(session);
    if (it == sessions_.end())
        return;
    if (const auto user = users_.find(it->second.user); user != users_.end()) {
        user->second -= it->second.bytes;
        if (user->second == 0)
            users_.erase(user);
    }
    total_ -= it->second.bytes;
    sessions_.erase(it);
}

uint64_t WorkRoom::held() const
{
    std::lock_guard lock(mutex_);
    return total_;
}

uint64_t WorkRoom::heldBy(int user) const
{
    std::lock_guard lock(mutex_);
    const auto it = users_.find(user);
    return it == users_.end() ? 0 : it->second;
}

}  // namespace klv::web
