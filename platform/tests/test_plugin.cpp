#include "platform/fs/paths.h"
#include "platform/plugin/pluginlibrary.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>

namespace {

using klv::PluginLibrary;
namespace paths = klv::paths;

using AddFn = int (*)(int, int);
using FolderFn = const char* (*)();

const std::string kBinDir = std::string(KLV_BIN_DIR) + "/";
const std::string kPluginPath = kBinDir + "libklvtestplugin.so";

// The test program lives in its own folder; the libraries live in the build's program folder.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override { paths::setProgramFolder(kBinDir); }
    void TearDown() override { paths::setProgramFolder(std::nullopt); }
};

TEST_F(PluginTest, LoadsByBaseNameFromTheProgramFolder)
{
    PluginLibrary lib("klvtestplugin");
    ASSERT_TRUE(lib.isLoaded()) << lib.errorText();
    EXPECT_EQ(lib.path(), kPluginPath);
    EXPECT_TRUE(lib.errorText().empty());
    auto add = lib.symbol<AddFn>("klvtest_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);

    // Code in the library sees the host's program folder, not its own.
    auto folder = lib.symbol<FolderFn>("klvtest_program_folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::string(folder()), std::string(KLV_TEST_BIN_DIR) + "/");
}

TEST_F(PluginTest, OtherSpellingsOfTheName)
{
    for (const std::string& name : {std::string("libklvtestplugin.so"), std::string("klvtestplugin.dll"),
                                    std::string("KLVTESTPLUGIN"), kPluginPath}) {
        PluginLibrary lib(name);
        EXPECT_TRUE(lib.isLoaded()) << name << ": " << lib.errorText();
        EXPECT_EQ(lib.path(), kPluginPath) << name;
    }
}

TEST_F(PluginTest, MissingLibraryOrEntryIsReportedNotFatal)
{
    PluginLibrary missing("klvnosuchplugin");
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_NE(missing.errorText().find(kBinDir + "libklvnosuchplugin.so"), std::string::npos) << missing.errorText();
    EXPECT_EQ(missing.symbol<AddFn>("klvtest_add"), nullptr);

    PluginLibrary lib("klvtestplugin");
    ASSERT_TRUE(lib.isLoaded());
    EXPECT_EQ(lib.symbol<AddFn>("NoSuchEntry"), nullptr);
    EXPECT_NE(lib.errorText().find("NoSuchEntry"), std::string::npos) << lib.errorText();

    // Names with a folder in them are refused: the program folder is the only place looked at.
    PluginLibrary relative("../lib/klvtestplugin");
    EXPECT_FALSE(relative.isLoaded());
    EXPECT_FALSE(relative.errorText().empty());
}

TEST_F(PluginTest, NeverSearchesTheLibraryPathAndSurvivesAFileThatIsNoLibrary)
{
    klv::testing::TempFolder tmp;
    paths::setProgramFolder(tmp.path());
    // libm is on the search path; a plug-in of that name must still come from the program folder.
    PluginLibrary notHere("m");
    EXPECT_FALSE(notHere.isLoaded());

    std::ofstream(tmp.path() + "libbroken.so") << "not an ELF file";
    PluginLibrary broken("broken");
    EXPECT_FALSE(broken.isLoaded());
    EXPECT_FALSE(broken.errorText().empty());
}

TEST_F(PluginTest, KeptLoadedWhenAskedTo)
{
    auto loadedNow = [] {
        void* h = ::dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            ::dlclose(h);
        return h != nullptr;
    };
    {
        PluginLibrary lib("klvtestplugin");
        ASSERT_TRUE(loadedNow());
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer the library stays mapped after its last close.
    EXPECT_FALSE(loadedNow());
#endif

    AddFn add = nullptr;
    {
        PluginLibrary lib("klvtestplugin", PluginLibrary::Unload::Never);
        add = lib.symbol<AddFn>("klvtest_add");
    }
    ASSERT_TRUE(loadedNow());
    EXPECT_EQ(add(1, 2), 3);

    PluginLibrary moved = PluginLibrary("klvtestplugin");
    PluginLibrary target("klvnosuchplugin");
    target = std::move(moved);
    EXPECT_TRUE(target.isLoaded());
    EXPECT_FALSE(moved.isLoaded());  // NOLINT(bugprone-use-after-move): what a move leaves behind
}

}  // namespace
