#include "platform/fs/collectionfolder.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/words/language.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace paths = klv::paths;
namespace fs = std::filesystem;

void touch(const std::string& path, const std::string& bytes = "x") { std::ofstream(path) << bytes; }

TEST(PathTextTest, JoinSlashesAndTrailingSlash)
{
    EXPECT_EQ(paths::joinPath("/data", "mellek.dbf"), "/data/mellek.dbf");
    EXPECT_EQ(paths::joinPath("/data/", "mellek.dbf"), "/data/mellek.dbf");
    EXPECT_EQ(paths::joinPath("/data/", "/mellek.dbf"), "/data/mellek.dbf");
    EXPECT_EQ(paths::joinPath("", "mellek.dbf"), "mellek.dbf");
    EXPECT_EQ(paths::withTrailingSlash("/data"), "/data/");
    EXPECT_EQ(paths::withTrailingSlash("/data/"), "/data/");
    EXPECT_EQ(paths::withTrailingSlash(""), "");
    EXPECT_EQ(paths::toSlashes("C:\\KALVORA\\DAT\\TO240300.dbf"), "C:/KALVORA/DAT/TO240300.dbf");
}

TEST(PathTextTest, Wildcards)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    for (Case c : {Case{"*.dbf", "MELLEK.DBF", true},
                   {"*.dbf", "mellek.db", false},
                   {"TO????00.dbf", "to240300.DBF", true},
                   {"TO????00.dbf", "TO2403000.dbf", false},
                   {"*.*", "stop", true},
                   {"*", "", true},
                   {"a*b*c", "aXXbYYbc", true},
                   {"a*b*c", "aXXbYYbd", false},
                   {"tele.wrk", "TELE.WRK", true},
                   {"?", "", false},
                   {"\xC5\x91*", "\xC5\x90x", false}})
        EXPECT_EQ(paths::wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST(FolderTest, CaseInsensitiveLookupPrefersExactName)
{
    klv::testing::TempFolder tmp;
    std::string dat = tmp.sub("DAT");
    touch(dat + "TO240300.dbf");
    touch(dat + "Mixed.txt");
    touch(dat + "mixed.TXT");

    EXPECT_EQ(paths::findCaseInsensitive(dat, "to240300.DBF"), dat + "TO240300.dbf");
    EXPECT_EQ(paths::findCaseInsensitive(dat, "mixed.TXT"), dat + "mixed.TXT");
    EXPECT_EQ(paths::findCaseInsensitive(dat, "Mixed.txt"), dat + "Mixed.txt");
    EXPECT_EQ(paths::findCaseInsensitive(dat, "nosuch"), std::nullopt);
    EXPECT_EQ(paths::findCaseInsensitive(dat, ".."), std::nullopt);

    EXPECT_EQ(paths::resolveCaseInsensitive(tmp.path(), "dat\\to240300.dbf"), dat + "TO240300.dbf");
    EXPECT_EQ(paths::resolveCaseInsensitive(tmp.path(), "Dat/./TO240300.DBF"), dat + "TO240300.dbf");
    EXPECT_EQ(paths::resolveCaseInsensitive(tmp.path(), "dat/../DAT/TO240300.dbf"), std::nullopt);
    EXPECT_EQ(paths::resolveCaseInsensitive(tmp.path(), "lst/x.dbf"), std::nullopt);
}

TEST(FolderTest, SafeJoinKeepsNamesInsideTheirFolder)
{
    klv::testing::TempFolder tmp;
    std::string site = tmp.sub("site");
    std::string outside = tmp.sub("outside");
    fs::create_directory_symlink(outside, site + "escape");
    fs::create_directory_symlink(site + "DAT", site + "dat-link");

    EXPECT_EQ(paths::safeJoin(site, "DAT\\TO240300.dbf"), site + "DAT/TO240300.dbf");
    EXPECT_EQ(paths::safeJoin(site, "./x.txt"), site + "./x.txt");
    EXPECT_EQ(paths::safeJoin(site, "dat-link/x"), site + "dat-link/x");  // a link that stays inside
    for (const char* bad :
         {"", ".", "../outside/x", "DAT\\..\\..\\x", "/etc/passwd", "C:\\x", "c:x", "escape/x", "escape"})
        EXPECT_EQ(paths::safeJoin(site, bad), std::nullopt) << bad;

    EXPECT_TRUE(paths::isInside(site, site + "a/b/../c"));
    EXPECT_TRUE(paths::isInside(site, site));
    EXPECT_FALSE(paths::isInside(site, site + "a/../../outside"));
    EXPECT_FALSE(paths::isInside(site, tmp.path() + "sitex/a"));  // a longer name is not inside
}

TEST(FolderTest, ProgramFolderIsTheExecutablesUnlessSet)
{
    std::string real = paths::programFolder();
    EXPECT_EQ(real, std::string(KLV_TEST_BIN_DIR) + "/");
    paths::setProgramFolder("/opt/kalvora/bin");
    EXPECT_EQ(paths::programFolder(), "/opt/kalvora/bin/");
    paths::setProgramFolder(std::nullopt);
    EXPECT_EQ(paths::programFolder(), real);
}

TEST(FileTest, ExistsCreateRemoveRenameList)
{
    klv::testing::TempFolder tmp;
    std::string f = tmp.path() + "tele.wrk";
    touch(f, "record");
    EXPECT_TRUE(paths::fileExists(f));
    EXPECT_FALSE(paths::folderExists(f));
    EXPECT_TRUE(paths::folderExists(tmp.path()));
    EXPECT_FALSE(paths::fileExists(tmp.path()));

    std::string deep = tmp.path() + "a/b/c";
    EXPECT_TRUE(paths::ensureFolder(deep));
    EXPECT_TRUE(paths::ensureFolder(deep));  // already there
    EXPECT_FALSE(paths::ensureFolder(f + "/sub"));

    std::string target = deep + "/tele.dat";
    EXPECT_TRUE(paths::renameFile(f, target));
    EXPECT_FALSE(paths::fileExists(f));
    touch(f, "newer");
    klv::FsResult refused = paths::renameFile(f, target);  // never replaces an existing file
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("tele.dat"), std::string::npos);
    EXPECT_EQ(klv::readFileBytes(target).bytes, "record");

    EXPECT_TRUE(paths::removeFile(f));
    klv::FsResult missing = paths::removeFile(f);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("tele.wrk"), std::string::npos);
    EXPECT_FALSE(paths::removeFile(deep));  // a folder is not a file

    touch(tmp.path() + "b.DBF");
    touch(tmp.path() + "A.dbf");
    touch(tmp.path() + "c.db");
    tmp.sub("folder.dbf");
    EXPECT_EQ(paths::listFiles(tmp.path(), "*.dbf"), (std::vector<std::string>{"A.dbf", "b.DBF"}));
    EXPECT_EQ(paths::listFiles(tmp.path(), "*.*").size(), 3u);
    EXPECT_TRUE(paths::listFiles(tmp.path() + "nosuch", "*").empty());
}

