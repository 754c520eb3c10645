// Sites: where their folders are (and that a name never leads out of the shared data folder),
// the records of SYS.DBF, the proposals and checks of a new site, and the upkeep when a site
// becomes current.
#include "main/core/sites/collecteddates.h"
#include "main/core/sites/newsite.h"
#include "main/core/sites/sitereferences.h"
#include "main/core/sites/sitestore.h"
#include "main/core/sites/sitetables.h"
#include "platform/fs/sitefolders.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/paths.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/database.h"
#include "testsupport/rights.h"
#include "testsupport/tablerows.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using klv::SiteStore;
using klv::SysRecord;

// Fixture for the site tests. `tmp` must be declared before `shared` because `shared` is built
// from it. Names are appended straight onto `shared`, and the expected folders add a trailing '/',
// so `shared` ends with a separator.
class SitesTest : public ::testing::Test {
protected:
    // Only the references test reads this: it expects no texts after its tables are created.
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder tmp;
    std::string shared = tmp.sub("_data");

    // SYS.DBF is created in the shared folder before every test body, so a `SiteStore` opened on
    // `shared` has its table to read and write.
    SitesTest() { CHKDB_SYSDBF(shared.c_str()); }

    // Builds a site record with node "01" and type "A4200". The id is passed through, so a test
    // can use `store.nextId()` or choose a clashing one.
    SysRecord site(const std::string& name, const std::string& dir, int id)
    {
        SysRecord r = klv::newSiteRecord(name, dir, "01", "A4200", 0, shared, id);
        return r;
    }
};

TEST_F(SitesTest, SiteFolderStaysInsideTheSharedDataFolder)
{
    // The folder is upper case so the "Rendszer02" case must find it regardless of case. "escape"
    // is a link inside the shared folder that points to a sibling folder outside it.
    fs::create_directories(shared + "RENDSZER02");
    fs::create_directories(tmp.path() + "outside");
    fs::create_directory_symlink(tmp.path() + "outside", shared + "escape");
    struct Case {
        std::string dir;
        std::optional<std::string> folder;
    };
    // An empty or blank name gives the shared folder itself. A trailing slash or backslash is
    // reduced to one '/'. `std::nullopt` means the name is refused.
    const Case cases[] = {
        {"", shared},
        {"   ", shared},
        {"Rendszer01", shared + "Rendszer01/"},
        {"Rendszer01\\", shared + "Rendszer01/"},
        {"Rendszer01/", shared + "Rendszer01/"},
        {"Rendszer02", shared + "RENDSZER02/"},  // an existing folder in another case
        {"../outside", std::nullopt},
        {"..", std::nullopt},
        {"/etc", std::nullopt},
        {"C:\\DATA", std::nullopt},
        {"escape", std::nullopt},  // a link that leads out
        {"a/../../outside", std::nullopt},
        // A path is no folder name, even one that stays inside: every reader of Dir refuses it.
        {"a/b", std::nullopt},
        {" a/b/ ", std::nullopt},
        {"a\\b", std::nullopt},
        {"./a", std::nullopt},
        {".", std::nullopt},
    };
    // "a/b" is created first, so those refusals cannot come from a missing folder: a path is
    // refused even when it exists inside.
    fs::create_directories(shared + "a/b");
    for (const Case& c : cases)
        EXPECT_EQ(klv::siteFolderFor(shared, c.dir), c.folder) << "'" << c.dir << "'";

    // Refused: empty, the dot names, either separator and a drive colon. A space and non-ASCII
    // letters are accepted.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x"})
        EXPECT_FALSE(klv::isPlainFolderName(bad)) << bad;
    for (const char* good : {"Rendszer01", "Site 2", "Központ"})
        EXPECT_TRUE(klv::isPlainFolderName(good)) << good;
}

