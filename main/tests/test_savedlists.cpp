// A saved list as files: its store and its units file, read by any SQLite reader, copied and
// deleted as files, never half there when its writer is killed; and an earlier version's lists,
// two tables each of the list folder's one store, moved into stores of their own, whole, with a
// kill at any point losing none and doubling none, and a name found in both places kept twice.
#include "main/core/lists/listclaim.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/oldliststore.h"
#include "main/core/lists/savedlists.h"
#include "main/tests/liststesting.h"
#include "main/tests/oldlisttesting.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/stagingfolder.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/python.h"
#include "testsupport/rights.h"
#include "testsupport/smalldisk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using liststest::Call;
using liststest::writeOldList;

class SavedLists : public liststest::ListSite {
protected:
    const klv::Date day{2024, 3, 5};

    // A list saved through the module from calls of the collected table.
    void save(const std::string& name, const std::vector<Call>& calls, const std::string& unit,
              klv::lists::ListReplace replace = klv::lists::ListReplace::No)
    {
        CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", true);
        klv::Database db(site);
        for (const Call& c : calls)
            liststest::insertCall(db, "gyujto.dbf", c, true);
        klv::lists::ListInfo info;
        info.lt = "E";
        info.unit = unit;
        info.rs = static_cast<int64_t>(calls.size());
        klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst, name, info, {unit}, replace);
    }

    // The files of a folder, but for its own stores (the index of its lists among them) and the
    // folder of the programs' own files.
    std::vector<std::string> files(const std::string& folder) const
    {
        std::set<std::string> names;
        for (const auto& f : fs::directory_iterator(folder))
            if (!klv::lists::isStoreFile(f.path().filename().string()) && !f.is_directory())
                names.insert(f.path().filename().string());
        return {names.begin(), names.end()};
    }
};

TEST_F(SavedLists, AListIsItsStoreAndItsUnitsFileAsAnyReaderReadsThem)
{
    save("április", {Call("100", day, 1).withValue(2.5), Call("100", day, 2).withValue(4)}, "[100] Anna");
    EXPECT_EQ(files(lst), (std::vector<std::string>{"április.lst.sqlite", "április.txt"}))
        << "the list's two files and nothing else: no journal, no store of the folder";
    EXPECT_EQ(stagingFolders(), 0u);
    const auto read = klv::testing::runPython("import sqlite3, sys\n"
                                              "db = sqlite3.connect(sys.argv[1])\n"
                                              "print(db.execute('PRAGMA journal_mode').fetchone()[0])\n"
                                              "print(sorted(r[0] for r in db.execute(\"SELECT name FROM sqlite_master "
                                              "WHERE type = 'table'\")))\n"
                                              "print(db.execute('SELECT group_concat(EXT || \"/\" || N_VAL) FROM "
                                              "\"list.dbf\"').fetchone()[0])\n"
                                              "print(db.execute('SELECT LT, UNIT, RS FROM \"list.db\"').fetchone())\n",
                                              {lst + "április.lst.sqlite"});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "delete\n['list.db', 'list.dbf']\n100/2.5,100/4\n('E', '[100] Anna', 2)\n");
    EXPECT_EQ(klv::readFileBytes(lst + "április.txt").bytes, "[100] Anna\r\n");
}

TEST_F(SavedLists, ItsFilesCopiedAreAListOfTheirOwnAndDeletedAreNone)
{
    save("april", {Call("100", day, 1).withValue(2.5)}, "[100] Anna");
    fs::copy_file(lst + "april.lst.sqlite", lst + "may.lst.sqlite");
    fs::copy_file(lst + "april.txt", lst + "may.txt");
    const auto shown = klv::lists::savedLists(lst);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].name, "may");
    EXPECT_EQ(shown[1].info.unit, "[100] Anna");
    EXPECT_EQ(inList("may", "SELECT EXT || '/' || N_VAL FROM \"list.dbf\""), "100/2.5");
    EXPECT_EQ(klv::lists::listFolderEntries(lst, false),
              (std::vector<std::string>{"april.lst.sqlite", "may.lst.sqlite"}));

    // Deleted, a list takes the journal a crash left beside its store with it: the next list of
    // that name must not take it for its own.
    klv::writeFileAtomic(lst + "may.lst.sqlite-journal", std::string(512, '\0'));
    klv::lists::deleteSavedList(klvtest::granted<klv::rights::LstDel>(), lst, "may");
    EXPECT_EQ(files(lst), (std::vector<std::string>{"april.lst.sqlite", "april.txt"}));
    save("may", {Call("101", day, 1).withValue(1)}, "[101] Béla");
    EXPECT_EQ(inList("may", "SELECT EXT FROM \"list.dbf\""), "101");

    fs::remove(lst + "april.lst.sqlite");
    fs::remove(lst + "april.txt");
    ASSERT_EQ(klv::lists::savedLists(lst).size(), 1u);
    EXPECT_THROW(klv::lists::deleteSavedList(klvtest::granted<klv::rights::LstDel>(), lst, "april"), klv::FileError)
        << "no list of that name";
}

// The lists of a folder read again are read from the index of what they showed, once their
// stores have settled, but a list changed, replaced or deleted since shows as it is now, and an
// index that is no store is made anew.
TEST_F(SavedLists, ListsReadAgainShowWhatTheyAreNow)
{
    for (const char* name : {"a", "b", "c"})
        save(name, {Call("100", day, 1).withValue(2.5)}, "[100] Anna");
    const auto totals = [&] {
        std::string out;
        for (const auto& e : klv::lists::savedLists(lst))
            out += e.name + "=" + std::to_string(e.info.rs) + " ";
        return out;
    };
    const auto indexed = [&] {
        const auto read = klv::testing::runPython("import sqlite3, sys\n"
                                                  "db = sqlite3.connect(sys.argv[1])\n"
                                                  "print(sorted((r[0], r[1]) for r in db.execute("
                                                  "'SELECT file, RS FROM lists')))\n",
                                                  {lst + "kalvora.sqlite-lists"});
        return read.output;
    };
    EXPECT_EQ(totals(), "a=1 b=1 c=1 ");
    EXPECT_FALSE(fs::exists(lst + "kalvora.sqlite-lists")) << "stores changed a moment ago are read from themselves";
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));  // the stores settle
    EXPECT_EQ(totals(), "a=1 b=1 c=1 ");
    EXPECT_EQ(indexed(), "[('a.lst.sqlite', 1), ('b.lst.sqlite', 1), ('c.lst.sqlite', 1)]\n");

    listStore("a").exec("UPDATE \"list.db\" SET RS = 7");
    fs::remove(lst + "b.lst.sqlite");
    save("b2", {Call("100", day, 1), Call("100", day, 2)}, "[100] Anna");
    fs::rename(lst + "b2.lst.sqlite", lst + "c.lst.sqlite");  // another store under c's name
    EXPECT_EQ(totals(), "a=7 c=2 ");
    klv::writeFileAtomic(lst + "kalvora.sqlite-lists", std::string(8192, 'x'));
    EXPECT_EQ(totals(), "a=7 c=2 ");
    EXPECT_EQ(totals(), "a=7 c=2 ");
}

