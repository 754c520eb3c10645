#include "platform/store/storepool.h"

#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace {

using klv::Database;
using klv::StorePool;

// A connection's own mark: a temporary table lives as long as its connection.
void mark(Database& db) { db.exec("CREATE TEMP TABLE lent (x INTEGER)"); }
bool marked(Database& db) { return db.tableExistsIn("temp", "lent"); }

StorePool::Bounds bounds(size_t perFolder = 8, size_t most = 16)
{
    return StorePool::Bounds{perFolder, most, std::chrono::seconds(300)};
}

TEST(StorePool, AConnectionGivenBackIsLentAgain)
{
    klv::testing::TempFolder dir;
    StorePool pool(bounds());
    {
        StorePool::Lease lease = pool.take(dir.path());
        mark(*lease);
        lease->exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)");
    }
    EXPECT_EQ(pool.idle(), 1u);
    StorePool::Lease again = pool.take(dir.path());
    EXPECT_TRUE(marked(*again)) << "the same connection";
    EXPECT_EQ(pool.idle(), 0u);
    StorePool::Lease second = pool.take(dir.path());
    EXPECT_FALSE(marked(*second)) << "a lent connection is nobody else's";
}

// One given back inside a transaction, or with a statement still reading, holds the store for
// the next borrower: it is closed instead.
TEST(StorePool, AConnectionLeftInTheMiddleIsNotKept)
{
    klv::testing::TempFolder dir;
    {
        Database db(dir.path());
        db.exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
    }
    StorePool pool(bounds());
    {
        StorePool::Lease lease = pool.take(dir.path());
        mark(*lease);
        lease->exec("BEGIN");
    }
    EXPECT_EQ(pool.idle(), 0u);
    {
        klv::Statement reading;
        {
            StorePool::Lease lease = pool.take(dir.path());
            EXPECT_FALSE(marked(*lease));
            mark(*lease);
            reading = lease->prepare("SELECT x FROM t");
            ASSERT_TRUE(reading.next());
        }
        EXPECT_EQ(pool.idle(), 0u);
    }
    StorePool::Lease fresh = pool.take(dir.path());
    EXPECT_FALSE(marked(*fresh));
}

// A store put back from a copy while its connection waited: the next borrower reads the copy.
TEST(StorePool, AStoreReplacedSinceIsOpenedAnew)
{
    klv::testing::TempFolder dir;
    const std::string other = dir.sub("other");
    {
        Database db(dir.path());
        db.exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)");
        Database copy(other);
        copy.exec("PRAGMA journal_mode=DELETE; CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (2)");
    }
    StorePool pool(bounds());
    {
        StorePool::Lease lease = pool.take(dir.path());
        EXPECT_EQ(lease->execute("UPDATE t SET x = x"), 1);
    }
    ASSERT_EQ(pool.idle(), 1u);
    namespace fs = std::filesystem;
    for (const char* side : {"-wal", "-shm"})
        fs::remove(dir.path() + std::string(klv::kStoreFileName) + side);
    fs::rename(other + klv::kStoreFileName, dir.path() + klv::kStoreFileName);
    StorePool::Lease lease = pool.take(dir.path());
    klv::Statement st = lease->prepare("SELECT x FROM t");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field(0).integer(), 2);
}

// The files of a connection whose folder was removed (a session's work folder), as the system
// keeps them open.
int removedFilesHeld(const std::string& folder)
{
    int held = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        held += target.starts_with(folder) && target.ends_with(" (deleted)");
    }
    return held;
}

// A folder removed while its connection waits: the sweep closes it, and its files' room goes back.
TEST(StorePool, TheSweepClosesConnectionsOfStoresGone)
{
    klv::testing::TempFolder dir;
    const std::string work = dir.sub("work"), kept = dir.sub("kept");
    StorePool pool(bounds());
    {
        StorePool::Lease a = pool.take(work), b = pool.take(kept);
        a->exec("CREATE TABLE t (x INTEGER)");
    }
    std::filesystem::remove_all(work);
    EXPECT_GT(removedFilesHeld(work), 0);
    pool.sweep();
    EXPECT_EQ(removedFilesHeld(work), 0);
    EXPECT_EQ(pool.idle(), 1u) << "the other folder's connection stays";
}

// Another connection writes a long transaction and closes while a connection of the pool waits:
// the write-ahead log, which its last connection would have removed, is emptied when the waiting
// one is given back, so that the store does not keep a second copy of that transaction.
TEST(StorePool, ALongWriteAheadLogIsEmptiedWhenGivenBack)
{
    klv::testing::TempFolder dir;
    StorePool pool(bounds());
    {
        StorePool::Lease lease = pool.take(dir.path());
        lease->exec("CREATE TABLE t (x BLOB)");
    }
    {
        Database writer(dir.path());
        writer.exec("PRAGMA wal_autocheckpoint = 0; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                    "FROM n WHERE i < 3000) INSERT INTO t SELECT randomblob(4000) FROM n; COMMIT");
    }
    const std::string wal = dir.path() + klv::kStoreFileName + "-wal";
    ASSERT_GT(std::filesystem::file_size(wal), 8u << 20);
    {
        StorePool::Lease lease = pool.take(dir.path());
        klv::Statement st = lease->prepare("SELECT COUNT(*) FROM t");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.field(0).integer(), 3000);
    }
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
    EXPECT_EQ(pool.idle(), 1u);

    // Emptied without waiting, the connection still waits for another writer as every one does.
    StorePool::Lease lease = pool.take(dir.path());
    Database other(dir.path());
    other.exec("BEGIN IMMEDIATE");
    std::thread letGo([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.exec("COMMIT");
    });
    EXPECT_NO_THROW({
        klv::Transaction tx(*lease);
        lease->exec("DELETE FROM t");
        tx.commit();
    });
    letGo.join();
}

TEST(StorePool, KeepsNoMoreThanItsBounds)
{
    klv::testing::TempFolder dir;
    const std::string a = dir.sub("a"), b = dir.sub("b");
    StorePool pool(bounds(2, 3));
    {
        StorePool::Lease a1 = pool.take(a), a2 = pool.take(a), a3 = pool.take(a);
        StorePool::Lease b1 = pool.take(b), b2 = pool.take(b);
    }
    EXPECT_EQ(pool.idle(), 3u) << "two of a folder, three in all";
    pool.setMostIdle(1);
    EXPECT_EQ(pool.idle(), 1u);
    pool.clear();
    EXPECT_EQ(pool.idle(), 0u);
}

}  // namespace
