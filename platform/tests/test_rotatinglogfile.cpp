#include "platform/log/rotatinglogfile.h"

#include "testsupport/files.h"
#include "testsupport/smalldisk.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using klv::RotatingLogFile;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string numbered(int n) { return "line " + std::to_string(n) + " " + std::string(40, 'x'); }

// A file turned over by size keeps its copies within the bound, and the lines of the copies and
// the file, oldest first, are the last lines written, whole and in order.
TEST(RotatingLogFile, TurnsOverBySizeWithinItsBound)
{
    klv::testing::TempFolder dir;
    const std::string path = dir.path() + "klvnet.log";
    const RotatingLogFile::Bounds bounds{1000, 2, std::chrono::milliseconds(0)};
    RotatingLogFile log(path, bounds);
    ASSERT_TRUE(log.open());
    const int written = 300;
    for (int i = 0; i < written; ++i)
        ASSERT_TRUE(log.append(numbered(i)));

    namespace fs = std::filesystem;
    EXPECT_FALSE(fs::exists(path + ".3")) << "two copies are kept";
    uint64_t total = 0;
    std::vector<std::string> lines;
    for (const std::string& name : {path + ".2", path + ".1", path}) {
        ASSERT_TRUE(fs::exists(name)) << name;
        EXPECT_LE(fs::file_size(name), bounds.fileBytes) << name;
        total += fs::file_size(name);
        for (const std::string& line : linesOf(klv::testing::readFile(name)))
            lines.push_back(line);
    }
    EXPECT_LE(total, bounds.mostBytes());
    ASSERT_FALSE(lines.empty());
    const int first = written - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], numbered(first + static_cast<int>(i)));
}

// Someone moves the file away (a rotation of their own) or removes it: the next line goes to a
// new file at the name, not after the file that is gone.
TEST(RotatingLogFile, AFileMovedAwayIsOpenedAnewAtItsName)
{
    klv::testing::TempFolder dir;
    const std::string path = dir.path() + "klvnet.log";
    RotatingLogFile log(path, {1 << 20, 1, std::chrono::milliseconds(0)});
    ASSERT_TRUE(log.open());
    ASSERT_TRUE(log.append("before"));
    std::filesystem::rename(path, path + ".old");
    ASSERT_TRUE(log.append("after the move"));
    std::filesystem::remove(path);
    ASSERT_TRUE(log.append("after the removal"));
    EXPECT_EQ(klv::testing::readFile(path + ".old"), "before\n");
    EXPECT_EQ(klv::testing::readFile(path), "after the removal\n");
}

// On a full disk a line that does not fit fails with the disk's words; once there is room again
// the next line starts on a line of its own, after what the disk took of the last one.
TEST(RotatingLogFile, AFullDiskFailsTheLineAndTheNextStartsClean)
{
    klv::testing::TempFolder dir;
    const std::string folder = dir.sub("small");
    klv::testing::SmallDisk disk(folder, "64k");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    const std::string path = folder + "klvnet.log";
    RotatingLogFile log(path, {1 << 20, 1, std::chrono::milliseconds(0)});
    ASSERT_TRUE(log.open());
    std::string error;
    int written = 0;
    while (log.append(std::string(1000, static_cast<char>('a' + written % 26)), &error))
        ++written;
    EXPECT_GT(written, 0);
    EXPECT_NE(error.find("Megtelt a lemez"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(log.append("still full"));

    ASSERT_TRUE(disk.grow("1m"));
    ASSERT_TRUE(log.append("room again"));
    const std::vector<std::string> lines = linesOf(klv::testing::readFile(path));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "room again");
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].find_first_not_of(lines[i][0]), std::string::npos) << "line " << i << " is one line's bytes";
}

// Another writer at the same name (a second copy of the program) or a tool that copies the file
// and empties it: the file is turned over by what it holds, not by what this writer wrote, so
// that the file and its copies stay within the bound together.
TEST(RotatingLogFile, OtherWritersAndATruncationCountInTheBound)
{
    namespace fs = std::filesystem;
    klv::testing::TempFolder dir;
    const std::string path = dir.path() + "klvnet.log";
    const RotatingLogFile::Bounds bounds{1000, 2, std::chrono::milliseconds(0)};
    RotatingLogFile one(path, bounds), two(path, bounds);
    ASSERT_TRUE(one.open());
    ASSERT_TRUE(two.open());
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE((i % 2 ? two : one).append(numbered(i)));
        for (const std::string& name : {path, path + ".1", path + ".2"}) {
            if (fs::exists(name)) {
                ASSERT_LE(fs::file_size(name), bounds.fileBytes) << name << " after line " << i;
            }
        }
    }

    // Emptied in place (copied away first): the writer goes on at its end and fills it whole.
    fs::resize_file(path, 0);
    fs::remove(path + ".1");
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(one.append(numbered(i)));
    EXPECT_FALSE(fs::exists(path + ".1")) << "turned over before it was full";
    EXPECT_EQ(linesOf(klv::testing::readFile(path)).size(), 10u);
}

// A folder laid at a copy's name: the file is still turned over, the copy that would go there
// dropped, and every line written.
TEST(RotatingLogFile, AFolderAtACopysNameDoesNotStopTheLog)
{
    namespace fs = std::filesystem;
    klv::testing::TempFolder dir;
    const std::string path = dir.path() + "klvnet.log";
    fs::create_directories(path + ".2/inside");
    const RotatingLogFile::Bounds bounds{1000, 2, std::chrono::milliseconds(0)};
    RotatingLogFile log(path, bounds);
    ASSERT_TRUE(log.open());
    for (int i = 0; i < 100; ++i) {
        std::string error;
        ASSERT_TRUE(log.append(numbered(i), &error)) << "line " << i << ": " << error;
    }
    EXPECT_TRUE(fs::is_directory(path + ".2/inside"));
    EXPECT_LE(fs::file_size(path + ".1"), bounds.fileBytes);
    EXPECT_EQ(linesOf(klv::testing::readFile(path)).back(), numbered(99));
}

}  // namespace
