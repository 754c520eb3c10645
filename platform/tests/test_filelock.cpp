// Locks that a user who may only read a folder cannot hold: lock files open to the folder's
// writers only, one found open to more replaced once its lock is taken (its note kept), and a
// held one told with its file; a folder's lock and the single-instance lock that a reader of the
// folder cannot keep from anybody, and a lock held past its bound ended with the file's name.
#include "platform/app/singleinstance.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/filelock.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/lockholder.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;
using klv::FileLock;

unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What a user who may only read the folder gets when trying to hold path under flock: 0 held, 1
// cannot open it, 2 held by another. The test runs as root in CI: the reader is the user nobody.
int readerTriesToHold(const std::string& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            ::_exit(1);
        ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 2);
    }
    const std::optional<int> status = klv::testing::waitForChild(pid);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// A folder that others may read (a temporary folder is its owner's alone).
std::string readableFolder(const klv::testing::TempFolder& tmp, const std::string& name, unsigned mode)
{
    std::filesystem::permissions(tmp.path(), std::filesystem::perms(0755));
    const std::string folder = tmp.sub(name);
    ::chmod(folder.c_str(), mode);
    return folder;
}

TEST(FileLock, ALockFileIsOpenOnlyToThoseWhoMayWriteItsFolder)
{
    klv::testing::TempFolder tmp;
    const struct {
        unsigned folderMode, lockMode;
    } cases[] = {{0755, 0600}, {0775, 0660}, {0700, 0600}, {01777, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderMode);
        const std::string folder = readableFolder(tmp, std::to_string(c.folderMode), c.folderMode);
        // Whatever the umask would leave.
        const mode_t umask = ::umask(0);
        ::umask(umask);
        {
            const std::optional<FileLock> lock = FileLock::acquire(folder + "x.lck");
            ASSERT_TRUE(lock);
            EXPECT_EQ(modeOf(folder + "x.lck"), c.lockMode);
            EXPECT_EQ(FileLock::untrustedText(folder + "x.lck"), "");
        }
        if (::geteuid() == 0 && c.folderMode == 0755) {
            EXPECT_EQ(readerTriesToHold(folder + "x.lck"), 1) << "a reader of the folder cannot open it";
        }
    }
}

// A lock file an earlier version made readable by everybody: a reader may have opened it. Once
// the lock is taken, a new file takes its name; what the reader holds is worth nothing.
TEST(FileLock, AnUntrustedLockFileIsReplacedOnceTakenAndItsNoteKept)
{
    klv::testing::TempFolder tmp;
    const std::string folder = readableFolder(tmp, "site", 0755);
    const std::string path = folder + "klvimport.lck";
    klv::testing::writeFile(path, "pid 4711 since 2024-03-01 10:00:00 #1");
    ::chmod(path.c_str(), 0644);
    EXPECT_NE(FileLock::untrustedText(path).find("0644"), std::string::npos) << FileLock::untrustedText(path);
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const ino_t old = inodeOf(path);
    {
        std::optional<FileLock> lock = FileLock::acquire(path);
        ASSERT_TRUE(lock);
        EXPECT_NE(inodeOf(path), old);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_TRUE(lock->stillNamed());
        EXPECT_EQ(klv::testing::readFile(path), "pid 4711 since 2024-03-01 10:00:00 #1");
        EXPECT_FALSE(FileLock::acquire(path)) << "the new file is held";
        EXPECT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0) << "the reader holds the old file, nobody's";
    }
    EXPECT_TRUE(FileLock::acquire(path)) << "the reader's lock keeps nobody out";
    ::close(reader);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "nothing else is left";
}

