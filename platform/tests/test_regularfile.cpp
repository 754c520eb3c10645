// Files of site and collection folders are opened as regular files only: a pipe, a device or a
// folder under the name (or a link to one) is refused at once with what it is, never waited for
// or read without end; a whole-file read is bounded, a link to a regular file is followed by a
// read and never by a write; a replace replaces a link, not what it points to; another's lock is
// waited for within a bound. Each open runs in a child process with a deadline, so that an open
// that waits or never ends fails the test instead of holding it.
#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/fs/regularfile.h"
#include "platform/log/lockedappend.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/lockholder.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What a read gave, run in a child: "<exists> <ok> <bytes read>|<error>"; nullopt when the child
// did not end within the deadline.
std::optional<std::string> inChild(const std::string& resultFile, const std::function<std::string()>& read)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A read without end meets a wall here, not the machine's memory.
        const rlimit cap{rlim_t{2} << 30, rlim_t{2} << 30};
        ::setrlimit(RLIMIT_AS, &cap);
        // Whatever happens here ends here: the child never goes back into the test.
        try {
            const std::string result = read();
            ::_exit(klv::writeFileAtomic(resultFile, result).ok() ? 0 : 1);
        } catch (...) {
            ::_exit(1);
        }
    }
    if (!klv::testing::childSucceeded(pid))
        return std::nullopt;
    return klv::readFileBytes(resultFile).bytes;
}

std::string summary(const klv::FileRead& r)
{
    return std::to_string(r.exists) + " " + std::to_string(r.result.ok()) + " " + std::to_string(r.bytes.size()) + "|"
        + r.result.error;
}

class RegularFile : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string dir = tmp.path();
    std::string result = tmp.path() + "result";

    RegularFile()
    {
        klv::testing::writeFile(dir + "plain", "abc");
        fs::create_symlink(dir + "plain", dir + "link to plain");
        EXPECT_EQ(::mkfifo((dir + "fifo").c_str(), 0666), 0);
        fs::create_symlink(dir + "fifo", dir + "link to fifo");
        fs::create_symlink("/dev/zero", dir + "link to zero");
        fs::create_directory(dir + "folder");
        // A hundred gigabytes that take no room: a bound that looks at the content would read it.
        klv::testing::writeFile(dir + "sparse", "");
        fs::resize_file(dir + "sparse", uint64_t{100} << 30);
    }
};

TEST_F(RegularFile, OnlyARegularFileIsReadAndWithinItsBound)
{
    const std::string fifo = klv::fsText("@cIsFifo");
    const std::string device = klv::fsText("@cIsDevice");
    const std::string tooBig = klv::fsText("@cTooBig", {std::to_string(klv::kReadLimit)});
    struct Case {
        const char* name;
        std::string expected;  // summary(), the error by a part of it
        size_t limit = klv::kReadLimit;
    } cases[] = {
        {"plain", "1 1 3|"},
        {"link to plain", "1 1 3|"},
        {"missing", "0 1 0|"},
        {"fifo", "1 0 0|" + fifo},
        {"link to fifo", "1 0 0|" + fifo},
        {"link to zero", "1 0 0|" + device},
        {"folder", "1 0 0|" + klv::fsText("@cIsFolder")},
        {"sparse", "1 0 0|" + tooBig},
        {"plain", "1 0 0|" + klv::fsText("@cTooBig", {"2"}), 2},
        {"plain", "1 1 3|", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
        const auto got = inChild(result, [&] { return summary(klv::readFileBytes(dir + c.name, c.limit)); });
        ASSERT_TRUE(got) << "the read did not end";
        const size_t bar = c.expected.find('|');
        EXPECT_EQ(got->substr(0, got->find('|') + 1), c.expected.substr(0, bar + 1)) << *got;
        EXPECT_NE(got->find(c.expected.substr(bar + 1)), std::string::npos) << *got;
        if (c.expected[2] == '0') {
            EXPECT_NE(got->find(dir + c.name), std::string::npos) << "the error names the file: " << *got;
        }
    }
}

TEST_F(RegularFile, AHeadOfAnySizeAndAStreamAreReadTheSameWay)
{
    const auto head = inChild(result, [&] { return summary(klv::readFileHead(dir + "sparse", 5000)); });
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, "1 1 5000|");
    struct Case {
        const char* name;
        bool opens;
    } cases[] = {{"plain", true}, {"fifo", false}, {"link to fifo", false}, {"link to zero", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = inChild(result, [&] {
            klv::RegularFileStream in(dir + c.name);
            std::string line;
            std::getline(in, line);
            return std::to_string(in.exists()) + " " + line + "|" + in.error();
        });
        ASSERT_TRUE(got) << "the stream's open did not end";
        EXPECT_EQ(got->substr(0, got->find('|')), c.opens ? "1 abc" : "1 ") << *got;
        EXPECT_EQ(got->find('|') + 1 == got->size(), c.opens) << *got;
    }
}

// A file of another user outside the folder (root's, 0600, where the test runs as root).
struct OutsideFile {
    klv::testing::TempFolder folder;
    std::string path = folder.path() + "secret";
    OutsideFile()
    {
        klv::testing::writeFile(path, "the owner's secret");
        ::chmod(path.c_str(), 0600);
    }
    // Its bytes, mode and owner.
    std::string state() const
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return klv::testing::readFile(path) + " " + std::to_string(st.st_mode & 07777) + " "
            + std::to_string(st.st_uid);
    }
};

