// A folder held by its descriptor and the files beneath it: no link followed at any step of a
// path, whether it leads out or stays in; a pipe refused without waiting; the folder swapped for a
// link after it was opened changes nothing of what is opened through it; a file made takes its
// bits from its folder whatever the umask; names in any case; renames that replace or refuse to,
// also between two file systems; whether another process holds a file open for writing; and the
// site's folders opened with the route's links followed and none below it.
#include "platform/fs/collectionfolder.h"
#include "platform/fs/folderhandle.h"
#include "platform/fs/fswords.h"
#include "platform/fs/openfd.h"
#include "platform/fs/openwriters.h"
#include "platform/fs/sitefolders.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using klv::FolderHandle;
using klv::OpenFd;
using klv::OpenFor;
using klv::testing::readFile;
using klv::testing::writeFile;

class FolderHandleTest : public ::testing::Test {
protected:
    klv::testing::TempFolder temp;
    std::string folder = temp.sub("site");
    std::string outside = temp.sub("outside");
    FolderHandle handle = FolderHandle::open(folder);

    // The bytes read through the handle, or "error <why>".
    std::string readThrough(const std::string& relative)
    {
        std::string why;
        const OpenFd fd(handle.openFile(relative, OpenFor::Read, &why));
        if (!fd)
            return "error " + why;
        std::string bytes(4096, '\0');
        const ssize_t n = ::read(fd.get(), bytes.data(), bytes.size());
        bytes.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
        return bytes;
    }
};

TEST_F(FolderHandleTest, NoLinkIsFollowedAtAnyStep)
{
    writeFile(outside + "secret", "secret");
    writeFile(folder + "mine", "mine");
    fs::create_directories(folder + "QX");
    writeFile(folder + "QX/inner", "inner");
    fs::create_symlink(outside + "secret", folder + "out");
    fs::create_symlink("mine", folder + "in");
    fs::create_symlink(outside, folder + "sub");
    EXPECT_EQ(readThrough("mine"), "mine");
    EXPECT_EQ(readThrough("QX/inner"), "inner");
    for (const char* name : {"out", "in"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readThrough(name), "error " + klv::fsText("@cIsLink"));
        std::string why;
        EXPECT_LT(handle.openFile(name, OpenFor::Append, &why), 0);
        EXPECT_EQ(why, klv::fsText("@cIsLink"));
    }
    EXPECT_EQ(readThrough("sub/secret"), "error " + klv::fsText("@cIsLink")) << "a link among the folders";
    std::string why;
    EXPECT_LT(handle.openFile("sub/made", OpenFor::CreateNew, &why), 0);
    EXPECT_FALSE(fs::exists(outside + "made"));
    EXPECT_FALSE(handle.sub("sub").isOpen());
    for (const char* bad : {"../outside/secret", "/etc/passwd", "QX/../mine", "./mine", ""})
        EXPECT_LT(handle.openFile(bad, OpenFor::Read), 0) << bad;
    EXPECT_EQ(readFile(outside + "secret"), "secret");
}

