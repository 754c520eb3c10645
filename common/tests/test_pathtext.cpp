/*
 * Tests the path text helpers: appending a slash when missing, AddSlash's length rule, and cutting
 * a path before its first bin folder.
 */
#include "common/pathtext.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

TEST(AddTrailingBackslash, AppendsOnlyWhenMissing)
{
    // An empty path and "/" stay unchanged, and the appended character is '/'.
    const std::pair<std::string, std::string> cases[] = {
        {"/data", "/data/"}, {"/data/", "/data/"}, {"", ""}, {"/", "/"}, {"rel", "rel/"},
    };
    for (const auto& [in, out] : cases) {
        std::string path = in;
        AddTrailingBackslash(path);
        EXPECT_EQ(path, out) << in;
    }
}

TEST(AddSlash, AppendsOnlyToPathsLongerThanTwoCharacters)
{
    // Paths of two characters or fewer, such as a drive "C:", get no slash.
    const std::pair<const char*, const char*> cases[] = {
        {"C:", "C:"},    {"ab", "ab"}, {"", ""}, {"/srv/coll", "/srv/coll/"}, {"/srv/coll/", "/srv/coll/"},
        {"abc", "abc/"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AddSlash(in), out) << in;
}

TEST(CutAtBinFolder, CutsBeforeTheFirstBinFolderKeepingCase)
{
    // "bin" is matched in any case only as a whole folder after a slash, at the end or before '/'.
    // So "binh", "binaries" and "sbin" do not match, nor does a leading "bin/" with no slash
    // before it. The cut keeps that slash, so "/bin/" gives "/".
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/Kalvora/bin/", "/opt/Kalvora/"},
        {"/opt/Kalvora/BIN/", "/opt/Kalvora/"},
        {"/opt/Kalvora/Bin", "/opt/Kalvora/"},
        {"/srv/bin/kalvora/bin/", "/srv/"},              // the first one
        {"/home/Anna/Kalvora/", "/home/Anna/Kalvora/"},  // no bin: unchanged, case kept
        {"/home/binh/kalvora/bin/", "/home/binh/kalvora/"},
        {"/opt/kalvora/binaries/", "/opt/kalvora/binaries/"},
        {"/opt/kalvora/sbin/", "/opt/kalvora/sbin/"},
        {"/bin/", "/"},
        {"bin/", "bin/"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CutAtBinFolder(in), out) << in;
}

}  // namespace
}  // namespace klv
