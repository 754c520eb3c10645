// The collector hand-over in a fake collection folder: the order of what the collector sees,
// a "tele.dat" missing, and a stale hand-over cleared at start only when nobody owns it.
#include "batch/core/handover.h"
#include "batch/tests/batchtestkit.h"
#include "platform/fs/fswords.h"
#include "testsupport/childprocess.h"
#include "testsupport/lockholder.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using batchtest::readFile;
using batchtest::writeFile;

// The hand-over through the collection folder opened as the batch program opens it.
bool handOver(const std::string& folder, std::string* error = nullptr)
{
    return klv::batch::HandOverCallFile(klv::FolderHandle::open(folder), error);
}
bool clearStale(const std::string& folder, std::string* error = nullptr)
{
    return klv::batch::ClearStaleHandOver(klv::FolderHandle::open(folder), error);
}

class HandOverTest : public ::testing::Test {
protected:
    klv::testing::TempFolder temp;
    std::string folder = temp.sub("coll/site1");
};

// What happened in a folder, as inotify tells it: "create stop", "modify klvcoll.ctr" ...
std::vector<std::string> events(int fd)
{
    std::vector<std::string> out;
    alignas(inotify_event) char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            const std::string name = e->len ? e->name : "";
            if (e->mask & IN_CREATE)
                out.push_back("create " + name);
            if (e->mask & IN_MODIFY)
                out.push_back("modify " + name);
            if (e->mask & IN_MOVED_FROM)
                out.push_back("moved from " + name);
            if (e->mask & IN_MOVED_TO)
                out.push_back("moved to " + name);
            if (e->mask & IN_DELETE)
                out.push_back("delete " + name);
            p += sizeof(inotify_event) + e->len;
        }
    }
    // Repeated writes of one byte may show as one event or two; one is enough here.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TEST_F(HandOverTest, TheCollectorSeesStopAndTheControlByteAroundTheRename)
{
    writeFile(folder + "tele.dat", "raw records\r\n");
    writeFile(folder + "klvcoll.ctr", std::string("\0collector state", 16));
    const int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE);

    EXPECT_TRUE(handOver(folder));
    EXPECT_EQ(events(fd),
              (std::vector<std::string>{"create stop", "modify klvcoll.ctr", "moved from tele.dat", "moved to tele.wrk",
                                        "modify klvcoll.ctr", "delete stop"}));
    ::close(fd);

    EXPECT_EQ(readFile(folder + "tele.wrk"), "raw records\r\n");
    EXPECT_FALSE(fs::exists(folder + "tele.dat"));
    EXPECT_FALSE(fs::exists(folder + "stop"));
    // Only the first byte is ours; the collector's own state stays.
    EXPECT_EQ(readFile(folder + "klvcoll.ctr"), std::string("\0collector state", 16));
}

TEST_F(HandOverTest, NothingToTakeOverLeavesAZeroControlByteAndNoStop)
{
    EXPECT_FALSE(handOver(folder));
    EXPECT_EQ(readFile(folder + "klvcoll.ctr"), std::string(1, '\0'));
    EXPECT_FALSE(fs::exists(folder + "stop"));
    // A folder that does not exist is left alone.
    EXPECT_FALSE(handOver(temp.path() + "nowhere/"));
    EXPECT_FALSE(fs::exists(temp.path() + "nowhere"));
}

TEST_F(HandOverTest, AnExistingWorkFileIsNeverOverwritten)
{
    writeFile(folder + "tele.wrk", "earlier");
    writeFile(folder + "tele.dat", "newer");
    std::string error;
    EXPECT_FALSE(handOver(folder, &error));
    EXPECT_EQ(readFile(folder + "tele.wrk"), "earlier");
    EXPECT_EQ(readFile(folder + "tele.dat"), "newer");
    EXPECT_FALSE(error.empty());
}