TEST_F(SitesTest, ProposalsForANewSite)
{
    struct Case {
        int sites;
        const char* word;
        const char* name;
        const char* folder;
        const char* node;
    };
    // The number is the site count plus one. The name puts a space before a one-digit number and
    // none before two digits. The folder pads to two digits, and the node is the count itself
    // padded. With 2 sites that gives "Rendszer 3", "Rendszer03" and "02".
    const Case cases[] = {
        {2, "Rendszer", "Rendszer 3", "Rendszer03", "02"},
        {10, "Rendszer", "Rendszer11", "Rendszer11", "10"},
        {0, "Site", "Site 1", "Site01", "00"},
    };
    for (const Case& c : cases) {
        const klv::NewSiteProposal p = klv::proposeNewSite(c.sites, c.word);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.folder, c.folder);
        EXPECT_EQ(p.node, c.node);
    }
}

TEST_F(SitesTest, NewSiteChecksThenFolderAndRecord)
{
    SiteStore store(shared);
    // Both an empty store and one holding only the id 0 record give 1.
    EXPECT_EQ(store.nextId(), 1);
    store.appendAll(klv::firstRunSite("Helyi", shared));
    EXPECT_EQ(store.nextId(), 1) << "the first-run site has id 0";
    fs::create_directories(shared + "taken");

    using P = klv::NewSiteProblem;
    // The name is checked before the folder, so an empty name wins over any folder. Blank text
    // counts as empty. "TAKEN" clashes with the folder "taken", so the existing-folder check
    // ignores case. "Helyi" clashes with the first-run site's name.
    const std::pair<std::pair<const char*, const char*>, P> cases[] = {
        {{"", "x"}, P::EmptyName},       {{"   ", "x"}, P::EmptyName},     {{"New", "  "}, P::EmptyDir},
        {{"New", ""}, P::EmptyDir},      {{"New", "../x"}, P::BadDir},     {{"New", "a/b"}, P::BadDir},
        {{"Helyi", "x"}, P::NameExists}, {{"New", "TAKEN"}, P::DirExists}, {{"New", "fresh"}, P::None},
    };
    for (const auto& [input, problem] : cases)
        EXPECT_EQ(klv::checkNewSite(store, input.first, input.second).problem, problem) << input.second;

    // Needs the Sites right. It returns the created folder with a trailing '/' and appends the
    // record with the defaults checked below, which differ from the first-run record (9600 here
    // against 19200 there).
    const std::string folder =
        klv::createNewSite(klvtest::granted<klv::rights::Sites>(), store, site("New", "fresh", store.nextId()));
    EXPECT_EQ(folder, shared + "fresh/");
    EXPECT_TRUE(klv::paths::folderExists(folder));
    const auto r = store.byName("New");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Sys_ID, 1);
    EXPECT_EQ(r->ComSpeed, "9600");
    EXPECT_EQ(r->DefCoMaxt, 359999);
    EXPECT_EQ(r->DefImpDij, 12);
    EXPECT_EQ(r->DefKorz, "") << "the localisation stays empty";
    // A folder name that leads out throws `FileError` before anything is written: no record and no
    // folder outside.
    EXPECT_THROW(klv::createNewSite(klvtest::granted<klv::rights::Sites>(), store, site("Evil", "../evil", 5)),
                 klv::FileError);
    EXPECT_FALSE(store.nameExists("Evil"));
    EXPECT_FALSE(klv::paths::folderExists(tmp.path() + "evil"));
}