// A folder of many lists the index does not know is read by several readers at once: each list
// shows its own information, in name order, and the stores that are no list are left out.
TEST_F(SavedLists, ManyListsReadSideBySideShowEachItsOwn)
{
    save("model", {Call("100", day, 1).withValue(2.5)}, "[100] Anna");
    constexpr int kLists = 300;
    const auto nameOf = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%04d", i);
        return std::string(name);
    };
    for (int i = 0; i < kLists; ++i) {
        fs::copy_file(lst + "model.lst.sqlite", lst + nameOf(i) + ".lst.sqlite");
        listStore(nameOf(i)).execute("UPDATE \"list.db\" SET RS = :rs, UNIT = :unit",
                                     {{"rs", int64_t{i}}, {"unit", nameOf(i)}});
    }
    fs::remove(lst + "model.lst.sqlite");
    klv::writeFileAtomic(lst + "L0100x.lst.sqlite", std::string(4096, 'x'));                 // no store
    klv::writeFileAtomic(lst + "L0200x.lst.sqlite", "");                                     // an empty one
    listStore("L0250").exec("DROP TABLE \"list.dbf\"; CREATE TABLE \"list.dbf\" (A TEXT)");  // no list fields

    const std::vector<klv::lists::SavedListEntry> shown = klv::lists::savedLists(lst);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kLists - 1));
    for (size_t k = 0; k < shown.size(); ++k) {
        const int i = static_cast<int>(k < 250 ? k : k + 1);
        EXPECT_EQ(shown[k].name, nameOf(i));
        EXPECT_EQ(shown[k].info.unit, nameOf(i));
        EXPECT_EQ(shown[k].info.rs, i);
    }
}

// A program killed while it writes a list leaves no part of it among the lists; its staging
// folder goes when the next program opens the site.
TEST_F(SavedLists, AWriterKilledLeavesNoPartOfItsList)
{
    CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", true);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        klv::Database db(site);
        klv::lists::SavedListWriter writer(db, lst);
        writer.begin("killed");
        db.exec("INSERT INTO " + writer.listTable() + " (EXT) VALUES ('100')");
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    ASSERT_TRUE(klv::testing::waitForChildStop(child));
    ::kill(child, SIGKILL);
    ASSERT_TRUE(klv::testing::waitForChild(child));
    EXPECT_TRUE(klv::lists::savedLists(lst).empty());
    EXPECT_FALSE(klv::lists::savedListTaken(lst, "killed"));
    EXPECT_EQ(stagingFolders(), 1u);
    EXPECT_EQ(klv::removeAbandonedStagings(site).removed.size(), 1u);
    EXPECT_EQ(stagingFolders(), 0u);
}

// Two lists whose names differ only in case (a store copied in beside a list of the programs'):
// each is found, shown, copied and deleted with its own units file only, and a save under either
// name meets the list already there: refused unless it replaces, and replacing it in its place.
TEST_F(SavedLists, NamesInTwoCasesNeverShareTheirFiles)
{
    save("Lista", {Call("100", day, 1).withValue(2.5)}, "[100] Anna");
    save("other", {Call("200", day, 1).withValue(7), Call("200", day, 2).withValue(1)}, "[200] Béla");
    fs::rename(lst + "other.lst.sqlite", lst + "LISTA.lst.sqlite");
    fs::remove(lst + "other.txt");

    EXPECT_EQ(klv::lists::ListTables(lst, "LISTA.lst.sqlite").unitsPath(), lst + "LISTA.txt");
    EXPECT_EQ(klv::lists::ListTables(lst, "Lista.lst.sqlite").unitsPath(), lst + "Lista.txt");
    klv::lists::saveShownListAs(lst, "LISTA.lst.sqlite", lst, "copy");
    EXPECT_FALSE(fs::exists(lst + "copy.txt")) << "the copy of a list without units takes none of another's";
    EXPECT_EQ(inList("copy", "SELECT COUNT(*) FROM \"list.dbf\""), "2");
    const auto entries = klv::lists::listFolderEntries(lst, false);
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()),
              (std::set<std::string>{"Lista.lst.sqlite", "LISTA.lst.sqlite", "copy.lst.sqlite"}))
        << "a store without its units file is offered for deletion too";

    klv::lists::deleteListFolderEntries(klvtest::granted<klv::rights::LstDel>(), lst, {"LISTA.lst.sqlite"}, false);
    klv::lists::deleteSavedList(klvtest::granted<klv::rights::LstDel>(), lst, "copy");
    EXPECT_EQ(files(lst), (std::vector<std::string>{"Lista.lst.sqlite", "Lista.txt"}));

    // Saves under the name in another case: a desktop save is told the name is taken, a save
    // that replaces replaces the list there, in its place and under its name.
    CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", true);
    klv::Database db(site);
    liststest::insertCall(db, "gyujto.dbf", Call("300", day, 1).withValue(3), true);
    klv::lists::ListInfo info;
    info.lt = "E";
    info.unit = "[300] Cili";
    EXPECT_THROW(klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst, "LISTA", info, {"[300] Cili"}),
                 klv::lists::ListExists);
    {
        klv::lists::SavedListWriter writer(db, lst, klv::lists::ListReplace::Yes);
        writer.begin("LISTA");
        db.exec("INSERT INTO " + writer.listTable() + " (EXT) VALUES ('300')");
        writer.writeInfo(info);
        writer.publish({"[300] Cili"});
        EXPECT_EQ(writer.published(), "Lista");
    }
    EXPECT_EQ(files(lst), (std::vector<std::string>{"Lista.lst.sqlite", "Lista.txt"}));
    EXPECT_EQ(inList("Lista", "SELECT EXT FROM \"list.dbf\""), "300");
    EXPECT_EQ(klv::readFileBytes(lst + "Lista.txt").bytes, "[300] Cili\r\n");

    // A list copied in by hand under another case is found once a save dialog read the folder for
    // its name: a save that replaces replaces it rather than making a pair.
    fs::copy_file(lst + "Lista.lst.sqlite", lst + "HAND.lst.sqlite");
    EXPECT_TRUE(klv::lists::savedListTaken(lst, "hand"));
    klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst, "hand", info, {"[300] Cili"}, klv::lists::ListReplace::Yes);
    EXPECT_EQ(files(lst), (std::vector<std::string>{"HAND.lst.sqlite", "HAND.txt", "Lista.lst.sqlite", "Lista.txt"}));
}