// What a failed file operation says is in the program's language, the system's reason after it.
TEST(FileTest, FailuresAreSaidInTheProgramsLanguage)
{
    klv::testing::TempFolder tmp;
    const std::string folder = tmp.sub("mappa");
    struct Case {
        int language;
        std::string noName, readFolder, deleteFolder, missing;
    };
    for (const Case& c :
         {Case{klv::kHungarian, "Név nélküli mappa nem hozható létre",
               "Nem olvasható: \"" + folder + "\": ez egy mappa", "Nem törölhető: \"" + folder + "\": ez egy mappa",
               "Nem törölhető: \"" + tmp.path() + "nincs\": " + std::strerror(ENOENT)},
          Case{klv::kEnglish, "Cannot create a folder without a name", "Cannot read \"" + folder + "\": it is a folder",
               "Cannot delete \"" + folder + "\": it is a folder",
               "Cannot delete \"" + tmp.path() + "nincs\": " + std::strerror(ENOENT)}}) {
        klv::setCurrentLanguage(c.language);
        EXPECT_EQ(paths::ensureFolder("").error, c.noName);
        EXPECT_EQ(klv::readFileBytes(folder).result.error, c.readFolder);
        EXPECT_EQ(paths::removeFile(folder).error, c.deleteFolder);
        EXPECT_EQ(paths::removeFile(tmp.path() + "nincs").error, c.missing);
    }
    klv::setCurrentLanguage(klv::kHungarian);
}