TEST_F(RegularFile, ANameTheProgramWritesIsNeverFollowed)
{
    const OutsideFile outside;
    const std::string before = outside.state();
    fs::create_symlink(outside.path, dir + "link to secret");
    fs::create_symlink(dir + "nothing yet", dir + "link to nothing");
    fs::create_hard_link(outside.path, dir + "second name of secret");
    const std::string link = klv::fsText("@cIsLink");
    const std::string secondName = klv::fsText("@cHardLink", {"2"});
    struct Case {
        const char* name;
        klv::OpenFor how;
        std::string expected;  // "<opened> <content after>|<a part of the error>"
    } cases[] = {
        {"plain", klv::OpenFor::Append, "1 abc+|"},
        {"plain", klv::OpenFor::Update, "1 +bc|"},
        {"plain", klv::OpenFor::Truncate, "1 +|"},
        {"plain", klv::OpenFor::CreateNew, "0 abc|" + std::string(std::strerror(EEXIST))},
        {"missing", klv::OpenFor::CreateNew, "1 +|"},
        {"link to secret", klv::OpenFor::Append, "0 |" + link},
        {"link to secret", klv::OpenFor::Update, "0 |" + link},
        {"link to secret", klv::OpenFor::Truncate, "0 |" + link},
        {"link to nothing", klv::OpenFor::Append, "0 |" + link},
        {"link to nothing", klv::OpenFor::CreateNew, "0 |" + link},
        {"fifo", klv::OpenFor::Append, "0 |" + klv::fsText("@cIsFifo")},
        {"fifo", klv::OpenFor::Update, "0 |" + klv::fsText("@cIsFifo")},
        {"link to zero", klv::OpenFor::Truncate, "0 |" + link},
        {"second name of secret", klv::OpenFor::Append, "0 the owner's secret|" + secondName},
        {"second name of secret", klv::OpenFor::Update, "0 the owner's secret|" + secondName},
        {"second name of secret", klv::OpenFor::Truncate, "0 the owner's secret|" + secondName},
        {"folder", klv::OpenFor::Append, "0 |" + std::string(std::strerror(EISDIR))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " for " + std::to_string(static_cast<int>(c.how)));
        klv::testing::writeFile(dir + "plain", "abc");
        fs::remove(dir + "missing");
        const auto got = inChild(result, [&] {
            klv::RegularFile file = klv::RegularFile::open(dir + c.name, c.how);
            const bool opened = file.isOpen() && file.write("+") && file.close();
            const std::string after = fs::is_symlink(dir + c.name) || !fs::is_regular_file(dir + c.name)
                ? ""
                : klv::testing::readFile(dir + c.name);
            return std::to_string(opened) + " " + after + "|" + file.error();
        });
        ASSERT_TRUE(got) << "the open did not end";
        const size_t bar = c.expected.find('|');
        EXPECT_EQ(got->substr(0, got->find('|') + 1), c.expected.substr(0, bar + 1)) << *got;
        EXPECT_NE(got->find(c.expected.substr(bar + 1)), std::string::npos) << *got;
        if (c.expected[0] == '0') {
            EXPECT_NE(got->find(dir + c.name), std::string::npos) << "the error names the file: " << *got;
        }
    }
    EXPECT_EQ(outside.state(), before);
    EXPECT_FALSE(fs::exists(dir + "nothing yet")) << "a dangling link made nothing where it points";
}

TEST_F(RegularFile, AReplaceReplacesALinkAndLeavesWhatItPointedTo)
{
    const OutsideFile outside;
    const std::string before = outside.state();
    const std::string name = dir + "Klv_Sum_Havi_koltseghely.xls";
    fs::create_symlink(outside.path, name);
    ASSERT_TRUE(klv::writeFileAtomic(name, "the list"));
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(klv::testing::readFile(name), "the list");
    EXPECT_EQ(outside.state(), before);

    // A pipe at the name is replaced too, without waiting for a reader.
    fs::remove(name);
    ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
    const auto got = inChild(result, [&] { return klv::writeFileAtomic(name, "again").error; });
    ASSERT_TRUE(got) << "the replace did not end";
    EXPECT_EQ(*got, "");
    EXPECT_EQ(klv::testing::readFile(name), "again");
}

// A lock held by another process that only reads the file is waited for within the bound; a log
// line then reports the file held, and later lines do not wait for it again.
TEST_F(RegularFile, AnothersLockIsWaitedForWithinItsBound)
{
    const std::string log = dir + "klvcalc.log";
    klv::testing::writeFile(log, "");
    {
        const klv::testing::LockHolder holder(log);
        const auto got = inChild(result, [&] {
            klv::RegularFile file = klv::RegularFile::open(log, klv::OpenFor::Append);
            const klv::LockWait first = klv::lockWithin(file.fd(), true, std::chrono::milliseconds(100));
            const klv::AppendResult held = klv::appendLine(log, "one", std::chrono::milliseconds(100));
            // Found held once: the next line does not wait out even an hour's bound.
            const klv::AppendResult again = klv::appendLine(log, "two", std::chrono::hours(1));
            return std::to_string(static_cast<int>(first)) + " " + std::to_string(static_cast<int>(held.outcome)) + " "
                + std::to_string(static_cast<int>(again.outcome)) + "|" + held.error;
        });
        ASSERT_TRUE(got) << "a line waited for the lock's holder";
        EXPECT_EQ(got->substr(0, got->find('|')), "1 1 1") << *got;
        EXPECT_NE(got->find(klv::fsText("@cLockHeld")), std::string::npos) << *got;
        EXPECT_NE(got->find(log), std::string::npos) << *got;
    }
    EXPECT_TRUE(klv::appendLine(log, "free").ok());
    EXPECT_EQ(klv::testing::readFile(log), "free\n");
}

}  // namespace