// A list kept from those who may only read the list folder (its files' read bits for others taken
// away) stays so when it is saved over: the new list takes its place no wider.
TEST_F(SavedLists, AListSavedOverAnotherOpensItNoWiderThanItWas)
{
    const mode_t before = ::umask(022);
    ::chmod(lst.c_str(), 0755);
    save("Titkos", {Call("100", day, 1).withValue(2.5)}, "[100] Anna");
    for (const char* file : {"Titkos.lst.sqlite", "Titkos.txt"})
        ::chmod((lst + file).c_str(), 0640);
    save("Titkos", {Call("200", day, 1).withValue(7)}, "[200] Béla", klv::lists::ListReplace::Yes);
    ::umask(before);
    for (const char* file : {"Titkos.lst.sqlite", "Titkos.txt"}) {
        struct stat st {};
        ASSERT_EQ(::stat((lst + file).c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0007u, 0u) << file;
    }
    EXPECT_EQ(inList("Titkos", "SELECT GROUP_CONCAT(EXT) FROM \"list.dbf\""), "200") << "the list saved over it";
}

// A writer that fails while it replaces a list (its store cannot take its place) leaves the list
// there as it was, units file and all; a writer killed at any moment while it saves lists one
// after another over one name leaves the list whole as it was or as placed, its store and units
// file one list's, once the next writer has put right what the killed one left.
TEST_F(SavedLists, AWriterThatFailsOrDiesWhilePlacingLeavesOneWholeList)
{
    CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", true);
    klv::lists::ListInfo info;
    info.lt = "E";
    {
        klv::Database db(site);
        klv::writeFileAtomic(lst + "L.txt", "old\r\n");
        fs::create_directory(lst + "L.lst.sqlite");  // where its store goes: the store cannot
        EXPECT_THROW(
            klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst, "L", info, {"new"}, klv::lists::ListReplace::Yes),
            klv::FileError);
        EXPECT_EQ(klv::readFileBytes(lst + "L.txt").bytes, "old\r\n");
        fs::remove(lst + "L.lst.sqlite");
        fs::remove(lst + "L.txt");
    }
    const std::string own = lst + ".klvlists/";
    const auto tagOf = [&](const std::string& sql) {
        try {
            return inList("L", sql);
        } catch (const std::exception& e) {
            return std::string("unreadable: ") + e.what();
        }
    };
    for (const int ms : {2, 5, 9, 14, 20, 27, 35, 44, 60, 80}) {
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            klv::Database db(site);
            for (int i = 0;; ++i) {
                db.exec("DELETE FROM \"gyujto.dbf\"");
                liststest::insertCall(db, "gyujto.dbf", Call(std::to_string(100 + i % 800), day, 1), true);
                klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst, "L", info, {std::to_string(100 + i % 800)},
                                     klv::lists::ListReplace::Yes);
            }
        }
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        ::kill(child, SIGKILL);
        ASSERT_TRUE(klv::testing::waitForChild(child));
        klv::lists::recoverAbandonedClaims(lst);
        klv::removeAbandonedStagings(site);
        if (!fs::exists(lst + "L.lst.sqlite")) {
            EXPECT_FALSE(fs::exists(lst + "L.txt")) << "no units file without its store";
            continue;
        }
        const std::string ext = tagOf("SELECT EXT FROM \"list.dbf\"");
        EXPECT_EQ(klv::readFileBytes(lst + "L.txt").bytes, ext + "\r\n") << "the units file is its store's";
        for (const auto& f : fs::directory_iterator(own))
            EXPECT_TRUE(f.path().filename().string().starts_with("names.sqlite")) << f.path();
        EXPECT_EQ(stagingFolders(), 0u);
    }
}

// What a writer that died holding a name's claim noted there is put right by the next holder:
// a list it was replacing comes back as it was when its new store had not taken its place, stays
// as placed when it had, and a list it was removing goes whole.
TEST_F(SavedLists, TheNextHolderOfAClaimPutsRightWhatADeadOneLeft)
{
    save("L", {Call("100", day, 1)}, "old");
    const std::string claim = klv::lists::ListClaim::claimPath(lst, "L");
    const std::string aside = lst + ".klvlists/l.units";
    const auto identity = [](const std::string& path) {
        const auto id = klv::lists::fileIdentity(path);
        return id ? std::to_string(id->inode) + " " + std::to_string(id->size) : std::string("0 0");
    };
    const std::string staged = tmp.sub("staged") + "1.lst.sqlite";
    fs::copy_file(lst + "L.lst.sqlite", staged);

    // Died replacing L: the old units file set aside, the new one in place, the store not.
    fs::create_hard_link(lst + "L.txt", aside);
    klv::writeFileAtomic(lst + "L.txt.new", "new\r\n");
    fs::rename(lst + "L.txt.new", lst + "L.txt");
    klv::writeFileAtomic(claim,
                         "as=L\nunitsfile=L.txt\nstore=" + identity(staged) + "\nunits=" + identity(lst + "L.txt")
                             + "\naside=1\n");
    EXPECT_TRUE(klv::lists::ListClaim::acquire(lst, "L"));
    EXPECT_EQ(klv::readFileBytes(lst + "L.txt").bytes, "old\r\n");
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_FALSE(fs::exists(claim)) << "a claim released leaves no file";

    // Died once its store was in place: the list stays as placed.
    fs::create_hard_link(lst + "L.txt", aside);
    klv::writeFileAtomic(lst + "L.txt.new", "new\r\n");
    fs::rename(lst + "L.txt.new", lst + "L.txt");
    klv::writeFileAtomic(claim,
                         "as=L\nunitsfile=L.txt\nstore=" + identity(lst + "L.lst.sqlite")
                             + "\nunits=" + identity(lst + "L.txt") + "\naside=1\n");
    klv::lists::recoverAbandonedClaims(lst);
    EXPECT_EQ(klv::readFileBytes(lst + "L.txt").bytes, "new\r\n");
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_FALSE(fs::exists(claim));

    // Died removing L after its store went: its units file goes too.
    fs::remove(lst + "L.lst.sqlite");
    klv::writeFileAtomic(claim, "as=L\nremoving=1\n");
    klv::lists::recoverAbandonedClaims(lst);
    EXPECT_EQ(files(lst), std::vector<std::string>{});

    // A claim held is left to its holder; a note naming a file outside the folder is none.
    klv::writeFileAtomic(lst + "M.txt", "kept\r\n");
    klv::writeFileAtomic(claim, "as=../M\nremoving=1\n");
    {
        auto held = klv::lists::ListClaim::acquire(lst, "Other");
        klv::lists::recoverAbandonedClaims(lst);
        EXPECT_TRUE(fs::exists(klv::lists::ListClaim::claimPath(lst, "Other")));
    }
    EXPECT_TRUE(fs::exists(lst + "M.txt"));
}

class OldLists : public SavedLists {
protected:
    static constexpr int kLists = 150;

    static std::string listName(int i) { return "[" + std::to_string(100 + i) + "]_Lista_2022-01-28_180000"; }

