#pragma once
// A page is built in steps, and between two of them the server may stop it: its client has gone,
// the server has no room for what it holds (not yet, when the page waits for it in turn and is
// built again once it has it, or never), or the server stops. A page builder calls step() as it
// goes (the template filler does, every few rows); the server's side of the watch throws
// BuildStopped, which the dispatch turns into the answer (none for a client that has gone, or for
// a page that waits for room).

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace klv::web {

class BuildStopped : public std::runtime_error {
public:
    enum class Why { ClientGone, NoRoom, WaitForRoom, ServerStopping };
    explicit BuildStopped(Why why) : std::runtime_error(text(why)), why_(why) {}
    Why why() const { return why_; }

private:
    static const char* text(Why why)
    {
        switch (why) {
        case Why::ClientGone:
            return "the client has gone";
        case Why::NoRoom:
            return "no room for the answer";
        case Why::WaitForRoom:
            return "the answer waits for room";
        case Why::ServerStopping:
            break;
        }
        return "the server stops";
    }
    Why why_;
};

class BuildWatch {
public:
    virtual ~BuildWatch() = default;
    // bytesHeld: the memory the page holds so far. Throws BuildStopped when the build must stop.
    virtual void step(size_t bytesHeld) = 0;
    // The page will hold at most pageBytes: the room for them, and for its answer's temporary
    // file, is taken now, before the page is built, so that a page that cannot be answered yet
    // waits for its room before any of its work is done. Throws BuildStopped when there is no
    // room.
    virtual void expect(size_t pageBytes) { (void)pageBytes; }
    // The request names a session of this user: what its answer holds is the user's, from
    // whichever address it asks.
    virtual void party(std::string_view user) { (void)user; }
};

}  // namespace klv::web
