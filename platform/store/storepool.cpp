#include "platform/store/storepool.h"

#include "platform/fs/paths.h"

#include <sys/stat.h>

#include <algorithm>

namespace klv {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The folder as Database names it.
std::string folderKey(std::string_view folder)
{
    return folder.empty() ? std::string("./") : paths::withTrailingSlash(paths::toSlashes(folder));
}

// The store file's identity on the disk; zeros when it is not there.
std::pair<uint64_t, uint64_t> identity(const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

// A write-ahead log longer than this is emptied when its connection is given back.
constexpr int64_t kKeptWalBytes = 4 * 1024 * 1024;

// Lets go of the pages the connection holds in its cache (the schema stays read; a page read
// again comes from the system's cache of the file), and empties the store's write-ahead log once
// it is long, when nobody writes or reads through it (without waiting for them: then it is tried
// at the next giving back). False when the store failed, and the connection is better closed.
bool lighten(Database& db)
{
    struct stat st {};
    const bool longWal = ::stat((db.file() + "-wal").c_str(), &st) == 0 && st.st_size > kKeptWalBytes;
    try {
        db.exec("PRAGMA shrink_memory");
        if (!longWal)
            return true;
        db.emptyWalNow();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

}  // namespace

StorePool::Lease::Lease(StorePool* pool, std::unique_ptr<Database> db, uint64_t device, uint64_t inode)
    : pool_(pool), db_(std::move(db)), device_(device), inode_(inode)
{
}

StorePool::Lease::Lease(Lease&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)),
      db_(std::move(other.db_)),
      device_(other.device_),
      inode_(other.inode_)
{
}

StorePool::Lease& StorePool::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        if (pool_ && db_)
            pool_->giveBack(std::move(db_), device_, inode_);
        pool_ = std::exchange(other.pool_, nullptr);
        db_ = std::move(other.db_);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

StorePool::Lease::~Lease()
{
    if (pool_ && db_)
        pool_->giveBack(std::move(db_), device_, inode_);
}

StorePool::StorePool(Bounds bounds) : bounds_(bounds) {}

StorePool::~StorePool() { clear(); }

StorePool::Lease StorePool::take(std::string_view folder)
{
    const std::string key = folderKey(folder);
    while (true) {
        Idle found;
        std::vector<std::unique_ptr<Database>> closing;
        {
            std::lock_guard lock(mutex_);
            trimLocked(closing, SteadyClock::now());
            const auto it = idle_.find(key);
            if (it == idle_.end())
                break;
            found = std::move(it->second.back());
            it->second.pop_back();
            --idleCount_;
            if (it->second.empty())
                idle_.erase(it);
        }
        // A store put back from a copy, or removed, since the connection was opened: what it
        // would read is not the folder's store any more.
        if (identity(found.db->file()) == std::make_pair(found.device, found.inode))
            return Lease(this, std::move(found.db), found.device, found.inode);
    }
    auto db = std::make_unique<Database>(key);
    const auto [device, inode] = identity(db->file());
    return Lease(this, std::move(db), device, inode);
}

void StorePool::giveBack(std::unique_ptr<Database> db, uint64_t device, uint64_t inode)
{
    // What a borrower left open would hold a read or a write of the store for the next one.
    if (db->inTransaction() || db->hasActiveStatements() || !lighten(*db))
        return;
    std::vector<std::unique_ptr<Database>> closing;
    std::lock_guard lock(mutex_);
    const auto now = SteadyClock::now();
    std::vector<Idle>& folder = idle_[db->folder()];
    folder.push_back(Idle{std::move(db), device, inode, now});
    ++idleCount_;
    trimLocked(closing, now);
}

void StorePool::trimLocked(std::vector<std::unique_ptr<Database>>& closing, SteadyClock::time_point now)
{
    for (auto it = idle_.begin(); it != idle_.end();) {
        std::vector<Idle>& waiting = it->second;
        // The oldest are first.
        size_t drop = waiting.size() > bounds_.idlePerFolder ? waiting.size() - bounds_.idlePerFolder : 0;
        while (drop < waiting.size() && now - waiting[drop].since > bounds_.idleFor)
            ++drop;
        for (size_t i = 0; i < drop; ++i)
            closing.push_back(std::move(waiting[i].db));
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(drop));
        idleCount_ -= drop;
        it = waiting.empty() ? idle_.erase(it) : std::next(it);
    }
    while (idleCount_ > bounds_.mostIdle) {
        auto oldest = idle_.end();
        for (auto it = idle_.begin(); it != idle_.end(); ++it)
            if (oldest == idle_.end() || it->second.front().since < oldest->second.front().since)
                oldest = it;
        closing.push_back(std::move(oldest->second.front().db));
        oldest->second.erase(oldest->second.begin());
        --idleCount_;
        if (oldest->second.empty())
            idle_.erase(oldest);
    }
}

void StorePool::sweep()
{
    std::map<std::string, std::vector<Idle>, std::less<>> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(idle_);
        idleCount_ = 0;
    }
    // Looked at without the lock: a look at the disk for each.
    const auto now = SteadyClock::now();
    std::vector<std::unique_ptr<Database>> closing;
    for (auto& [folder, list] : waiting)
        for (Idle& i : list)
            if (now - i.since > bounds_.idleFor || identity(i.db->file()) != std::make_pair(i.device, i.inode))
                closing.push_back(std::move(i.db));
    std::lock_guard lock(mutex_);
    for (auto& [folder, list] : waiting)
        for (Idle& i : list)
            if (i.db) {
                std::vector<Idle>& kept = idle_[folder];
                kept.push_back(std::move(i));
                ++idleCount_;
            }
    // Those given back meanwhile came later: the oldest stay first.
    for (auto& [folder, list] : idle_)
        std::stable_sort(list.begin(), list.end(), [](const Idle& a, const Idle& b) { return a.since < b.since; });
    trimLocked(closing, now);
}

void StorePool::setMostIdle(size_t most)
{
    std::vector<std::unique_ptr<Database>> closing;
    std::lock_guard lock(mutex_);
    bounds_.mostIdle = most;
    trimLocked(closing, SteadyClock::now());
}

void StorePool::clear()
{
    std::map<std::string, std::vector<Idle>, std::less<>> closing;
    std::lock_guard lock(mutex_);
    closing.swap(idle_);
    idleCount_ = 0;
}

size_t StorePool::idle() const
{
    std::lock_guard lock(mutex_);
    return idleCount_;
}

}  // namespace klv
