#pragma once
// Connections to folders' stores kept open between the pieces of a program's work. Opening a
// store reads its whole schema, and the table rules' triggers make that schema long (a
// connection then holds some hundreds of kB of it): a program that works with the same stores
// again and again (the web server, a page at a time) takes a connection here and gives it back,
// so that the schema is read once for each connection kept rather than at every page.
//
// A connection lent is the borrower's alone (one thread at a time). One given back inside a
// transaction, or with a statement still reading, is closed rather than kept. A store file
// replaced (a copy put back) or removed since its connection was opened is opened anew. At most
// idlePerFolder connections of a folder, and mostIdle in all, wait to be taken again; one that
// waited longer than idleFor is closed. A connection that waits holds the store's schema but none
// of its pages, so that the connections kept cost little memory. A connection that waits keeps
// its store's write-ahead log
// from being removed when another connection closes: a log grown long (a big transaction of
// another connection) is emptied when its connection is given back, if nobody uses it then.

#include "platform/store/database.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace klv {

class StorePool {
public:
    struct Bounds {
        size_t idlePerFolder = 8;
        size_t mostIdle = 16;
        std::chrono::seconds idleFor{300};
    };

    // A connection taken from the pool, given back when the lease goes.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        Database& operator*() const { return *db_; }
        Database* operator->() const { return db_.get(); }

    private:
        friend class StorePool;
        Lease(StorePool* pool, std::unique_ptr<Database> db, uint64_t device, uint64_t inode);

        StorePool* pool_ = nullptr;
        std::unique_ptr<Database> db_;
        uint64_t device_ = 0, inode_ = 0;
    };

    explicit StorePool(Bounds bounds);
    ~StorePool();
    StorePool(const StorePool&) = delete;
    StorePool& operator=(const StorePool&) = delete;

    // A connection to the store of folder, opened when none waits; throws DbError as Database
    // does. The pool must outlive its leases.
    Lease take(std::string_view folder);
    // Lowers the most connections that wait in all (the open files a program may hold are few).
    void setMostIdle(size_t most);
    // Closes the connections that waited longer than idleFor, and those whose store has gone or
    // was replaced (a session's work folder removed), so that they hold no removed file's room.
    void sweep();
    // Closes the connections that wait.
    void clear();
    // The connections that wait to be taken again.
    size_t idle() const;

private:
    struct Idle {
        std::unique_ptr<Database> db;
        uint64_t device = 0, inode = 0;
        std::chrono::steady_clock::time_point since;
    };
    void giveBack(std::unique_ptr<Database> db, uint64_t device, uint64_t inode);
    // With the lock held: the connections beyond the bounds or waiting too long, to be closed.
    void trimLocked(std::vector<std::unique_ptr<Database>>& closing, std::chrono::steady_clock::time_point now);

    Bounds bounds_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Idle>, std::less<>> idle_;  // by folder, the latest given back last
    size_t idleCount_ = 0;
};

}  // namespace klv