    // A move of the folder's lists in another process, stopped there once it has told of `lists`
    // lists placed: its process, to be killed or let go; 0 when it could not be made so.
    pid_t moveStoppedAfter(size_t lists)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            klv::lists::moveOldLists(lst, [&](size_t done, size_t) {
                if (done == lists)
                    ::raise(SIGSTOP);
            });
            ::_exit(0);
        }
        if (child < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return 0;
        }
        if (!klv::testing::waitForChildStop(child)) {
            ADD_FAILURE() << "the move did not stop after " << lists << " lists";
            return 0;
        }
        return child;
    }

    // The same, killed there (as by kill -9). False when it could not be made so.
    bool moveKilledAfter(size_t lists)
    {
        const pid_t child = moveStoppedAfter(lists);
        if (child <= 0)
            return false;
        ::kill(child, SIGKILL);
        return klv::testing::waitForChild(child).has_value();
    }

    // An earlier version's store of kLists lists and of tables that are no lists; what each list
    // holds is kept to be found again after the move.
    void oldStore(int lists = kLists)
    {
        klv::Database store(lst);
        for (int i = 0; i < lists; ++i) {
            writeOldList(store, lst, listName(i), std::to_string(100 + i), 1 + i % 7);
            expected_[listName(i)] = content(store, "main." + klv::quoteIdent(listName(i) + ".dbf"),
                                             "main." + klv::quoteIdent(listName(i) + ".db"));
        }
        store.exec(klv::layouts::createTableSql("export.dbf", klv::layouts::kCallListRecord));
        store.exec("INSERT INTO \"export.dbf\" (EXT, N_VAL) VALUES ('1234', 7.5)");
        store.exec("CREATE INDEX \"export_ext\" ON \"export.dbf\" (EXT)");
        store.exec(klv::layouts::createTableSql("orphan.db", klv::layouts::kListInfo));
    }

    // What a list holds: its calls, their total, and its information.
    static std::string content(klv::Database& db, const std::string& calls, const std::string& info)
    {
        klv::Statement q =
            db.prepare("SELECT (SELECT COUNT(*) || '/' || TOTAL(N_VAL) || '/' || MIN(START) FROM " + calls
                       + ") || ' ' || (SELECT LT || '/' || UNIT || '/' || RS || '/' || NE FROM " + info + ")");
        return q.next() ? q.field(0).text() : std::string();
    }
    // What the list of that name in a store of its own holds.
    std::string moved(const std::string& name)
    {
        klv::Database db = listStore(name);
        return content(db, "\"list.dbf\"", "\"list.db\"");
    }
    std::string expected(int i) const { return expected_.at(listName(i)); }

    // The old store's tables.
    std::vector<std::string> oldTables() { return klv::Database(lst).listTables("*"); }

    std::map<std::string, std::string> expected_;
};

TEST_F(OldLists, EachListMovesWholeAndTheOldStoreKeepsWhatIsNoList)
{
    oldStore();
    {
        klv::Database store(lst);
        // A name no file can have: the list moves under one it can.
        writeOldList(store, lst, "a/b", "999", 2, "");
        // A pair of tables named as a list's whose calls table holds no calls: no list.
        store.exec("CREATE TABLE \"other.dbf\" (\"A\" TEXT, B INTEGER)");
        store.exec(klv::layouts::createTableSql("other.db", klv::layouts::kListInfo));
    }
    ASSERT_TRUE(klv::lists::hasOldLists(lst));
    std::vector<std::pair<size_t, size_t>> steps;
    const klv::lists::OldListsMove result =
        klv::lists::moveOldLists(lst, [&](size_t done, size_t total) { steps.emplace_back(done, total); });
    EXPECT_EQ(result.found, kLists + 1u);
    EXPECT_EQ(result.moved, kLists + 1u);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.renamed, (std::vector<std::pair<std::string, std::string>>{{"a/b", "a_b"}}));
    ASSERT_EQ(steps.size(), kLists + 2u);
    EXPECT_EQ(steps.front(), std::make_pair(size_t{0}, size_t{kLists + 1})) << "the count shown before the first list";
    EXPECT_EQ(steps.back(), std::make_pair(size_t{kLists + 1}, size_t{kLists + 1}));

    EXPECT_EQ(oldTables(), (std::vector<std::string>{"export.dbf", "orphan.db", "other.db", "other.dbf"}))
        << "what is no list stays";
    {
        klv::Database store(lst);
        klv::Statement q = store.prepare("SELECT (SELECT EXT || '/' || N_VAL FROM \"export.dbf\") || ' ' "
                                         "|| (SELECT COUNT(*) FROM sqlite_master WHERE name = 'export_ext')");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.field(0).text(), "1234/7.5 1") << "with its rows and its index";
    }
    EXPECT_FALSE(klv::lists::hasOldLists(lst));
    const auto shown = klv::lists::savedLists(lst);
    ASSERT_EQ(shown.size(), kLists + 1u);
    for (int i = 0; i < kLists; ++i) {
        EXPECT_EQ(moved(listName(i)), expected(i)) << i;
        EXPECT_EQ(klv::readFileBytes(lst + listName(i) + ".txt").bytes, "[100] Anna\r\n") << "its units file stays";
    }
    EXPECT_EQ(inList("a_b", "SELECT COUNT(*) FROM \"list.dbf\""), "2");
    EXPECT_EQ(stagingFolders(), 0u);
    EXPECT_EQ(klv::lists::moveOldLists(lst).found, 0u) << "a second open finds nothing to move";
}

// The move killed at points of its own (each stop one list further on, before and after the
// tables of a batch leave the old store) and at moments of the clock: each time every list is in
// one place or both, whole wherever it is in a store of its own, and the next move ends with
// each list once, whole, none under a second name.
TEST_F(OldLists, AMoveKilledAtAnyPointLosesNoneAndDoublesNone)
{
    oldStore();
    const std::string model = tmp.sub("model");
    fs::remove(model);
    fs::copy(lst, model, fs::copy_options::recursive);
    struct Kill {
        size_t atList;  // stopped after this list, or
        int afterMs;    // killed this long after the start
    };
    const Kill kills[] = {{1, 0}, {63, 0}, {64, 0}, {65, 0}, {kLists, 0}, {0, 2}, {0, 10}, {0, 40}, {0, 150}};
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.atList ? "stopped after list " + std::to_string(k.atList)
                              : "killed after " + std::to_string(k.afterMs) + " ms");
        fs::remove_all(lst);
        fs::copy(model, lst, fs::copy_options::recursive);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            klv::lists::moveOldLists(lst, [&](size_t done, size_t) {
                if (done == k.atList)
                    ::raise(SIGSTOP);
            });
            ::_exit(0);
        }
        if (k.atList) {
            ASSERT_TRUE(klv::testing::waitForChildStop(child));
        } else {
            ::usleep(static_cast<useconds_t>(k.afterMs) * 1000);
        }
        ::kill(child, SIGKILL);
        ASSERT_TRUE(klv::testing::waitForChild(child));

        const std::vector<std::string> left = oldTables();
        const std::set<std::string> inOld(left.begin(), left.end());
        int inBoth = 0;
        for (int i = 0; i < kLists; ++i) {
            const bool inStore = fs::exists(lst + klv::lists::listStoreFile(listName(i)));
            EXPECT_TRUE(inStore || inOld.contains(listName(i) + ".dbf")) << "lost: " << i;
            if (inStore) {
                EXPECT_EQ(moved(listName(i)), expected(i)) << i;
            }
            inBoth += inStore && inOld.contains(listName(i) + ".dbf");
        }
        if (k.atList) {
            EXPECT_GT(inBoth, 0) << "stopped after a store took its place, before its old tables went";
        }
        klv::removeAbandonedStagings(site);
        for (const auto& f : fs::directory_iterator(lst))
            EXPECT_FALSE(f.path().filename().string().starts_with(".klvstaging")) << f.path();

        const klv::lists::OldListsMove rest = klv::lists::moveOldLists(lst);
        EXPECT_TRUE(rest.renamed.empty()) << rest.renamed.front().second;
        EXPECT_TRUE(rest.errors.empty());
        EXPECT_EQ(oldTables(), (std::vector<std::string>{"export.dbf", "orphan.db"}));
        const auto shown = klv::lists::savedLists(lst);
        ASSERT_EQ(shown.size(), size_t{kLists});
        for (int i = 0; i < kLists; ++i)
            EXPECT_EQ(moved(listName(i)), expected(i)) << i;
    }
}

