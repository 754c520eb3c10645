// Removal of the engine against a fake engine folder and the registry stand-in.
#include "tools/bdepurge/enginepurge.h"

#include "platform/fs/paths.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/registry/registry.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace klv::bdepurge;
using klv::registry::Root;

// Creates or overwrites a file holding one byte.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// HOME is pointed at a scratch folder, so the home-folder protection can be tested; the old value
// is put back in the destructor.
class EnginePurge : public ::testing::Test {
protected:
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder tmp;
    std::string home = tmp.sub("home");
    std::string bin = tmp.sub("bin");
    std::string engine = tmp.sub("bde");
    std::string keep = tmp.sub("keep");
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    EnginePurge()
    {
        klv::registry::setConfigFolder(tmp.sub("config"));
        klv::paths::setProgramFolder(bin);
        setenv("HOME", home.c_str(), 1);
        touch(keep + "precious.txt");
        fillEngineFolder(engine);
        // An unrelated sibling key that must survive every purge, as expectKeysGone checks.
        klv::registry::writeString(Root::LocalMachine, "SOFTWARE\\Borland\\Other", "x", "1");
    }
    ~EnginePurge() override
    {
        setenv("HOME", oldHome.c_str(), 1);
        klv::paths::setProgramFolder(std::nullopt);
        klv::registry::setConfigFolder(std::nullopt);
    }

    // The engine's files, a link to a file and one to a folder outside it.
    void fillEngineFolder(const std::string& folder)
    {
        touch(folder + "IDAPI32.DLL");
        touch(folder + "idr20009.dll");
        // Links to targets outside the folder: a purge must remove them as links and leave
        // precious.txt and the keep folder intact.
        fs::create_symlink(keep + "precious.txt", folder + "outside.lnk");
        fs::create_directory_symlink(keep, folder + "keeplink");
    }

    // The engine's keys: its folder (without a trailing "/") and a tree three levels deep.
    void registerEngine(const std::string& folder)
    {
        std::string named = folder;
        // The value is stored without a trailing slash, while "/" alone is kept as it is.
        if (named.size() > 1 && named.back() == '/')
            named.pop_back();
        klv::registry::writeString(Root::LocalMachine, kEngineKey, kFolderValue, named);
        // Nested subkeys below the engine key exercise the depth-first deletion.
        klv::registry::writeString(Root::LocalMachine, std::string(kEngineKey) + "\\Settings\\SYSTEM\\INIT",
                                   "LANGDRIVER", "hun");
        klv::registry::writeString(Root::LocalMachine, std::string(kEngineKey) + "\\Settings\\DRIVERS", "x", "1");
        klv::registry::writeString(Root::LocalMachine, kSecondKey, "x", "1");
    }

    void expectKeysGone()
    {
        EXPECT_FALSE(klv::registry::keyExists(Root::LocalMachine, kEngineKey));
        EXPECT_FALSE(klv::registry::keyExists(Root::LocalMachine, std::string(kEngineKey) + "\\Settings\\SYSTEM"));
        EXPECT_FALSE(klv::registry::keyExists(Root::LocalMachine, kSecondKey));
        EXPECT_TRUE(klv::registry::keyExists(Root::LocalMachine, "SOFTWARE\\Borland\\Other"));
    }

    void expectOutsideIntact()
    {
        EXPECT_TRUE(fs::is_regular_file(keep + "precious.txt"));
        EXPECT_TRUE(fs::is_directory(keep));
    }

    // A link counts as present even when its target is gone, because its own status is examined.
    static bool present(const std::string& path) { return fs::exists(fs::symlink_status(path)); }
};

TEST_F(EnginePurge, YesEmptiesAndRemovesTheFolderAndDeletesTheKeys)
{
    registerEngine(engine);
    notifier.queueButton(klv::MsgButton::Yes);
    purgeEngine();
    // Exactly one message, the confirmation, with no error after it.
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Figyelem!");
    EXPECT_EQ(notifier.texts()[0],
              "Valóban szeretné, hogy a " + engine.substr(0, engine.size() - 1)
                  + "\n könyvtárból minden file törlődjék?");
    // The folder itself is gone, because every entry, links included, could be deleted.
    EXPECT_FALSE(present(engine));
    expectOutsideIntact();  // the links went as links
    expectKeysGone();
}

