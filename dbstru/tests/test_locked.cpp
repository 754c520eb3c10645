// A folder whose tables another process holds locked: a check that must write there fails with
// one message under its prefix, and the caller's next check still runs.

#include "dbstru/klvdbstru.h"
#include "dbstru/tests/dbtestkit.h"
#include "platform/fs/fswords.h"
#include "platform/store/database.h"
#include "testsupport/childprocess.h"
#include "testsupport/lockholder.h"

#include <gmock/gmock.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Another process with a write transaction open on a folder's tables until it is destroyed.
class LockHolder {
public:
    // Forks a child that opens the folder's kalvora.sqlite in WAL mode and holds an exclusive
    // write transaction; the child writes L (or E) on locked_ and then blocks reading release_, so
    // the constructor returns only once the folder is held.
    explicit LockHolder(const std::string& folder)
    {
        if (::pipe(locked_) != 0 || ::pipe(release_) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            sqlite3* db = nullptr;
            char c = 'x';
            const bool ok = sqlite3_open((folder + "kalvora.sqlite").c_str(), &db) == SQLITE_OK
                && sqlite3_exec(db,
                                "PRAGMA journal_mode=WAL; BEGIN EXCLUSIVE; "
                                "CREATE TABLE IF NOT EXISTS klv_lock (x); INSERT INTO klv_lock VALUES (1);",
                                nullptr, nullptr, nullptr)
                    == SQLITE_OK;
            c = ok ? 'L' : 'E';
            (void)!::write(locked_[1], &c, 1);
            (void)!::read(release_[0], &c, 1);
            // The rollback removes klv_lock and its row, leaving the folder's tables as they were.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        char c = 0;
        // A dead child (a failed read) or an E reply throws before any check runs against the
        // folder.
        if (::read(locked_[0], &c, 1) != 1 || c != 'L')
            throw std::runtime_error("the other process could not lock the folder");
    }
    // Sends R to let the child roll back and exit, then waits for it before closing all four pipe
    // ends.
    ~LockHolder()
    {
        const char c = 'R';
        (void)!::write(release_[1], &c, 1);
        if (!klv::testing::childSucceeded(pid_))
            ADD_FAILURE() << "the process holding the folder failed or did not end within a minute";
        for (int fd : {locked_[0], locked_[1], release_[0], release_[1]})
            ::close(fd);
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int locked_[2] = {-1, -1};
    int release_[2] = {-1, -1};
};

class Locked : public CheckTest {
protected:
    // A 100 ms busy timeout makes checks blocked by the lock fail quickly; the destructor sets it
    // back to 20000 ms.
    Locked() { klv::Database::setDefaultBusyTimeoutMs(100); }
    ~Locked() override { klv::Database::setDefaultBusyTimeoutMs(20000); }
};

// messages lists, in order, the exact messages the check must post.
struct LockCase {
    const char* name;
    void (*check)(const char*);
    std::vector<std::string> messages;
};

TEST_F(Locked, EachHandlerGivesOneMessageWithItsPrefix)
{
    // Each names the file another program keeps locked, the store's shared index, and the program.
    LockHolder lock(shared());
    // The expected text: the store's locked words, the shared index file, the lock text and the
    // holder's pid.
    const std::string locked = klv::storeLockedWords() + ": " + shared()
        + "kalvora.sqlite-shm: " + klv::fsText("@cLockHeld") + klv::testing::lockHolderText(lock.pid());
    // letolt's message carries no table prefix.
    const std::vector<LockCase> cases{
        {"log", CHKDB_LOGDB, {"Log.db: " + locked}},
        // One handler for the three code tables.
        {"kodok", CHKDB_KODOKDB, {"Kodok.db: " + locked}},
        // Three tables, three handlers.
        {"szolg", CHKDB_SZOLGDB, {"Szolg.db: " + locked, "Szolgx.db: " + locked, "Szolgn.db: " + locked}},
        {"pppdscr", CHKDB_PPPDSCR, {"ppp.db: " + locked}},
        {"letolt", CHKDB_LETOLTDB, {locked}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessages();
        // The lock stays held across all the cases, so each one fails.
        c.check(shared().c_str());
        EXPECT_THAT(messages(), ElementsAreArray(c.messages));
    }
}

TEST_F(Locked, TheCallersNextCheckStillRuns)
{
    {
        // The lock is released at the end of this block.
        LockHolder lock(shared());
        CHKDB_LOGDB(shared().c_str());
        // The site folder is not locked, so this check runs normally.
        CHKDB_MELLEK(site().c_str());  // another folder
        EXPECT_THAT(messages(),
                    ElementsAre("Log.db: " + klv::storeLockedWords() + ": " + shared() + "kalvora.sqlite-shm: "
                                + klv::fsText("@cLockHeld") + klv::testing::lockHolderText(lock.pid())));
        EXPECT_TRUE(RawDb(site()).hasTable("mellek.dbf"));
        // The failed check created nothing.
        EXPECT_FALSE(RawDb(shared()).hasTable("log.db"));
    }
    clearMessages();
    // With the lock gone, the same check now creates log.db.
    CHKDB_LOGDB(shared().c_str());
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_TRUE(RawDb(shared()).hasTable("log.db"));
}

TEST_F(Locked, ACheckWithNothingToWriteIsNotHeldUp)
{
    // Runs before the lock so the tables exist and are complete.
    CHKDB_TELSZCSOP(site().c_str());
    CHKDB_MELLEK(site().c_str());
    LockHolder lock(site());
    // Rerun under the lock, these find nothing to change and post no message.
    CHKDB_TELSZCSOP(site().c_str());
    CHKDB_MELLEK(site().c_str());
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(Locked, MonthTableConversionHandsTheErrorToTheCaller)
{
    const std::string dat = temp_.sub("_data/SITE1/DAT");
    // One month table in DAT, so the conversion has something to write.
    RawDb(dat).exec("CREATE TABLE \"TO240300.dbf\" (\"EXT\" CHAR(12)); INSERT INTO \"TO240300.dbf\" VALUES ('1')");
    {
        LockHolder lock(dat);
        // Filled in advance so the check can show the buffer gets overwritten.
        char error[64] = "untouched";
        EXPECT_FALSE(CHKDB_DATCONV(site().c_str(), error, sizeof error));
        // Cut to the caller's buffer, between characters.
        const std::string full = klv::storeLockedWords() + ": " + dat + "kalvora.sqlite-shm";
        EXPECT_TRUE(full.starts_with(error)) << error;
        // At most the bytes of one partly cut character (up to 3) and the terminator are unused,
        // so at least 60 of the 64 bytes hold text.
        EXPECT_GE(std::string(error).size(), sizeof error - 4);
        try {
            // The C++ form throws a DbError that reports busy.
            klv::dbstru::CHKDB_DATCONV(site());
            ADD_FAILURE() << "no error";
        } catch (const klv::DbError& e) {
            EXPECT_TRUE(e.isBusy());
        }
        EXPECT_THAT(messages(), IsEmpty());  // the caller shows it, not the library
    }
    char error[64] = "untouched";
    // After the release the conversion succeeds, clears the buffer and numbers the single row 0.
    EXPECT_TRUE(CHKDB_DATCONV(site().c_str(), error, sizeof error));
    EXPECT_STREQ(error, "");
    EXPECT_EQ(RawDb(dat).one("SELECT \"CALLID\" FROM \"TO240300.dbf\""), "0");
}

}  // namespace
