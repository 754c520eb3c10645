// Who may open what the programs make comes from the folder it is made in, whatever the umask: a
// file, a folder and a store made by each writer there (the opener, the atomic writer, the folders
// made, the store's open, SQLite's -wal beside it). A program's own file is read only as its own:
// never through a link, a second name of another file or a stranger's file; what stands at its
// name so is set aside for the program to make the file anew. What is made in a folder of a group
// is the group's, set-group-ID or not; what is kept to writers gives nothing to a reader an ACL
// names.
#include "platform/fs/filecontent.h"
#include "platform/fs/filemodes.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/regularfile.h"
#include "platform/store/database.h"
#include "testsupport/asuser.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using klv::MadeFor;

unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

constexpr uid_t kNobody = 65534;

class FileModes : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string own, shared;
    mode_t umaskBefore = ::umask(022);

    FileModes()
    {
        ::chmod(tmp.path().c_str(), 0755);
        own = tmp.sub("own");
        shared = tmp.sub("shared");
        ::chmod(own.c_str(), 0755);
        ::chmod(shared.c_str(), 02775);
    }
    ~FileModes() override { ::umask(umaskBefore); }
};

TEST_F(FileModes, WhatEachWriterMakesTakesItsFoldersRuleWhateverTheUmask)
{
    struct Writer {
        const char* what;
        std::function<std::string(const std::string& folder, MadeFor who)> make;  // the path made
    };
    const Writer writers[] = {
        {"opened file",
         [](const std::string& folder, MadeFor who) {
             klv::RegularFile f = klv::RegularFile::open(folder + "log", klv::OpenFor::Append, {.made = who});
             EXPECT_TRUE(f.isOpen()) << f.error();
             return folder + "log";
         }},
        {"atomic file",
         [](const std::string& folder, MadeFor who) {
             EXPECT_TRUE(klv::writeFileAtomic(folder + "state", "x", who));
             return folder + "state";
         }},
        {"folders",
         [](const std::string& folder, MadeFor who) {
             EXPECT_TRUE(klv::paths::ensureFolder(folder + "a/b", who));
             EXPECT_EQ(modeOf(folder + "a"), modeOf(folder + "a/b"));
             return folder + "a/b";
         }},
    };
    struct Case {
        const std::string& folder;
        MadeFor who;
        unsigned file, folder_;
    } cases[] = {
        {own, MadeFor::Readers, 0644u, 0755u},
        {own, MadeFor::Writers, 0600u, 0700u},
        {shared, MadeFor::Readers, 0664u, 02775u},
        {shared, MadeFor::Writers, 0660u, 02770u},
    };
    for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{002}, mode_t{0}}) {
        ::umask(mask);
        for (const Case& c : cases)
            for (const Writer& w : writers) {
                SCOPED_TRACE(std::string(w.what) + " in " + c.folder + " umask " + std::to_string(mask));
                fs::remove_all(c.folder);
                fs::create_directory(c.folder);
                ::chmod(c.folder.c_str(), c.folder == shared ? 02775 : 0755);
                const std::string made = w.make(c.folder, c.who);
                EXPECT_EQ(modeOf(made), std::string(w.what) == "folders" ? c.folder_ : c.file);
            }
        // A store and the write-ahead log SQLite makes beside it.
        for (const std::string& folder : {own, shared}) {
            SCOPED_TRACE("store in " + folder);
            const std::string store = folder + "names.sqlite";
            fs::remove(store);
            klv::Database db = klv::Database::openFile(store, true);
            db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (x)");
            const unsigned wanted = folder == shared ? 0664u : 0644u;
            EXPECT_EQ(modeOf(store), wanted);
            EXPECT_EQ(modeOf(store + "-wal"), wanted);
            EXPECT_EQ(modeOf(store + "-shm"), wanted);
        }
    }
}