TEST_F(SitesTest, FirstRunRecordAndSettingsRoundTrip)
{
    SiteStore store(shared);
    store.appendAll(klv::firstRunSite("Helyi", shared));
    // The first-run site has an empty `Dir`, so its folder is the shared folder itself, and its
    // `ROUTE` is that folder too.
    auto r = store.first();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->SysName, "Helyi");
    EXPECT_EQ(r->Dir, "");
    EXPECT_EQ(r->Nod, "00");
    EXPECT_EQ(r->TIPUS, "A4200");
    EXPECT_EQ(r->ONLINE, "0");
    EXPECT_EQ(r->ComSpeed, "19200");
    EXPECT_EQ(r->DefKorz, "1");
    EXPECT_EQ(r->ROUTE, shared);
    EXPECT_EQ(r->ExtWatch, 30);
    EXPECT_EQ(r->DefMelFizm, "K");

    // The record to change is chosen by the name argument, "Helyi", so changing `SysName` in the
    // copy renames nothing. `DefKorz` is skipped too, while the other fields are written.
    SysRecord changed = *r;
    changed.SysName = "ignored";
    changed.DefKorz = "99";
    changed.TIPUS = "Other";
    changed.DefCoMint = 45;
    changed.Pinfigyel = true;
    changed.V24 = 1.5;
    changed.DefPinFizm = klv::PayModeLetter(2);
    store.saveSettings(klvtest::granted<klv::rights::Sites>(), "Helyi", changed);
    r = store.byId(0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->SysName, "Helyi") << "the name is not written by the settings";
    EXPECT_EQ(r->DefKorz, "1") << "the localisation is not written by the settings";
    EXPECT_EQ(r->TIPUS, "Other");
    EXPECT_EQ(r->DefCoMint, 45);
    EXPECT_TRUE(r->Pinfigyel);
    EXPECT_DOUBLE_EQ(r->V24, 1.5);
    EXPECT_EQ(klv::PayModeIndex(r->DefPinFizm), 2);
    // An unknown letter maps to index 0.
    EXPECT_EQ(klv::PayModeIndex("X"), 0);

    // A folder name that leads out of the shared data folder is never written.
    for (const char* dir : {"../../../tmp/x", "/tmp", "a/b", ".."}) {
        changed.Dir = dir;
        EXPECT_THROW(store.saveSettings(klvtest::granted<klv::rights::Sites>(), "Helyi", changed), klv::FileError)
            << dir;
    }
    EXPECT_EQ(store.byId(0)->Dir, "");
}

TEST_F(SitesTest, RenameFollowsIntoTheDownloadScheduleAndCopyReachesTheRoute)
{
    SiteStore store(shared);
    store.appendAll(klv::firstRunSite("Helyi", shared));
    const std::string route = tmp.sub("collect");
    // Creates the download-schedule table in the route folder.
    CHKDB_LETOLTDB(route.c_str());
    {
        klv::Database db(route);
        db.execute(R"(INSERT INTO "letolt.db" (SYSID, DLIDO) VALUES ('Helyi', 5), ('Other', 6))");
    }
    // The store and the schedule are renamed by separate calls, and only the row for the old name
    // changes.
    store.rename(klvtest::granted<klv::rights::Sites>(), "Helyi", "Központ");
    klv::renameInDownloadSchedule(klvtest::granted<klv::rights::Sites>(), route, "Helyi", "Központ");
    klv::copySitesTo(klvtest::granted<klv::rights::Sites>(), store, route);
    klv::copySitesTo(klvtest::granted<klv::rights::Sites>(), store, route);  // an existing copy is replaced
    klv::Database db(route);
    // Sorting by `DLIDO` puts the renamed row (5) before "Other" (6).
    klv::Statement q = db.prepare(R"(SELECT SYSID FROM "letolt.db" ORDER BY DLIDO)");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q["SYSID"].text(), "Központ");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q["SYSID"].text(), "Other");
    // Copying twice still leaves one site in the route's store.
    EXPECT_EQ(SiteStore(route).list().size(), 1u);
    EXPECT_EQ(SiteStore(route).list()[0].name, "Központ");

    const std::string bare = tmp.sub("bare");
    // In a folder with no store, the rename does nothing and creates no store file.
    klv::renameInDownloadSchedule(klvtest::granted<klv::rights::Sites>(), bare, "a", "b");
    EXPECT_FALSE(klv::paths::fileExists(bare + "kalvora.sqlite")) << "no store is created where none was";
}

TEST_F(SitesTest, TableCheckOrderOfASite)
{
    // The site folder "/s/" and the collection folder "/c/" go to different checks. The name,
    // "061" and 7 appear only in the group checks at 18 and 19. The count and these indexes pin
    // the order.
    const auto checks = klv::siteTableChecks("/s/", "/c/", "Helyi", "061", 7);
    ASSERT_EQ(checks.size(), 33u);
    EXPECT_EQ(checks[0].describe(), "CHKDB_MUNKA(/s/, munka.dbf, false)");
    EXPECT_EQ(checks[3].describe(), "CHKDB_FILTER(/c/)");
    EXPECT_EQ(checks[18].describe(), "CHKDB_CSOPORT(/s/, Helyi, 7)");
    EXPECT_EQ(checks[19].describe(), "CHKDB_COGRP(/s/, Helyi, 061, 7)");
    EXPECT_EQ(checks[32].describe(), "CHKDB_ZONEV(/c/)");
}

