// Files read from site and collection folders are read as regular files only: a pipe, a device or a
// folder under the name (or a link to one) is refused at once with what it is, never waited for
// or read without end; a whole-file read is bounded, a link to a regular file is followed. Each
// read runs in a child process with a deadline, so that a read that waits or never ends fails the
// test instead of holding it.
#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/fs/regularfile.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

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

}  // namespace