// Opened in a child with a deadline: an open that waits for a writer fails the test.
TEST_F(FolderHandleTest, APipeIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((folder + "pipe").c_str(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string why;
        const bool refused = handle.openFile("pipe", OpenFor::Read, &why) < 0 && why == klv::fsText("@cIsFifo")
            && handle.openFile("pipe", OpenFor::Append, &why) < 0 && why == klv::fsText("@cIsFifo");
        ::_exit(refused ? 0 : 1);
    }
    EXPECT_TRUE(klv::testing::childSucceeded(child));
}

// Whoever may write the folder's parent swaps it for a link to another folder after it was
// opened: what is read, made and renamed through the handle stays in the folder opened.
TEST_F(FolderHandleTest, AFolderSwappedForALinkAfterItsOpenChangesNothing)
{
    writeFile(folder + "tele.wrk", "site's calls");
    writeFile(outside + "tele.wrk", "outsider's file");
    fs::rename(folder, temp.path() + "moved");
    fs::create_symlink(outside, temp.path() + "site");
    EXPECT_EQ(readThrough("tele.wrk"), "site's calls");
    const OpenFd made(handle.openFile("klvcoll.ctr", OpenFor::Update));
    ASSERT_TRUE(made);
    EXPECT_TRUE(handle.rename("tele.wrk", handle, "tele.bak", true));
    EXPECT_TRUE(fs::exists(temp.path() + "moved/klvcoll.ctr"));
    EXPECT_TRUE(fs::exists(temp.path() + "moved/tele.bak"));
    EXPECT_FALSE(fs::exists(outside + "klvcoll.ctr"));
    EXPECT_EQ(readFile(outside + "tele.wrk"), "outsider's file");
}

TEST_F(FolderHandleTest, AFileMadeTakesItsBitsFromItsFolderWhateverTheUmask)
{
    for (const auto& [folderMode, fileMode] :
         {std::pair{0700u, 0600u}, std::pair{0750u, 0640u}, std::pair{0770u, 0660u}, std::pair{0775u, 0664u}}) {
        SCOPED_TRACE(folderMode);
        ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
        const mode_t before = ::umask(077);
        const OpenFd made(handle.openFile("hibas.txt", OpenFor::Append));
        ASSERT_TRUE(handle.replaceFile("KapschPin.sav", "100|1234\r\n"));
        ::umask(before);
        ASSERT_TRUE(made);
        for (const char* name : {"hibas.txt", "KapschPin.sav"}) {
            struct stat st {};
            ASSERT_EQ(::stat((folder + name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, fileMode) << name;
            fs::remove(folder + name);
        }
    }
}

// A folder its group may write, not handing its group on: what is made in it is the group's all the
// same. A file there that is a second name of another file is not written through.
TEST_F(FolderHandleTest, AFileMadeIsTheFoldersGroupsAndASecondNameIsNotWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another group needs root";
    constexpr gid_t kGroup = 4242;
    ASSERT_EQ(::chown(folder.c_str(), ::getuid(), kGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    ASSERT_TRUE(OpenFd(handle.openFile("hibas.txt", OpenFor::Append)));
    ASSERT_TRUE(handle.replaceFile("KapschPin.sav", "100|1234\r\n"));
    for (const char* name : {"hibas.txt", "KapschPin.sav"}) {
        struct stat st {};
        ASSERT_EQ(::stat((folder + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, kGroup) << name;
    }

    writeFile(outside + "secret", "secret");
    fs::remove(folder + "hibas.txt");
    fs::create_hard_link(outside + "secret", folder + "hibas.txt");
    std::string why;
    EXPECT_FALSE(OpenFd(handle.openFile("hibas.txt", OpenFor::Append, &why)));
    EXPECT_EQ(errno, klv::kNotOwnFile);
    EXPECT_EQ(why, klv::fsText("@cHardLink", {"2"}));
    EXPECT_EQ(readFile(outside + "secret"), "secret");
    EXPECT_EQ(readThrough("hibas.txt"), "secret") << "read as it is";
}

TEST_F(FolderHandleTest, NamesAreFoundInAnyCaseAndOnlyFilesAreListed)
{
    writeFile(folder + "TELE.WRK", "x");
    writeFile(folder + "QX000001.D01", "x");
    fs::create_symlink(folder + "TELE.WRK", folder + "QX000002.D01");
    fs::create_directories(folder + "QX000003.D01");
    EXPECT_EQ(handle.find("tele.wrk"), "TELE.WRK");
    EXPECT_EQ(handle.find("tele.dat"), std::nullopt);
    EXPECT_EQ(handle.listFiles("QX??????.D??"), std::vector<std::string>{"QX000001.D01"});
}

TEST_F(FolderHandleTest, RenamesReplaceOrRefuseAndReplaceALinkItself)
{
    writeFile(folder + "tele.dat", "new");
    writeFile(folder + "tele.wrk", "old");
    EXPECT_FALSE(handle.rename("tele.dat", handle, "tele.wrk", false)) << "never over another";
    EXPECT_EQ(readFile(folder + "tele.wrk"), "old");
    writeFile(outside + "secret", "secret");
    fs::create_symlink(outside + "secret", folder + "tele.bak");
    EXPECT_TRUE(handle.rename("tele.wrk", handle, "tele.bak", true));
    EXPECT_FALSE(fs::is_symlink(folder + "tele.bak"));
    EXPECT_EQ(readFile(folder + "tele.bak"), "old");
    EXPECT_EQ(readFile(outside + "secret"), "secret");
    EXPECT_TRUE(handle.replaceFile("tele.bak", "whole"));
    EXPECT_EQ(readFile(folder + "tele.bak"), "whole");
}

// /dev/shm is another file system than the temporary folder where the machine has one.
TEST_F(FolderHandleTest, AMoveToAnotherFileSystemIsACopyWholeBeforeItTakesTheName)
{
    struct stat here {
    }, there{};
    if (::stat(folder.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system";
    char pattern[] = "/dev/shm/klvtest-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string other = std::string(pattern) + "/";
    writeFile(folder + "tele.wrk", "calls");
    writeFile(other + "tele.bak", "older");
    const FolderHandle target = FolderHandle::open(other);
    EXPECT_TRUE(handle.rename("tele.wrk", target, "tele.bak", true));
    EXPECT_EQ(readFile(other + "tele.bak"), "calls");
    EXPECT_FALSE(fs::exists(folder + "tele.wrk"));
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1) << "no copy left";
    fs::remove_all(other);
}

TEST_F(FolderHandleTest, AWriterIsSeenInAnyProcessOfThisUser)
{
    writeFile(folder + "tele.wrk", "calls");
    const OpenFd reading(handle.openFile("tele.wrk", OpenFor::Read));
    ASSERT_TRUE(reading);
    EXPECT_FALSE(klv::heldOpenForWriting(reading.get())) << "a reader holds it only";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open((folder + "tele.wrk").c_str(), O_WRONLY | O_APPEND);
        static_cast<void>(::write(ready[1], "x", 1));
        ::pause();
        ::_exit(fd >= 0 ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_TRUE(klv::heldOpenForWriting(reading.get()));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(klv::heldOpenForWriting(reading.get())) << "let go";
    ::close(ready[0]);
    ::close(ready[1]);
}

// The route an administrator set may lead through a link; the site's folder name beneath the
// route or the shared data folder is never followed as one.
TEST_F(FolderHandleTest, ASitesFoldersFollowTheRoutesLinksButNoneBelowIt)
{
    fs::create_directories(temp.path() + "real/site1");
    writeFile(temp.path() + "real/site1/tele.wrk", "calls");
    fs::create_symlink(temp.path() + "real", temp.path() + "route");
    const FolderHandle collection = klv::openCollectionFolder(temp.path() + "route", "site1", temp.path() + "data/");
    ASSERT_TRUE(collection.isOpen());
    EXPECT_TRUE(collection.hasFile("tele.wrk"));
    fs::create_symlink(outside, temp.path() + "real/site2");
    std::string why;
    EXPECT_FALSE(klv::openCollectionFolder(temp.path() + "route", "site2", temp.path() + "data/", &why).isOpen());
    EXPECT_NE(why.find(klv::fsText("@cIsLink")), std::string::npos) << why;
    errno = 0;
    EXPECT_FALSE(klv::openCollectionFolder(temp.path() + "route", "site3", temp.path() + "data/").isOpen());
    EXPECT_EQ(errno, ENOENT) << "no folder at all";

    // A route within the shared data folder, however spelt: below the data folder no link is
    // followed, the route's own included.
    const std::string data = temp.path() + "data/";
    fs::create_directories(data + "collection/site1");
    EXPECT_TRUE(klv::openCollectionFolder(data + ".//collection", "site1", data).isOpen());
    fs::rename(data + "collection", data + "real");
    fs::create_symlink(data + "real", data + "collection");
    EXPECT_FALSE(klv::openCollectionFolder(data + "collection/", "site1", data).isOpen());
    EXPECT_TRUE(klv::openCollectionFolder(data + "real", "site1", data).isOpen());

    fs::create_directories(temp.path() + "data/Site1");
    EXPECT_TRUE(klv::openSiteFolder(temp.path() + "data/", "SITE1").isOpen()) << "in any case";
    fs::create_symlink(outside, temp.path() + "data/site2");
    EXPECT_FALSE(klv::openSiteFolder(temp.path() + "data/", "site2").isOpen());
    EXPECT_FALSE(klv::openSiteFolder(temp.path() + "data/", "../outside").isOpen());
}

}  // namespace
