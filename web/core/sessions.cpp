/*
 * Session life and lookup. A Session gets a fresh random token and natural column settings. When
 * the last holder lets go, its work folder, work-room share and tmp outputs are removed.
 * SessionList keeps each session with its last access time under one mutex. Each path that ends a
 * session marks it closed and moves its pointer into a local declared before the lock_guard, so
 * the session is freed only after the mutex is released.
 */
#include "web/core/sessions.h"

#include "common/clock.h"
#include "platform/fs/paths.h"
#include "web/core/workroom.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <sys/random.h>

namespace klv::web {

std::string randomHexId()
{
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may fill fewer bytes than asked, or be interrupted. The loop keeps going until
        // all 16 bytes are filled, and any other error throws.
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<size_t>(n);
    }
    // Upper-case hex, high nibble first: 16 bytes give 32 digits.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// sysDataPath copies the member dataPath, which is declared and so initialized earlier, not the
// moved-from parameter.
Session::Session(std::string sessionId, std::string peerAddress, std::string name, std::string dataFolder,
                 std::string documentRoot, int rightBits, int user)
    : id(std::move(sessionId)),
      token(randomHexId()),
      peer(std::move(peerAddress)),
      userName(std::move(name)),
      dataPath(std::move(dataFolder)),
      docDir(std::move(documentRoot)),
      userId(user),
      rights(rightBits),
      sysDataPath(dataPath)
{
    for (int k = 0; k < kResultColumns; ++k) {
        columnIndex[static_cast<size_t>(k)] = k;
        columnVisible[static_cast<size_t>(k)] = true;
    }
}

Session::~Session()
{
    // Errors are ignored here, since a destructor must not throw.
    std::error_code ec;
    std::filesystem::remove_all(workFolder(), ec);
    if (workRoom)
        workRoom->release(id);
    std::string unused;
    removeOutputs(unused);
}

bool Session::removeOutputs(std::string& error) const
{
    for (const std::string& name : outputNames()) {
        const std::string path = paths::joinPath(docDir, "tmp/" + name);
        std::error_code ec;
        // A file that is not there is no error. The first file that cannot be removed stops the
        // loop and leaves the later ones in place.
        if (!std::filesystem::remove(path, ec) && ec) {
            error = path + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// dataPath is joined with no separator, so "/d/" and id "AB" give "/d/_wwwtmp/AB/".
std::string Session::workFolder() const { return dataPath + "_wwwtmp/" + id + "/"; }

std::vector<std::string> Session::outputNames() const
{
    return {"busy" + id + ".png", "sum" + id + ".xls", "det" + id + ".xls", "busy" + id + ".xls"};
}

std::shared_ptr<Session> SessionList::add(std::shared_ptr<Session> session, size_t most, bool* ended)
{
    std::shared_ptr<Session> gone;  // freed outside the lock: freeing deletes files
    std::lock_guard lock(mutex_);
    size_t own = 0;
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->session->userId != session->userId)
            continue;
        ++own;
        // Only sessions with no running worker may be given up, and the least recently used of
        // them is chosen.
        if (!it->session->busy && (oldest == entries_.end() || it->lastAccess < oldest->lastAccess))
            oldest = it;
    }
    if (ended)
        *ended = false;
    // For example, with most=3 and three sessions already held, the oldest idle one ends. If all
    // three are busy, nothing is added and null is returned.
    if (own >= most) {
        if (oldest == entries_.end())
            return nullptr;
        oldest->session->closed = true;
        gone = std::move(oldest->session);
        entries_.erase(oldest);
        if (ended)
            *ended = true;
    }
    entries_.push_back({session, Clock::now()});
    return session;
}

size_t SessionList::countOf(int userId) const
{
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.session->userId == userId; }));
}

std::shared_ptr<Session> SessionList::find(std::string_view id) const
{
    // An empty id never matches, and the lock is not taken for it.
    if (id.empty())
        return nullptr;
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
        if (e.session->id == id)
            return e.session;
    return nullptr;
}

bool SessionList::remove(std::string_view id)
{
    std::shared_ptr<Session> gone;  // freed outside the lock: freeing deletes files
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->session->id == id) {
            it->session->closed = true;
            gone = std::move(it->session);
            entries_.erase(it);
            return true;
        }
    return false;
}

bool SessionList::expired(const Entry& e, int timeOutMinutes)
{
    // Minutes become seconds in 64 bits before being added.
    return Clock::now() > e.lastAccess.addSeconds(int64_t{timeOutMinutes} * 60);
}

bool SessionList::alive(const std::shared_ptr<Session>& session, int timeOutMinutes)
{
    std::shared_ptr<Session> gone;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->session != session)
            continue;
        if (!expired(*it, timeOutMinutes)) {
            it->lastAccess = Clock::now();
            return true;
        }
        // An expired busy session stays listed and is still reported dead. The sweep ends it once
        // its worker is done.
        if (!session->busy) {
            session->closed = true;
            gone = std::move(it->session);
            entries_.erase(it);
        }
        return false;
    }
    return false;
}

int SessionList::sweep(int timeOutMinutes)
{
    std::vector<std::shared_ptr<Session>> gone;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Busy sessions survive the sweep even when expired.
        if (expired(*it, timeOutMinutes) && !it->session->busy) {
            it->session->closed = true;
            gone.push_back(std::move(it->session));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    return static_cast<int>(gone.size());
}

void SessionList::removeUser(int userId)
{
    // Declared before the lock, so the ended sessions are freed after it is released.
    std::vector<std::shared_ptr<Session>> gone;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->session->userId == userId) {
            it->session->closed = true;
            gone.push_back(std::move(it->session));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void SessionList::clear()
{
    // The swap empties the list under the lock. The sessions are freed when gone is destroyed
    // after the lock_guard.
    std::vector<Entry> gone;
    std::lock_guard lock(mutex_);
    for (Entry& e : entries_)
        e.session->closed = true;
    gone.swap(entries_);
}

size_t SessionList::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::vector<std::string> SessionList::userNames() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Entry& e : entries_)
        names.push_back(e.session->userName);
    return names;
}

std::vector<std::shared_ptr<Session>> SessionList::all() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Session>> out;
    for (const Entry& e : entries_)
        out.push_back(e.session);
    return out;
}

}  // namespace klv::web