// The move on a disk that fills up stops at its first failure, naming the list, with every list
// whole in one place or both; once there is room the next open moves the rest.
TEST_F(OldLists, AMoveThatCannotWriteStopsAtItsFirstFailure)
{
    constexpr int kMany = 300;  // more than the move makes ready at once
    oldStore(kMany);
    klv::testing::SmallDisk disk(lst, "64m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    klv::lists::ListNames(lst).find("none");  // the programs' own files there first
    ASSERT_TRUE(disk.limitFiles(280));        // room for the stores of fewer lists than there are
    std::vector<size_t> done;
    std::string said;
    try {
        klv::lists::moveOldLists(lst, [&](size_t d, size_t) { done.push_back(d); });
        FAIL() << "the move did not meet the full disk";
    } catch (const klv::FileError& e) {
        said = e.what();
    }
    EXPECT_THAT(said, testing::HasSubstr("áthelyezése megállt"));
    EXPECT_THAT(said, testing::HasSubstr(lst)) << "the file it could not make";
    ASSERT_FALSE(done.empty());
    EXPECT_GT(done.back(), 0u) << "the lists made ready before the disk filled are in their places";
    EXPECT_LT(done.back(), size_t{kMany});
    // The lists move in an order of the move's own; those placed are the ones it told of before
    // it stopped, and the one it names is not among them.
    int placed = 0, stoppedAt = -1;
    for (int i = 0; i < kMany; ++i) {
        const bool there = fs::exists(lst + klv::lists::listStoreFile(listName(i)));
        if (said.find("„" + listName(i) + "”") != std::string::npos) {
            stoppedAt = i;
            EXPECT_FALSE(there) << i << ": the list it stopped at";
        }
        if (there) {
            ++placed;
            EXPECT_EQ(moved(listName(i)), expected(i)) << i;
        }
    }
    EXPECT_NE(stoppedAt, -1) << "it names the list it stopped at: " << said;
    EXPECT_EQ(static_cast<size_t>(placed), done.back()) << "no list placed after it stopped";
    EXPECT_EQ(oldTables().size(), 2u * kMany + 2) << "the old store lets no table go before every list moved";

    ASSERT_TRUE(disk.limitFiles(100000));
    const klv::lists::OldListsMove rest = klv::lists::moveOldLists(lst);
    EXPECT_EQ(rest.moved, size_t{kMany});
    EXPECT_TRUE(rest.renamed.empty());
    EXPECT_EQ(oldTables(), (std::vector<std::string>{"export.dbf", "orphan.db"}));
    for (int i = 0; i < kMany; ++i)
        EXPECT_EQ(moved(listName(i)), expected(i)) << i;
}

// A program that opens the site while another moves the lists shows the mover's progress; when
// the mover makes none (stopped here), it names the lock it waited for and leaves the lists to
// the next open, which moves them all once.
TEST_F(OldLists, ASecondProgramShowsTheMoversProgressOrNamesItsLock)
{
    oldStore();
    const pid_t child = moveStoppedAfter(40);
    ASSERT_GT(child, 0);
    std::set<std::pair<size_t, size_t>> shown;
    try {
        klv::lists::moveOldLists(
            lst, [&](size_t done, size_t total) { shown.emplace(done, total); }, std::chrono::milliseconds(600));
        ADD_FAILURE() << "the second program did not wait for the first";
    } catch (const klv::FileError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(lst + ".klvlists/move.lock"));
    }
    EXPECT_TRUE(shown.contains({40, kLists})) << "the mover's progress shown";
    ::kill(child, SIGKILL);
    ASSERT_TRUE(klv::testing::waitForChild(child));

    const klv::lists::OldListsMove rest = klv::lists::moveOldLists(lst);
    EXPECT_EQ(rest.moved, size_t{kLists});
    EXPECT_TRUE(rest.renamed.empty());
    EXPECT_EQ(oldTables(), (std::vector<std::string>{"export.dbf", "orphan.db"}));
    EXPECT_EQ(klv::lists::savedLists(lst).size(), size_t{kLists});
}

// A list of the old store whose name the folder holds already as a store of its own: the same
// list (a move cut short) leaves the old store, another list is moved beside it under the first
// free name, with no units file when it had none of its own (that of the name in another case is
// the other list's); none is lost.
TEST_F(OldLists, ANameInBothPlacesIsResolvedWithoutLoss)
{
    // "same" moved already, its old tables still there.
    const std::string before = tmp.sub("before");
    {
        klv::Database store(before);
        writeOldList(store, before, "same", "200", 3);
    }
    klv::lists::moveOldLists(before);
    fs::copy_file(before + "same.lst.sqlite", lst + "same.lst.sqlite");
    save("clash", {Call("300", day, 1).withValue(9)}, "[300] Új");
    save("clash_2", {Call("301", day, 1).withValue(8)}, "[301] Másik");
    {
        klv::Database store(lst);
        writeOldList(store, lst, "same", "200", 3, "");
        writeOldList(store, lst, "Clash", "400", 2, "");
    }
    klv::writeFileAtomic(lst + "same.txt", "[200] Same\r\n");

    const klv::lists::OldListsMove result = klv::lists::moveOldLists(lst);
    EXPECT_EQ(result.moved, 2u);
    EXPECT_EQ(result.renamed, (std::vector<std::pair<std::string, std::string>>{{"Clash", "Clash_3"}}));
    EXPECT_TRUE(oldTables().empty());
    std::vector<std::string> names;
    for (const auto& e : klv::lists::savedLists(lst))
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"clash", "clash_2", "Clash_3", "same"}));
    EXPECT_EQ(inList("same", "SELECT COUNT(*) FROM \"list.dbf\""), "3");
    EXPECT_EQ(inList("clash", "SELECT EXT FROM \"list.dbf\""), "300") << "the list there stays as it was";
    EXPECT_EQ(inList("clash_2", "SELECT EXT FROM \"list.dbf\""), "301");
    EXPECT_EQ(inList("Clash_3", "SELECT COUNT(*) || '/' || MIN(EXT) FROM \"list.dbf\""), "2/400");
    EXPECT_FALSE(fs::exists(lst + "Clash_3.txt"));
    EXPECT_EQ(klv::readFileBytes(lst + "clash.txt").bytes, "[300] Új\r\n");
}

}  // namespace