TEST_F(EnginePurge, ASubfolderStaysAndTheFolderIsReported)
{
    // A real subfolder is not entered, so the folder cannot be removed, and the error message
    // follows the confirmation.
    fs::create_directory(engine + "sub");
    touch(engine + "sub/inner.txt");
    registerEngine(engine);
    notifier.queueButton(klv::MsgButton::Yes);
    purgeEngine();
    EXPECT_FALSE(present(engine + "IDAPI32.DLL"));
    EXPECT_FALSE(present(engine + "outside.lnk"));
    EXPECT_TRUE(fs::exists(engine + "sub/inner.txt"));
    ASSERT_EQ(notifier.texts().size(), 2u);
    EXPECT_EQ(notifier.texts()[1],
              "Nem sikerült törölni a BDE könyvtárat:\n (" + engine.substr(0, engine.size() - 1) + ")");
    expectOutsideIntact();
    expectKeysGone();
}

TEST_F(EnginePurge, FilesStayButKeysGoWhenNotConfirmedOrNotTheEngine)
{
    struct Case {
        const char* name;
        std::function<std::string()> prepare;  // the folder to name
        bool asked;
    };
    // Each case ends with no files deleted: either the user is asked and answers No, or nobody is
    // asked because the folder is not Ready.
    const Case cases[] = {
        {"answered No", [&] { return engine; }, true},
        {"no library file",
         [&] {
             fs::remove(engine + "IDAPI32.DLL");
             return engine;
         },
         false},
        {"the library is a link",
         [&] {
             // The upper-case library is replaced by a lower-case link, so the only match is a
             // link, and the folder is NoLibrary.
             fs::remove(engine + "IDAPI32.DLL");
             touch(keep + "idapi32.dll");
             fs::create_symlink(keep + "idapi32.dll", engine + "idapi32.dll");
             return engine;
         },
         false},
        {"missing folder", [&] { return tmp.path() + "nowhere/"; }, false},
        {"not an absolute path", [&] { return std::string("C:\\BDE"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt before each case, since an earlier case may have changed it.
        fs::remove_all(engine);
        fs::create_directory(engine);
        fillEngineFolder(engine);
        notifier.clear();
        // prepare runs first, so its changes to the folder are in place before the path is stored.
        registerEngine(c.prepare());
        // No is queued every time; cases that never ask leave it unused until notifier.clear on
        // the next pass.
        notifier.queueButton(klv::MsgButton::No);
        purgeEngine();
        EXPECT_EQ(notifier.messages().size(), c.asked ? 1u : 0u);
        // idr20009.dll survives every case, which shows that nothing was deleted.
        EXPECT_TRUE(present(engine + "idr20009.dll"));
        expectKeysGone();
    }
}

TEST_F(EnginePurge, UnsafeFoldersAreRefusedWithAMessage)
{
    // A link to the engine's real folder must be refused because it is a link, even though its
    // target holds the library.
    fs::create_directory_symlink(engine, tmp.path() + "bdelink");
    // The home and program folders get a library file too, so only their protection keeps them
    // from being Ready.
    touch(home + "idapi32.dll");
    touch(home + "letter.txt");
    touch(bin + "idapi32.dll");
    touch(bin + "klvmain");
    struct Case {
        const char* name;
        std::string folder;
        std::string survivor;
    };
    const Case cases[] = {
        {"the home folder", home, home + "letter.txt"},
        {"the program folder", bin, bin + "klvmain"},
        {"a link to the engine's folder", tmp.path() + "bdelink", engine + "IDAPI32.DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifier.clear();
        registerEngine(c.folder);
        notifier.queueButton(klv::MsgButton::Yes);
        purgeEngine();
        ASSERT_EQ(notifier.messages().size(), 1u);
        // The refusal comes as a single warning, and no confirmation is asked.
        EXPECT_EQ(notifier.messages()[0].type, klv::MsgType::Warning);
        EXPECT_TRUE(fs::exists(c.survivor));
        expectKeysGone();
    }
    EXPECT_EQ(checkEngineFolder("/"), FolderCheck::Unsafe);
    // A dotted path that leads to the home folder is still recognized after resolution.
    EXPECT_EQ(checkEngineFolder(home + "../home/"), FolderCheck::Unsafe);
    // The engine folder is still Ready after the cases, so none of the refusals touched it.
    EXPECT_EQ(checkEngineFolder(engine), FolderCheck::Ready);
}

TEST_F(EnginePurge, WithoutTheKeysNothingHappens)
{
    // With no keys at all, no message appears and no file is touched.
    purgeEngine();
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_TRUE(present(engine + "IDAPI32.DLL"));
    // Only the second key: its tree goes.
    klv::registry::writeString(Root::LocalMachine, std::string(kSecondKey) + "\\A\\B", "x", "1");
    purgeEngine();
    // The second key's subtree is deleted even though the engine key is absent.
    EXPECT_FALSE(klv::registry::keyExists(Root::LocalMachine, kSecondKey));
    EXPECT_TRUE(notifier.messages().empty());
}

}  // namespace