// A lock file that is not the programs' own: a second name of another file (which a lock note or
// a mode change would write through), or a stranger's in a folder one user writes. It is locked,
// never written nor its mode changed, and a new lock file takes its name.
TEST(FileLock, ALockFileThatIsNotTheProgramsOwnIsReplacedNeverWritten)
{
    klv::testing::TempFolder tmp;
    const std::string folder = readableFolder(tmp, "site", 0755);
    const std::string other = tmp.sub("elsewhere") + "victim";
    const std::string path = folder + "klvimport.lck";
    struct Case {
        const char* what;
        std::function<void()> lay;
        bool asRoot;
    } cases[] = {
        {"second name", [&] { std::filesystem::create_hard_link(other, path); }, false},
        {"stranger's",
         [&] {
             klv::testing::writeFile(path, "the stranger's");
             ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
             ::chmod(path.c_str(), 0644);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && ::geteuid() != 0)
            continue;
        std::filesystem::remove(path);
        klv::testing::writeFile(other, "keep me");
        ::chmod(other.c_str(), 0644);
        c.lay();
        const ino_t laid = inodeOf(path);
        EXPECT_NE(FileLock::untrustedText(path), "");
        {
            std::optional<FileLock> lock = FileLock::acquire(path);
            ASSERT_TRUE(lock);
            lock->writeNote("pid 1 since now");
            EXPECT_NE(inodeOf(path), laid);
            EXPECT_EQ(modeOf(path), 0600u);
            EXPECT_EQ(klv::testing::readFile(path), "pid 1 since now");
            EXPECT_EQ(FileLock::untrustedText(path), "");
        }
        EXPECT_EQ(klv::testing::readFile(other), "keep me");
        EXPECT_EQ(modeOf(other), 0644u);
    }
}

TEST(FileLock, AHeldLockEndsItsWaitAtTheBoundNamingTheFile)
{
    klv::testing::TempFolder tmp;
    const std::string folder = readableFolder(tmp, "site", 0755);
    const std::string path = folder + "klvbatch.lck";
    {
        const std::optional<FileLock> made = FileLock::acquire(path);
        ASSERT_TRUE(made);
    }
    for (const unsigned mode : {0600u, 0644u}) {
        SCOPED_TRACE(mode);
        ::chmod(path.c_str(), mode);
        const klv::testing::LockHolder holder(path);
        try {
            FileLock::take(path, 100ms);
            ADD_FAILURE() << "taken";
        } catch (const klv::LockHeld& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            // A file a reader may hold says so: it is not taken for another program's.
            EXPECT_EQ(std::string(e.what()).find("0644") != std::string::npos, mode == 0644u) << e.what();
        }
    }
}

TEST(FolderLock, AReaderHoldingTheFolderHoldsNothingAndAHeldLockEndsWithinItsBound)
{
    klv::testing::TempFolder tmp;
    const std::string folder = readableFolder(tmp, "LST", 0755);
    const klv::testing::LockHolder onTheFolder(folder);
    {
        const klv::FolderLock lock(folder);
    }
    const std::string lockFile = klv::FolderLock::lockFilePath(folder);
    EXPECT_EQ(modeOf(lockFile), 0600u);
    const klv::testing::LockHolder onItsFile(lockFile);
    try {
        const klv::FolderLock lock(folder, 100ms);
        ADD_FAILURE() << "locked";
    } catch (const klv::LockHeld& e) {
        EXPECT_NE(std::string(e.what()).find(lockFile), std::string::npos) << e.what();
    }
}

// The single-instance lock of an installation: a reader of its program folder can neither open
// it nor, where an earlier version made it readable, keep the program from starting once it is
// free; while such a file is held, it is told as a file a reader may hold.
TEST(SingleInstance, AReaderOfTheProgramFolderCannotKeepTheProgramAway)
{
    klv::testing::TempFolder tmp;
    const std::string bin = readableFolder(tmp, "bin", 0755);
    const QString title = QString::fromUtf8("KV Kötegelő");
    std::string path;
    {
        klv::SingleInstance first(title, QString::fromStdString(bin));
        ASSERT_TRUE(first.acquire()) << first.error();
        path = first.lockFilePath().toStdString();
        EXPECT_EQ(modeOf(path), 0600u);
        klv::SingleInstance second(title, QString::fromStdString(bin));
        EXPECT_FALSE(second.acquire());
        EXPECT_EQ(second.untrustedText(), "") << "another copy holds it";
    }
    if (::geteuid() == 0) {
        EXPECT_EQ(readerTriesToHold(path), 1);
    }

    ::chmod(path.c_str(), 0644);
    {
        const klv::testing::LockHolder reader(path);
        klv::SingleInstance held(title, QString::fromStdString(bin));
        EXPECT_FALSE(held.acquire());
        EXPECT_NE(held.untrustedText().find("0644"), std::string::npos) << held.untrustedText();
    }
    klv::SingleInstance start(title, QString::fromStdString(bin));
    EXPECT_TRUE(start.acquire());
    EXPECT_EQ(modeOf(path), 0600u) << "made one a reader cannot open";
}

}  // namespace
