// What the list writers read from their own files is data: a row of the names' index, a claim's
// note and a run's record name lists of the list folder and nothing else. Rows and notes that name
// "..", "/", an absolute path, a link out or hold a NUL are passed over: a save, its recovery of a
// dead writer's note and a run's taking back write, replace and delete nothing outside the list
// folder, and the next save does its work. The programs' own files there laid as a link to a file
// only its owner may read, a second name of another file or a pipe are set aside and made anew,
// without reading or writing through them.
#include "main/core/lists/listclaim.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/runlists.h"
#include "main/core/lists/savedlists.h"
#include "main/tests/liststesting.h"
#include "platform/store/database.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using liststest::Call;

class ListRecords : public liststest::ListSite {
protected:
    const klv::Date day{2024, 3, 5};
    std::string outside = tmp.sub("outside");

    void save(const std::string& name, klv::lists::ListReplace replace, const std::string& unit = "[100] Anna")
    {
        CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", true);
        klv::Database db(site);
        liststest::insertCall(db, "gyujto.dbf", Call("100", day, 1).withValue(2.5), true);
        klv::lists::ListInfo info;
        info.lt = "E";
        info.unit = unit;
        info.rs = 1;
        klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst, name, info, {unit}, replace);
    }

    // Each file under a folder with its content, so that any change shows.
    static std::string contents(const std::string& folder)
    {
        std::set<std::string> lines;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const fs::file_status st = fs::symlink_status(e.path());
            std::string line = e.path().string() + " " + std::to_string(static_cast<int>(st.type()));
            if (st.type() == fs::file_type::regular)
                line += " " + klv::testing::readFile(e.path().string());
            lines.insert(line);
        }
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        return out;
    }

    // A list of its own outside the folder, as another site's would be: its store and units file.
    void victim(const std::string& folder, const std::string& name)
    {
        fs::create_directories(folder);
        klv::testing::writeFile(folder + "/" + name + ".lst.sqlite", "another site's list");
        klv::testing::writeFile(folder + "/" + name + ".txt", "another site's units");
    }

    void index(const std::string& key, const std::string& name, const std::string& file)
    {
        klv::Database db = klv::Database::openFile(klv::lists::listOwnFolder(lst) + "names.sqlite", true);
        db.exec("CREATE TABLE IF NOT EXISTS names (key TEXT PRIMARY KEY, name TEXT NOT NULL, file TEXT NOT NULL); "
                "PRAGMA user_version = 1");
        db.execute("INSERT OR REPLACE INTO names (key, name, file) VALUES (:key, CAST(:name AS TEXT), :file)",
                   {{"key", key}, {"name", name}, {"file", file}});
    }
};

const std::string kNul("ujlista\0/../../outside/pwn", 26);

TEST_F(ListRecords, AnIndexRowIsTakenForAListOfTheFolderOnly)
{
    victim(outside + "pwnfolder", "pwn");
    fs::create_directory_symlink(outside + "pwnfolder", lst + "p");
    const std::string before = contents(outside);
    const std::string rows[] = {
        "../../outside/pwnfolder/pwn",
        outside + "pwnfolder/pwn",
        "p/pwn",
        "..",
        "/",
        kNul,
        "pwn",  // a plain name, but no name of the key
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row.c_str());
        fs::remove_all(lst + ".klvlists");
        for (const auto& e : fs::directory_iterator(lst))
            if (e.path().filename() != "p")
                fs::remove_all(e.path());
        save("UjLista", klv::lists::ListReplace::No);
        index(klv::lists::listKey("UjLista"), row, row + ".lst.sqlite");
        // A job's save, which replaces the list of its name in any case.
        save("UJLISTA", klv::lists::ListReplace::Yes, "[101] Béla");
        EXPECT_EQ(contents(outside), before) << "nothing outside the list folder changed";
        const std::vector<klv::lists::SavedListEntry> lists = klv::lists::savedLists(lst);
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0].name, "UjLista") << "the list of the folder was replaced";
        EXPECT_EQ(lists[0].info.unit, "[101] Béla");
    }
}

TEST_F(ListRecords, AClaimNoteAndARunRecordNameListsOfTheFolderOnly)
{
    victim(outside + "other", "victim");
    const std::string before = contents(outside);
    const std::string names[] = {"../outside/other/victim", outside + "other/victim", "..", "/", kNul};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.c_str());
        const std::string own = klv::lists::listOwnFolder(lst);
        // The note of a writer that died removing the list, and the record of a run that was killed,
        // with the identities of the files outside.
        const std::optional<klv::lists::FileIdentity> store =
            klv::lists::fileIdentity(outside + "other/victim.lst.sqlite");
        const std::optional<klv::lists::FileIdentity> units = klv::lists::fileIdentity(outside + "other/victim.txt");
        ASSERT_TRUE(store && units);
        klv::testing::writeFile(own + "dead.claim", "as=" + name + "\nremoving=1\n");
        klv::testing::writeFile(own + "job1-run.run",
                                "list\t" + name + "\t" + klv::lists::identityText(*store) + "\t"
                                    + klv::lists::identityText(*units) + "\nfile\t" + name + ".txt\t-\n");
        klv::lists::recoverAbandonedClaims(lst);
        EXPECT_NO_THROW(klv::lists::RunLists(lst, "job1-run").takeBack());
        save("Lista", klv::lists::ListReplace::Yes);
        EXPECT_EQ(contents(outside), before);
        EXPECT_EQ(klv::lists::savedLists(lst).size(), 1u);
        EXPECT_FALSE(fs::exists(own + "dead.claim"));
        EXPECT_FALSE(fs::exists(own + "job1-run.run"));
    }
}

// The index, a claim and a run's record laid as something that is not the programs' own file: a
// link to a file only its owner may read, a second name of it, a pipe (a claim as a second name). Nothing is read or written
// through them, what they stand for is set aside, and the save does its work.
TEST_F(ListRecords, TheProgramsOwnFilesLaidAsLinksOrPipesAreSetAsideAndMadeAnew)
{
    const std::string secret = outside + "secret";
    klv::testing::writeFile(secret, "the owner's secret");
    ::chmod(secret.c_str(), 0600);
    const std::string before = contents(outside);
    const std::string own = klv::lists::listOwnFolder(lst);
    struct Form {
        const char* what;
        std::function<void(const std::string&)> lay;
    } forms[] = {
        {"link", [&](const std::string& at) { fs::create_symlink(secret, at); }},
        {"second name", [&](const std::string& at) { fs::create_hard_link(secret, at); }},
        {"pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    };
    const std::string files[] = {"names.sqlite", "names.sqlite-wal", klv::lists::listKey("Lista") + ".claim",
                                 "job1-run.run"};
    for (const Form& form : forms)
        for (const std::string& file : files) {
            // A claim is a lock file: one laid as a link or a pipe refuses the save with its name
            // (test_savedlists); a second name of another file is replaced.
            if (file.ends_with(".claim") && std::string(form.what) != "second name")
                continue;
            SCOPED_TRACE(std::string(form.what) + " at " + file);
            fs::remove_all(own);
            fs::create_directories(own);
            form.lay(own + file);
            save("Lista", klv::lists::ListReplace::Yes);
            klv::lists::RunLists run(lst, "job1-run");
            run.recordFile(lst + "Lista.txt", std::nullopt);
            run.keep();
            EXPECT_EQ(contents(outside), before);
            EXPECT_EQ(klv::lists::savedLists(lst).size(), 1u);
            EXPECT_FALSE(fs::is_symlink(own + file));
            EXPECT_FALSE(fs::is_fifo(own + file));
        }
}

}  // namespace