// Clears group codes that are not a `KOD` in csoport.dbf, and sets `pabx4` `GRP` values that are
// not an id in cogrp.db to 0. "K1" and group 5 survive, while "GONE" and 9 are cleared.
TEST_F(SitesTest, ReferencesToMissingGroupsAndCostCentresAreCleared)
{
    const std::string site = tmp.sub("_data/S1");
    CHKDB_MELLEK(site.c_str());
    CHKDB_PIN(site.c_str());
    CHKDB_PABX(site.c_str());
    CHKDB_CSOPORT(site.c_str(), "Helyi", 3);
    CHKDB_COGRP(site.c_str(), "Helyi", "", 0);
    ASSERT_TRUE(notifier.texts().empty());
    {
        klv::Database db(site);
        db.exec(R"(INSERT INTO "csoport.dbf" (KOD, NEV, PARENT) VALUES ('K1', 'Kept', NULL);
                   INSERT INTO "cogrp.db" (id, parent, name) VALUES (5, 0, 'Group 5');
                   INSERT INTO "mellek.dbf" (MELLEK, CSOPORT) VALUES ('100', 'K1'), ('101', 'GONE');
                   INSERT INTO "pinkod.dbf" (KOD, ID) VALUES ('1', 'K1'), ('2', 'GONE');
                   INSERT INTO "pabx4.dbf" (PORT, GRP, CSOP) VALUES ('P1', 5, 'K1'), ('P2', 9, 'GONE');)");
    }
    // The 42 ends up in `id_szolg` of the cogrp.db row with id 0, a row this test never inserts
    // itself.
    klv::cleanUpSiteReferences(site, 42);
    // Reads one value as text from the site's store.
    auto one = [&site](const std::string& sql) { return klv::testing::one(site, sql); };
    EXPECT_EQ(one(R"(SELECT CSOPORT FROM "mellek.dbf" WHERE MELLEK = '100')"), "K1");
    EXPECT_EQ(one(R"(SELECT CSOPORT FROM "mellek.dbf" WHERE MELLEK = '101')"), "");
    EXPECT_EQ(one(R"(SELECT ID FROM "pinkod.dbf" WHERE KOD = '2')"), "");
    EXPECT_EQ(one(R"(SELECT GRP FROM "pabx4.dbf" WHERE PORT = 'P1')"), "5");
    EXPECT_EQ(one(R"(SELECT GRP FROM "pabx4.dbf" WHERE PORT = 'P2')"), "0");
    EXPECT_EQ(one(R"(SELECT CSOP FROM "pabx4.dbf" WHERE PORT = 'P2')"), "");
    EXPECT_EQ(one(R"(SELECT id_szolg FROM "cogrp.db" WHERE id = 0)"), "42");
}

TEST_F(SitesTest, DataRangeOfTheCollectedTables)
{
    const std::string site = tmp.sub("_data/S1");
    CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", false);
    CHKDB_GYUJTOK(site.c_str(), "gyujti.dbf", false);
    // With both tables empty, each side shows "-".
    EXPECT_EQ(klv::dataRangeText(site), "Out: -      In: - ");
    {
        klv::Database db(site);
        // The rows are inserted latest first, yet "Out" shows the earliest `DDATE` then the
        // latest, with dots in place of dashes. "In" stays "-" because gyujti.dbf has no rows.
        db.exec(R"(INSERT INTO "gyujto.dbf" (EXT, DDATE) VALUES ('1', '2024-03-05'), ('2', '2024-02-01'))");
    }
    EXPECT_EQ(klv::dataRangeText(site), "Out:2024.02.01 - 2024.03.05     In: - ");
}

}  // namespace