namespace {

// The programs' own folder of a list folder, or a claim file in it, laid as something else by an
// outside hand: a save is refused at once with its reason (a FIFO never blocks it), nothing is
// left outside the list folder nor written through a link, and the lists there are still shown.
// A list folder laid as a link (whose stores SQLite would refuse) is named before anything is made
// where it leads.
TEST_F(SavedLists, AListFolderLaidAsALinkIsNamedAndNothingIsMadeWhereItLeads)
{
    const std::string outside = tmp.sub("outside");
    fs::remove_all(lst);
    fs::create_directory_symlink(outside, site + "LST");
    try {
        klv::lists::listFolder(site);
        ADD_FAILURE() << "the link was taken for the list folder";
    } catch (const klv::FileError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(klv::fsText("@cLinkOnWay", {site + "LST"})));
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(SavedLists, AnOwnFolderOrClaimLaidAsSomethingElseRefusesTheSaveAndHarmsNothing)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& own, const std::string& outside)> lay;
        bool deletes;  // a list of another name is deleted as ever (not where its claim would be made elsewhere)
    };
    const auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const Case cases[] = {
        {"own folder a file", [](const std::string& own, const std::string&) { klv::testing::writeFile(own, "x"); },
         false},
        {"own folder a FIFO", [&](const std::string& own, const std::string&) { fifo(own); }, false},
        {"own folder a link out",
         [](const std::string& own, const std::string& outside) { fs::create_directory_symlink(outside, own); }, false},
        {"claim a FIFO",
         [&](const std::string& own, const std::string&) {
             fs::create_directories(own);
             fifo(own + "/neu.claim");
         },
         true},
        {"claim a link out",
         [](const std::string& own, const std::string& outside) {
             fs::create_directories(own);
             klv::testing::writeFile(outside + "/victim", "keep");
             fs::create_symlink(outside + "/victim", own + "/neu.claim");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lst);
        fs::create_directories(lst);
        save("Lista", {Call("100", day, 1).withValue(2.5)}, "[100] Anna");
        fs::remove_all(lst + ".klvlists");
        const std::string outside = tmp.sub("outside-" + std::to_string(&c - cases));
        c.lay(lst + ".klvlists", outside);

        std::string said;
        try {
            save("Neu", {Call("100", day, 1).withValue(2.5)}, "[100] Anna");
        } catch (const std::exception& e) {
            said = e.what();
        }
        EXPECT_THAT(said, ::testing::HasSubstr(".klvlists")) << "refused, naming what stands in its way";
        std::set<std::string> there;
        for (const auto& f : fs::directory_iterator(lst))
            there.insert(f.path().filename().string());
        EXPECT_EQ(there, (std::set<std::string>{".klvlists", "Lista.lst.sqlite", "Lista.txt"}));
        EXPECT_EQ(klv::lists::savedLists(lst).size(), 1u);
        if (c.deletes) {
            klv::lists::deleteSavedList(klvtest::granted<klv::rights::LstDel>(), lst, "Lista");
            EXPECT_TRUE(klv::lists::savedLists(lst).empty());
        } else {
            EXPECT_THROW(klv::lists::deleteSavedList(klvtest::granted<klv::rights::LstDel>(), lst, "Lista"),
                         klv::FileError);
        }
        std::set<std::string> left;
        for (const auto& f : fs::directory_iterator(outside))
            left.insert(f.path().filename().string());
        EXPECT_EQ(left, fs::exists(outside + "/victim") ? std::set<std::string>{"victim"} : std::set<std::string>{});
        if (fs::exists(outside + "/victim")) {
            EXPECT_EQ(klv::readFileBytes(outside + "/victim").bytes, "keep");
        }
        fs::remove_all(lst + ".klvlists");
    }
}

}  // namespace

#include <sqlite3.h>

#include <atomic>
#include <fstream>