// A store is made, as SQLite opens it, with no link followed at any step of its path: a folder on
// the way laid as a link gets nothing made where it leads, and the link is named.
TEST_F(FileModes, AStoreIsNeverMadeThroughALinkOnItsWay)
{
    const std::string elsewhere = tmp.sub("elsewhere");
    fs::create_directory_symlink(elsewhere, own + "DAT");
    try {
        klv::Database::openFile(own + "DAT/kalvora.sqlite", true);
        ADD_FAILURE() << "opened through the link";
    } catch (const klv::DbError& e) {
        EXPECT_NE(std::string(e.what()).find(klv::fsText("@cLinkOnWay", {own + "DAT"})), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A rewrite keeps out of a file those who may only read where the file kept them out; a file that
// held a secret in the open is narrowed.
TEST_F(FileModes, ARewriteNeverOpensAFileWiderToReaders)
{
    const std::string file = own + "Kalvora.ini";
    klv::testing::writeFile(file, "x");
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(klv::writeFileAtomic(file, "y"));
    EXPECT_EQ(modeOf(file), 0600u);
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(klv::writeFileAtomic(file, "z", MadeFor::Writers));
    EXPECT_EQ(modeOf(file), 0600u);
    // The group that writes the folder gets in all the same.
    const std::string groups = shared + "Kalvora.ini";
    klv::testing::writeFile(groups, "x");
    ::chmod(groups.c_str(), 0600);
    ASSERT_TRUE(klv::writeFileAtomic(groups, "y"));
    EXPECT_EQ(modeOf(groups), 0660u);
}

// What stands at a program file's name and is not its own is never read as it, and is set aside:
// a link (also to a file only its owner may read), a second name of another file, a pipe. An
// ordinary read still follows a link to a file, as the old programs allowed.
TEST_F(FileModes, AProgramsOwnFileIsReadOnlyAsItsOwnAndAnythingElseIsSetAside)
{
    const std::string secret = tmp.sub("elsewhere") + "secret";
    klv::testing::writeFile(secret, "the owner's secret");
    ::chmod(secret.c_str(), 0600);
    const std::string name = own + "klvbatch.state";
    struct Case {
        const char* what;
        std::function<void()> lay;
        std::string said;
    } cases[] = {
        {"link", [&] { fs::create_symlink(secret, name); }, klv::fsText("@cIsLink")},
        {"second name", [&] { fs::create_hard_link(secret, name); }, klv::fsText("@cHardLink", {"2"})},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, klv::fsText("@cIsFifo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(name);
        fs::remove(name + ".aside");
        c.lay();
        const klv::FileRead read = klv::readOwnFile(name);
        EXPECT_TRUE(read.exists);
        EXPECT_EQ(read.bytes, "");
        EXPECT_NE(read.result.error.find(c.said), std::string::npos) << read.result.error;
        if (std::string(c.what) == "link") {
            EXPECT_EQ(klv::readFileBytes(name).bytes, "the owner's secret") << "an ordinary read follows it";
        }
        const std::optional<std::string> said = klv::setAsideIfNotOwn(name);
        ASSERT_TRUE(said);
        EXPECT_NE(said->find(name + ".aside"), std::string::npos) << *said;
        EXPECT_NE(said->find(c.said), std::string::npos) << *said;
        EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
        EXPECT_EQ(klv::testing::readFile(secret), "the owner's secret");
        EXPECT_EQ(modeOf(secret), 0600u);
    }
    klv::testing::writeFile(name, "[ALARM]\n");
    EXPECT_TRUE(klv::readOwnFile(name).result.ok());
    EXPECT_FALSE(klv::setAsideIfNotOwn(name)) << "the programs' own file stays";
    fs::remove(name);
    fs::create_directory(name);
    EXPECT_FALSE(klv::setAsideIfNotOwn(name)) << "a folder, which may hold anything, stays";
}

// A file of a user who may not write its folder may be changed by that user at will: not the
// programs' own where the folder is one user's, theirs where a group shares it.
TEST_F(FileModes, AStrangersFileIsTheProgramsOwnOnlyInAFolderTheyShare)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    for (const std::string& folder : {own, shared}) {
        SCOPED_TRACE(folder);
        const std::string file = folder + "klvbatch.state";
        klv::testing::writeFile(file, "[JOBS]\n");
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        const klv::FileRead read = klv::readOwnFile(file);
        if (folder == own) {
            EXPECT_NE(read.result.error.find(klv::fsText("@cStrangersFile", {"65534"})), std::string::npos)
                << read.result.error;
            EXPECT_TRUE(klv::setAsideIfNotOwn(file));
        } else {
            EXPECT_TRUE(read.result.ok()) << read.result.error;
            EXPECT_FALSE(klv::setAsideIfNotOwn(file));
        }
    }
}

// A folder its group may write that does not hand its group on (not set-group-ID): what a user of
// the group makes there is the group's all the same, the files SQLite makes beside a store too, so
// that the group's other users write them.
TEST_F(FileModes, WhatIsMadeInAGroupsFolderIsTheGroupsWithoutItsSetGroupIdBit)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a user of a group";
    const gid_t group = 4242;
    const std::string folder = tmp.sub("group");
    ASSERT_EQ(::chown(folder.c_str(), 0, group), 0);
    ::chmod(folder.c_str(), 0775);
    const std::string said = klv::testing::whatWentWrongAs(kNobody, kNobody, {group}, 022, [&] {
        std::string wrong;
        const auto check = [&](const std::string& path) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || st.st_gid != group)
                wrong += path + " has group " + std::to_string(st.st_gid) + "; ";
        };
        klv::RegularFile log = klv::RegularFile::open(folder + "log", klv::OpenFor::Append);
        check(folder + "log");
        static_cast<void>(klv::writeFileAtomic(folder + "state", "x", MadeFor::Writers));
        check(folder + "state");
        static_cast<void>(klv::paths::ensureFolder(folder + "a/b", MadeFor::Writers));
        check(folder + "a/b");
        try {
            klv::Database db = klv::Database::openFile(folder + "names.sqlite", true);
            db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (x)");
            for (const char* name : {"names.sqlite", "names.sqlite-wal", "names.sqlite-shm"})
                check(folder + name);
        } catch (const std::exception& e) {
            wrong += e.what();
        }
        return wrong;
    });
    EXPECT_EQ(said, "");
}