TEST(FileTest, MoveToAnotherFileSystemCopiesThenRemoves)
{
    // /dev/shm is a tmpfs of its own on Linux; skip where it is the same file system.
    klv::testing::TempFolder tmp;
    std::string shm = "/dev/shm/klvtest-move-" + std::to_string(::getpid());
    struct stat a, b;
    if (::stat(tmp.path().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    std::string from = tmp.path() + "tele.wrk";
    touch(from, "record");
    ASSERT_TRUE(paths::renameFile(from, shm));
    EXPECT_FALSE(paths::fileExists(from));
    EXPECT_EQ(klv::readFileBytes(shm).bytes, "record");
    touch(from, "again");
    EXPECT_FALSE(paths::renameFile(from, shm));
    EXPECT_TRUE(paths::fileExists(from));
    ::unlink(shm.c_str());
}

TEST(FileTest, MoveReplacingSwapsTheTargetOnlyForAWholeCopy)
{
    klv::testing::TempFolder tmp;
    const std::string shm = "/dev/shm/klvtest-replace-" + std::to_string(::getpid()) + "/";
    fs::create_directories(shm);
    struct stat a, b;
    const bool second = ::stat(tmp.path().c_str(), &a) == 0 && ::stat(shm.c_str(), &b) == 0 && a.st_dev != b.st_dev;
    for (const std::string& folder : {tmp.path(), shm}) {
        SCOPED_TRACE(folder);
        const std::string from = tmp.path() + "tele.wrk", to = folder + "tele.bak";
        touch(to, "old backup");
        touch(folder + ".tele.bak.part", "left by a copy cut short");
        touch(from, "new records");
        ASSERT_TRUE(klv::moveFileReplacing(from, to));
        EXPECT_FALSE(paths::fileExists(from));
        EXPECT_EQ(klv::readFileBytes(to).bytes, "new records");
        if (second && folder == shm) {
            EXPECT_FALSE(paths::fileExists(folder + ".tele.bak.part"));
        }

        const klv::FsResult failed = klv::moveFileReplacing(from, to);  // no source any more
        EXPECT_FALSE(failed);
        EXPECT_NE(failed.error.find("tele.wrk"), std::string::npos);
        EXPECT_EQ(klv::readFileBytes(to).bytes, "new records");
    }
    fs::remove_all(shm);
}

TEST(CollectionFolderTest, AbsoluteRootsOnly)
{
    struct Case {
        const char *route, *dir, *folder, *error;
    };
    const Case cases[] = {
        {"/data/route", "site1", "/data/route/site1/", ""},
        {" \\data\\route\\ ", " site1 ", "/data/route/site1/", ""},
        {"/data/route/", "", "/data/route/", ""},
        {"/r", "s", "/r/s/", ""},
        {"", "site1", "", "a gyűjtés gyökérmappája (ROUTE) üres"},
        {"   ", "", "", "a gyűjtés gyökérmappája (ROUTE) üres"},
        {"route", "site1", "", "route nem abszolút mappa"},
        {"c:\\route", "site1", "", "c:/route nem abszolút mappa"},
        {"/data/route", "../other", "", "Hibás telephelymappa: ../other"},
        {"/data/route", "/etc", "", "Hibás telephelymappa: /etc"},
        {"/data/route", "a/b", "", "Hibás telephelymappa: a/b"},
        {"/data/route", "a\\b", "", "Hibás telephelymappa: a\\b"},
        {"/data/route", "site1\\", "/data/route/site1/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " | " + c.dir);
        const klv::CollectionFolder f = klv::collectionFolderOf(c.route, c.dir);
        EXPECT_EQ(f.folder, c.folder);
        EXPECT_EQ(f.ok(), *c.error == '\0');
        EXPECT_NE(f.error.find(c.error), std::string::npos) << f.error;
    }
}

}  // namespace