namespace {

// Each row of a table as "<type>:<hex of its bytes>" column by column, in the order of its rowids.
std::vector<std::string> rowsAsStored(klv::Database& db, const std::string& table)
{
    std::vector<std::string> columns;
    {
        klv::Statement q = db.prepare("SELECT name FROM pragma_table_info(:t, 'main')");
        q.bind("t", table);
        while (q.next())
            columns.push_back(q.field(0).text());
    }
    std::string sql = "SELECT ''";
    for (const std::string& c : columns)
        sql += " || typeof(" + klv::quoteIdent(c) + ") || ':' || hex(" + klv::quoteIdent(c) + ") || ' '";
    klv::Statement q = db.prepare(sql + " FROM main." + klv::quoteIdent(table) + " ORDER BY rowid");
    std::vector<std::string> out;
    while (q.next())
        out.push_back(q.field(0).text());
    return out;
}

// A list's old tables as they are stored, each value with its type, rows in their order: the same
// after the move, however odd the values (a value whose type its column would not give it among
// them, laid there as another program may have written it).
TEST_F(OldLists, AMovedListHoldsEachValueWithItsTypeAsStored)
{
    {
        klv::Database store(lst);
        writeOldList(store, lst, "v", "100", 3);
        store.exec("INSERT INTO \"v.dbf\" (EXT, CALLED, CO, DDATE, START, N_VAL) VALUES "
                   "('', 'trailing   ', 'longer than twelve characters by far', NULL, 7.25, -0.0),"
                   "(X'00FF10', CAST(X'61FF62' AS TEXT), 'a' || char(0) || 'b', 'not a date', '  12  ', 1e308),"
                   "('0012', '1e3', NULL, 20240305, 9223372036854775807, 0.1)");
        store.exec("DELETE FROM \"v.dbf\" WHERE rowid = 2");  // a gap in the rowids
    }
    std::map<std::string, std::vector<std::string>> before;
    {
        klv::Database store(lst);
        for (const std::string name : {"v"}) {
            before[name + ".dbf"] = rowsAsStored(store, name + ".dbf");
            before[name + ".db"] = rowsAsStored(store, name + ".db");
        }
    }
    const klv::lists::OldListsMove result = klv::lists::moveOldLists(lst);
    EXPECT_EQ(result.moved, 1u);
    for (const std::string name : {"v"}) {
        SCOPED_TRACE(name);
        klv::Database moved = listStore(name);
        EXPECT_EQ(rowsAsStored(moved, "list.dbf"), before[name + ".dbf"]);
        EXPECT_EQ(rowsAsStored(moved, "list.db"), before[name + ".db"]);
    }
}

// Another program that writes a table of the old store that is no list while the lists move (as
// the sqlite3 shell would, with a wait for a lock): every row it was told it wrote is there after.
TEST_F(OldLists, RowsAnotherProgramWritesDuringTheMoveStay)
{
    oldStore();
    {
        klv::Database store(lst);
        klv::Transaction tx(store);
        klv::Statement row = store.prepare("INSERT INTO \"export.dbf\" (EXT, N_VAL) VALUES (:e, 1)");
        for (int i = 0; i < 200000; ++i)
            row.bind("e", "x" + std::to_string(i)).run();
        tx.commit();
    }
    std::atomic<bool> stop{false};
    std::vector<int> written;
    std::vector<std::string> failures;
    std::thread writer([&] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((lst + "kalvora.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            failures.push_back(sqlite3_errmsg(db));
            sqlite3_close(db);
            return;
        }
        sqlite3_busy_timeout(db, 30000);
        for (int i = 0; !stop; ++i) {
            const std::string sql = "INSERT INTO \"export.dbf\" (EXT, N_VAL) VALUES ('w" + std::to_string(i) + "', 2)";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                written.push_back(i);
            else
                failures.push_back(sqlite3_errmsg(db));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        sqlite3_close(db);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const klv::lists::OldListsMove result = klv::lists::moveOldLists(lst);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    writer.join();
    EXPECT_EQ(result.moved, size_t{kLists});
    EXPECT_TRUE(failures.empty()) << failures.front();
    std::vector<int> there;
    {
        klv::Database store(lst);
        klv::Statement q = store.prepare("SELECT CAST(substr(EXT, 2) AS INTEGER) FROM \"export.dbf\" WHERE EXT "
                                         "LIKE 'w%' ORDER BY 1");
        while (q.next())
            there.push_back(static_cast<int>(q.field(0).integer()));
    }
    std::vector<int> lost;
    std::set_difference(written.begin(), written.end(), there.begin(), there.end(), std::back_inserter(lost));
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << written.size() << " rows lost, the first " << lost.front();
}

// Damages the pages of a table of the old store: its root page's type byte.
void damage(const std::string& lstFolder, const std::string& table)
{
    int64_t root = 0, pageSize = 0;
    {
        klv::Database store(lstFolder);
        {
            klv::Statement q = store.prepare("SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                                             "sqlite_schema WHERE name = :t");
            q.bind("t", table);
            ASSERT_TRUE(q.next());
            root = q.field(0).integer();
            pageSize = q.field(1).integer();
        }
        store.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::fstream f(lstFolder + "kalvora.sqlite", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((root - 1) * pageSize);
    f.put('\x00');
    ASSERT_TRUE(f.good());
}

// A list whose pages are damaged stays in the old store and the others move; also when a move cut
// short had placed its store already.
TEST_F(OldLists, ADamagedListStaysAndTheOthersMove)
{
    constexpr int kFew = 6, kDamaged = 2;
    for (const bool placedBefore : {false, true}) {
        SCOPED_TRACE(placedBefore ? "its store placed by a move cut short" : "nothing moved before");
        fs::remove_all(lst);
        fs::create_directories(lst);
        expected_.clear();
        oldStore(kFew);
        if (placedBefore) {
            ASSERT_TRUE(moveKilledAfter(kFew));
            ASSERT_TRUE(fs::exists(lst + klv::lists::listStoreFile(listName(kDamaged))));
        }
        damage(lst, listName(kDamaged) + ".dbf");
        klv::lists::OldListsMove result;
        try {
            result = klv::lists::moveOldLists(lst);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the move stopped: " << e.what();
        }
        EXPECT_TRUE(result.renamed.empty()) << result.renamed.front().second;
        for (int i = 0; i < kFew; ++i)
            if (i != kDamaged) {
                EXPECT_EQ(moved(listName(i)), expected(i)) << i;
            }
        EXPECT_FALSE(fs::exists(lst + klv::lists::listStoreFile(listName(kDamaged) + "_2")));
        const std::vector<std::string> left = oldTables();
        EXPECT_TRUE(std::find(left.begin(), left.end(), listName(kDamaged) + ".dbf") != left.end());
    }
}

// Lists whose names differ only in the case of their letters, with names hard to quote or to
// keep as file names: a move cut short after any list and then resumed ends as one never cut.
TEST_F(OldLists, AMoveCutShortAndResumedEndsAsOneNeverCut)
{
    const std::string longName(251, 'h');
    const std::vector<std::string> names = {
        "Lista", "Árva",      "árva",        "a\"b",   "a'b",
        "[x]]",  "árvíztűrő", "bad\xff\xfe", longName, longName.substr(0, 200) + "\xc3\xa1"};
    {
        klv::Database store(lst);
        int n = 0;
        for (const std::string& name : names)
            writeOldList(store, lst, name, std::to_string(100 + n), 1 + n, n % 2 ? "" : "[1] u\r\n"), ++n;
        writeOldList(store, lst, "UpperEnd", "900", 4);
        store.exec("ALTER TABLE \"UpperEnd.dbf\" RENAME TO u1; ALTER TABLE u1 RENAME TO \"UpperEnd.DBF\"");
        store.exec("ALTER TABLE \"UpperEnd.db\" RENAME TO u2; ALTER TABLE u2 RENAME TO \"UpperEnd.Db\"");
    }
    const std::string model = tmp.sub("model");
    fs::remove(model);
    fs::copy(lst, model, fs::copy_options::recursive);
    const auto outcome = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : klv::lists::savedLists(lst))
            out[e.name] = moved(e.name);
        return out;
    };
    const klv::lists::OldListsMove whole = klv::lists::moveOldLists(lst);
    EXPECT_EQ(whole.moved, names.size() + 1);
    EXPECT_TRUE(whole.errors.empty());
    const std::map<std::string, std::string> uncut = outcome();
    EXPECT_EQ(uncut.size(), names.size() + 1);
    EXPECT_TRUE(oldTables().empty());
    for (size_t at = 1; at <= names.size(); ++at) {
        SCOPED_TRACE("cut after list " + std::to_string(at));
        fs::remove_all(lst);
        fs::copy(model, lst, fs::copy_options::recursive);
        ASSERT_TRUE(moveKilledAfter(at));
        const klv::lists::OldListsMove rest = klv::lists::moveOldLists(lst);
        EXPECT_TRUE(rest.errors.empty());
        EXPECT_EQ(outcome(), uncut);
        EXPECT_TRUE(oldTables().empty());
        EXPECT_EQ(stagingFolders(), 0u);
    }
}

// A program that asked the old store whether it holds lists and keeps it open until it moves
// them: another program moving them meanwhile is neither failed nor held by the idle connection
// (its rewrite of the store and its checkpoint go through), and the first then finds none left.
TEST_F(OldLists, AStoreHeldOpenDoesNotHoldAnotherMove)
{
    oldStore();
    klv::lists::OldListStore held(lst);
    ASSERT_TRUE(held.hasLists());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const klv::lists::OldListsMove r = klv::lists::moveOldLists(lst);
        ::_exit(r.moved == size_t{kLists} && r.errors.empty() ? 0 : 1);
    }
    EXPECT_TRUE(klv::testing::childSucceeded(child));
    EXPECT_EQ(fs::exists(lst + "kalvora.sqlite-wal") ? fs::file_size(lst + "kalvora.sqlite-wal") : 0u, 0u)
        << "the other program's checkpoint went through";
    EXPECT_FALSE(held.hasLists());
    const klv::lists::OldListsMove mine = klv::lists::moveOldLists(held);
    EXPECT_EQ(mine.found, 0u);
    EXPECT_EQ(oldTables(), (std::vector<std::string>{"export.dbf", "orphan.db"}));
    ASSERT_EQ(klv::lists::savedLists(lst).size(), size_t{kLists});
    for (int i = 0; i < kLists; ++i)
        EXPECT_EQ(moved(listName(i)), expected(i)) << i;
}

// Between the question and the move, another writer adds a list to the old store: it moves too.
// Another program moved the lists and a list came into the store after: that one moves.
TEST_F(OldLists, AListAddedBetweenTheQuestionAndTheMoveMoves)
{
    oldStore(20);
    klv::lists::OldListStore held(lst);
    ASSERT_TRUE(held.hasLists());
    {
        klv::Database other(lst);
        writeOldList(other, lst, "late", "777", 3);
    }
    klv::lists::OldListsMove r = klv::lists::moveOldLists(held);
    EXPECT_EQ(r.moved, 21u);
    EXPECT_EQ(inList("late", "SELECT COUNT(*) FROM \"list.dbf\""), "3");

    // Moved by another program, then one more added, all while held.
    fs::remove_all(lst);
    fs::create_directories(lst);
    expected_.clear();
    oldStore(20);
    klv::lists::OldListStore held2(lst);
    ASSERT_TRUE(held2.hasLists());
    EXPECT_EQ(klv::lists::moveOldLists(lst).moved, 20u);
    {
        klv::Database other(lst);
        writeOldList(other, lst, "later", "778", 4);
    }
    r = klv::lists::moveOldLists(held2);
    EXPECT_EQ(r.found, 1u);
    EXPECT_EQ(r.moved, 1u);
    EXPECT_EQ(inList("later", "SELECT COUNT(*) FROM \"list.dbf\""), "4");
    EXPECT_EQ(oldTables(), (std::vector<std::string>{"export.dbf", "orphan.db"}));
    EXPECT_EQ(klv::lists::savedLists(lst).size(), 21u);
}

// The store's file replaced under the held store (by a rename of a copy that holds one more
// list, or deleted, or truncated) between the question and the move: no list is lost, none is
// doubled, the store at its name stays whole, and nothing crashes.
TEST_F(OldLists, AStoreReplacedBetweenTheQuestionAndTheMoveLosesNone)
{
    oldStore(20);
    const std::string model = tmp.sub("model");
    fs::remove(model);
    fs::copy(lst, model, fs::copy_options::recursive);
    const std::string store = lst + "kalvora.sqlite";
    const auto integrity = [&] {
        const auto read = klv::testing::runPython("import sqlite3, sys\n"
                                                  "db = sqlite3.connect(sys.argv[1])\n"
                                                  "print(db.execute('PRAGMA integrity_check').fetchone()[0])\n",
                                                  {store});
        return read.output;
    };
    for (const std::string how : {"renamed", "deleted", "truncated"}) {
        SCOPED_TRACE(how);
        fs::remove_all(lst);
        fs::copy(model, lst, fs::copy_options::recursive);
        std::optional<klv::lists::OldListStore> held(std::in_place, lst);
        ASSERT_TRUE(held->hasLists());
        if (how == "renamed") {
            const std::string other = tmp.sub("other");
            fs::remove_all(other);
            fs::copy(model, other, fs::copy_options::recursive);
            {
                klv::Database db(other);
                writeOldList(db, other, "late", "777", 3, "");
            }
            fs::rename(other + "kalvora.sqlite", store);
        } else if (how == "deleted") {
            fs::remove(store);
        } else {
            fs::resize_file(store, 0);
        }
        try {
            const klv::lists::OldListsMove r = klv::lists::moveOldLists(*held);
            std::printf("%s: found %zu moved %zu errors %zu\n", how.c_str(), r.found, r.moved, r.errors.size());
        } catch (const std::exception& e) {
            std::printf("%s: threw %s\n", how.c_str(), e.what());
        }
        held.reset();
        if (fs::exists(store)) {
            EXPECT_EQ(integrity(), "ok\n");
        }
        // The next open ends the move, each list once.
        try {
            const klv::lists::OldListsMove r = klv::lists::moveOldLists(lst);
            EXPECT_TRUE(r.renamed.empty()) << r.renamed.front().second;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "next open: " << e.what();
        }
        std::set<std::string> names;
        for (const auto& e : klv::lists::savedLists(lst))
            names.insert(e.name);
        for (int i = 0; i < 20; ++i) {
            if (how == "renamed" || names.contains(listName(i))) {
                EXPECT_EQ(moved(listName(i)), expected(i)) << i;
            }
        }
        if (how == "renamed") {
            EXPECT_TRUE(names.contains("late")) << "the list the new store brought";
            EXPECT_EQ(names.size(), 21u);
            if (names.contains("late")) {
                EXPECT_EQ(inList("late", "SELECT COUNT(*) FROM \"list.dbf\""), "3");
            }
            EXPECT_EQ(oldTables(), (std::vector<std::string>{"export.dbf", "orphan.db"}));
        }
        std::printf("%s: %zu lists after the next open\n", how.c_str(), names.size());
    }
}

// The store held open while another program's move is stopped and then killed mid-way: the held
// store's move names the other's lock while it stalls, and once it is gone finishes the move,
// each list once. The store's name laid as a FIFO under the held store: neither the held move
// nor the next open hangs or crashes.
TEST_F(OldLists, AStoreHeldWhileAnotherMoverIsKilledFinishesItsMove)
{
    oldStore();
    klv::lists::OldListStore held(lst);
    ASSERT_TRUE(held.hasLists());
    const pid_t child = moveStoppedAfter(70);
    ASSERT_GT(child, 0);
    EXPECT_THROW(klv::lists::moveOldLists(held, {}, std::chrono::milliseconds(600)), klv::FileError);
    ::kill(child, SIGKILL);
    ASSERT_TRUE(klv::testing::waitForChild(child));
    const klv::lists::OldListsMove r = klv::lists::moveOldLists(held);
    EXPECT_EQ(r.moved, size_t{kLists});
    EXPECT_TRUE(r.renamed.empty());
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(oldTables(), (std::vector<std::string>{"export.dbf", "orphan.db"}));
    ASSERT_EQ(klv::lists::savedLists(lst).size(), size_t{kLists});
    for (int i = 0; i < kLists; ++i)
        EXPECT_EQ(moved(listName(i)), expected(i)) << i;
}

TEST_F(OldLists, AStoreNameLaidAsAFifoUnderTheHeldStoreHangsNothing)
{
    oldStore(10);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        {
            klv::lists::OldListStore held(lst);
            if (!held.hasLists())
                ::_exit(3);
            fs::remove(lst + "kalvora.sqlite");
            if (::mkfifo((lst + "kalvora.sqlite").c_str(), 0600) != 0)
                ::_exit(4);
            try {
                code = klv::lists::moveOldLists(held).moved == 10 ? 0 : 1;
            } catch (const std::exception& e) {
                std::printf("held move: %s\n", e.what());
                code = 0;
            }
        }
        try {
            klv::lists::moveOldLists(lst);
        } catch (const std::exception& e) {
            std::printf("next open: %s\n", e.what());
        }
        std::fflush(stdout);
        ::_exit(code);
    }
    const std::optional<int> code = klv::testing::waitForChild(child, std::chrono::seconds(20));
    if (!code) {
        ::kill(child, SIGKILL);
        klv::testing::waitForChild(child);
    }
    ASSERT_TRUE(code.has_value()) << "hung";
    EXPECT_EQ(*code, 0);
}

}  // namespace