// An ACL that lets a user read a group's folder (and what is made in it, by its default entries)
// lets that user read the ordinary files made there, and neither read nor lock a file or folder
// kept to the folder's writers.
TEST_F(FileModes, AReaderAnAclNamesGetsNothingOfWhatIsKeptToWriters)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to read as another user";
    // The folder's owner and group rwx, the reader r-x, others nothing; Linux's ACL as it keeps it.
    std::vector<unsigned char> acl = {2, 0, 0, 0};
    const auto entry = [&](uint32_t tag, uint32_t perm, uint32_t id) {
        for (const uint32_t v : {tag, tag >> 8, perm, perm >> 8, id, id >> 8, id >> 16, id >> 24})
            acl.push_back(static_cast<unsigned char>(v & 0xffu));
    };
    entry(0x01, 7, 0xffffffff);
    entry(0x02, 5, kNobody);
    entry(0x04, 7, 0xffffffff);
    entry(0x10, 7, 0xffffffff);
    entry(0x20, 0, 0xffffffff);
    const std::string folder = tmp.sub("acl");
    ::chmod(folder.c_str(), 02770);
    for (const char* which : {"system.posix_acl_access", "system.posix_acl_default"})
        if (::setxattr(folder.c_str(), which, acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "the file system keeps no ACL: " << std::strerror(errno);
    ::umask(022);
    ASSERT_TRUE(klv::writeFileAtomic(folder + "list.txt", "calls"));
    ASSERT_TRUE(klv::writeFileAtomic(folder + "klvbatch.ini", "[SMTP]\nPass=x\n", MadeFor::Writers));
    ASSERT_TRUE(klv::paths::ensureFolder(folder + "klvbatch.outbox", MadeFor::Writers));
    klv::RegularFile state =
        klv::RegularFile::open(folder + "klvbatch.state", klv::OpenFor::Append, {.made = MadeFor::Writers});
    ASSERT_TRUE(state.isOpen()) << state.error();
    std::optional<klv::FileLock> lock = klv::FileLock::acquire(folder + "klvimport.lck");
    ASSERT_TRUE(lock);
    lock.reset();
    const std::string said = klv::testing::whatWentWrongAs(kNobody, kNobody, {}, 022, [&] {
        std::string wrong;
        if (::access((folder + "list.txt").c_str(), R_OK) != 0)
            wrong += "list.txt unread; ";
        for (const char* kept : {"klvbatch.ini", "klvbatch.outbox", "klvbatch.state", "klvimport.lck"})
            if (::access((folder + kept).c_str(), R_OK) == 0)
                wrong += std::string(kept) + " read; ";
        return wrong;
    });
    EXPECT_EQ(said, "");
}

// Two programs that find one name laid as a link set it aside at once: each goes on.
TEST_F(FileModes, TwoProgramsSettingOneNameAsideAtOnceBothGoOn)
{
    const std::string name = own + "klvbatch.state";
    std::atomic<int> failed{0};
    for (int round = 0; round < 300 && failed == 0; ++round) {
        fs::create_symlink(own + "elsewhere", name);
        const auto setAside = [&] {
            try {
                static_cast<void>(klv::setAsideIfNotOwn(name));
            } catch (const klv::FileError&) {
                ++failed;
            }
        };
        std::thread other(setAside);
        setAside();
        other.join();
    }
    EXPECT_EQ(failed, 0);
}

}  // namespace
