#pragma once
// The room the sessions' work folders take on the data folder's disk (each query copies its
// period's calls and its ordered result there), counted per session and user and bounded: by its
// setting and by what the disk has (its free room and what the work folders already take), so
// that queries cannot fill the disk the call tables live on. While there is room a user may use
// it; its last eighth is kept for users who hold less than their share (the room divided among
// the users holding some, and one more), so the user over its share is refused first.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace klv::web {

class WorkRoom {
public:
    // folderRoom: the room the disk has for the work folders now, told what they take (its free
    // bytes and those); empty: only the bound.
    explicit WorkRoom(uint64_t bound, std::function<uint64_t(uint64_t held)> folderRoom = {});

    // The session's work folder now takes `bytes`: true and counted when that fits (or it took
    // no more than before), false when its growth does not fit (it stays counted as before).
    bool use(const std::string& session, int user, uint64_t bytes);
    // The session's work folder is gone.
    void release(const std::string& session);

    uint64_t held() const;
    uint64_t heldBy(int user) const;

private:
    struct Use {
        int user = 0;
        uint64_t bytes = 0;
    };
    const uint64_t bound_;
    const std::function<uint64_t(uint64_t)> folderRoom_;
    mutable std::mutex mutex_;
    std::map<std::string, Use> sessions_;
    std::map<int, uint64_t> users_;
    uint64_t total_ = 0;
};

// The room a folder's disk has for files of its own: its free bytes and `held` that they take.
uint64_t diskRoom(const std::string& folder, uint64_t held);

}  // namespace klv::web