TEST_F(HandOverTest, ACallFileThatIsALinkStaysWhereItWasLaid)
{
    const std::string secret = temp.sub("elsewhere") + "secret.txt";
    writeFile(secret, "not the site's calls\r\n");
    writeFile(folder + "mine.log", "a call\r\n");

    // A link is named and left, whether it leads out of the folder or stays in it: the import
    // follows no link.
    for (const std::string& target : {secret, std::string("mine.log")}) {
        SCOPED_TRACE(target);
        fs::remove(folder + "tele.dat");
        fs::create_symlink(target, folder + "tele.dat");
        std::string error;
        EXPECT_FALSE(handOver(folder, &error));
        EXPECT_TRUE(fs::is_symlink(folder + "tele.dat"));
        EXPECT_FALSE(fs::exists(folder + "tele.wrk"));
        EXPECT_NE(error.find(folder + "tele.dat: " + klv::fsText("@cLinkNotTaken", {target})), std::string::npos)
            << error;
        EXPECT_FALSE(fs::exists(folder + "stop"));
    }
    EXPECT_EQ(readFile(secret), "not the site's calls\r\n");
}

TEST_F(HandOverTest, AStaleHandOverIsClearedAtStart)
{
    // A batch program died between "stop" and its removal.
    writeFile(folder + "stop", "");
    writeFile(folder + "klvcoll.ctr", std::string("\1rest", 5));
    EXPECT_TRUE(clearStale(folder));
    EXPECT_FALSE(fs::exists(folder + "stop"));
    EXPECT_EQ(readFile(folder + "klvcoll.ctr"), std::string("\0rest", 5));
    // Nothing left to clear.
    EXPECT_FALSE(clearStale(folder));
}

TEST_F(HandOverTest, AHandOverInProgressIsNotTakenForAStaleOne)
{
    writeFile(folder + "stop", "");
    writeFile(folder + "klvcoll.ctr", std::string(1, '\1'));
    // Another batch program holds its "stop" locked while it hands over.
    const int owner = ::open((folder + "stop").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(owner, LOCK_EX), 0);
    EXPECT_FALSE(clearStale(folder));
    EXPECT_TRUE(fs::exists(folder + "stop"));
    EXPECT_EQ(readFile(folder + "klvcoll.ctr"), std::string(1, '\1'));
    ::close(owner);
    EXPECT_TRUE(clearStale(folder));
}

// A "stop" held locked by another process for longer than the bound, or laid as a pipe or a
// link: the hand-over says why and leaves tele.dat for the next import, never waiting; the
// control file laid as a link is refused too, and what it names stays as it was. Each hand-over
// runs in a child with a deadline, so that a wait fails the test instead of holding it.
TEST_F(HandOverTest, AStopFileThatCannotBeTakenIsNeitherWaitedForNorFollowed)
{
    klv::testing::TempFolder outside;
    const std::string secret = outside.path() + "secret";
    const std::string result = temp.path() + "result";
    struct Case {
        const char* name;
        std::function<void()> lay;
        std::string reason;
    } cases[] = {
        {"held", [&] { writeFile(folder + "stop", ""); }, klv::fsText("@cLockHeld")},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo((folder + "stop").c_str(), 0666), 0); }, klv::fsText("@cIsFifo")},
        {"a link", [&] { fs::create_symlink(secret, folder + "stop"); }, klv::fsText("@cIsLink")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder + "stop");
        writeFile(secret, "the owner's secret");
        writeFile(folder + "tele.dat", "calls");
        c.lay();
        std::optional<klv::testing::LockHolder> holder;
        if (std::string(c.name) == "held")
            holder.emplace(folder + "stop");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            writeFile(result, std::to_string(handOver(folder, &error)) + " " + error);
            ::_exit(0);
        }
        ASSERT_TRUE(klv::testing::childSucceeded(child)) << "the hand-over waited";
        const std::string got = readFile(result);
        EXPECT_TRUE(got.starts_with("0 " + folder + "stop: ")) << got;
        EXPECT_NE(got.find(c.reason), std::string::npos) << got;
        EXPECT_EQ(readFile(folder + "tele.dat"), "calls");
        EXPECT_EQ(readFile(secret), "the owner's secret");
    }

    fs::remove(folder + "stop");
    fs::create_symlink(secret, folder + "klvcoll.ctr");
    EXPECT_TRUE(handOver(folder));
    EXPECT_EQ(readFile(secret), "the owner's secret");
}

}  // namespace
