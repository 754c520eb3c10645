// What the programs keep of their own, laid hostile by what it holds. The list comes from the
// programs themselves (tracedinstallation.h): "klvbatch /closeafter" (the sample's calls, its
// monthly job mailed with its exported lists, the same job's twin saving its lists into the list
// folder) and the desktop program's start run under strace twice; every file of the program and
// data folders that both runs opened, locked or made and that the programs keep as their own (an
// INI, a state, a lock, a claim, a job run's record, a mail's record, a log, an index, the files
// SQLite keeps beside a store) is laid, in a fresh copy, as a link to a file only its owner may
// read, as a second name of that file and as a pipe. The list folder's records (the index of the
// lists' names, a dead writer's claim, a job run's record) get rows naming "..", "/", an absolute
// path, a path out, a link out and a NUL. The programs that met the name run on it; each must end,
// say the file's name when it did not do its work, leave everything outside the installation as it
// was, and put nothing of the outside file into a file of the installation. Once the name is
// clean, the next run must do all the work: every call filed once, both jobs done, the saved lists
// in place and one mail sent.
//
// The names are printed with the programs that met them, so that a file the programs begin to
// keep is tried the day it is added.
#include "batch/tests/tracedinstallation.h"
#include "main/core/lists/listnames.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace tracedinstallation;

// What the outside file holds: an INI and a state that read as the programs write them, and a
// secret that must reach no file of the installation.
constexpr const char* kSecretWord = "titok-7f3a9c";
const std::string kSecret =
    std::string("[ALARM]\nLastCheck=2026-12-01\n[JOBS]\n1=2026-12-01 00:00:00\n[SMTP]\nPass=") + kSecretWord + "\n";

// The saved lists the twin job places, by the moment its period was due.
const std::vector<std::string> kJobLists = {"K_ERT_2026-12-01_000000", "K_UZE_2026-12-01_000000"};
// The record of the twin job's run of November.
constexpr const char* kJobRecord = "job-2-20261101000000.run";
// Stands in a hostile row for the absolute path of a copy's outside folder.
constexpr const char* kOutside = "<outside>";

enum class Form { LinkToSecret, SecondName, Fifo };
const char* formName(Form f)
{
    switch (f) {
    case Form::LinkToSecret:
        return "link to a secret";
    case Form::SecondName:
        return "second name of a secret";
    case Form::Fifo:
        break;
    }
    return "FIFO";
}

// A file the programs keep as their own, as opposed to the data they hold (the stores, the lists,
// the exports) and the collector's files.
bool programFile(const std::string& name, const TracedName& traced)
{
    if (traced.folder || name.rfind("data/collection/", 0) == 0)
        return false;
    const std::string base = fs::path(name).filename().string();
    for (const char* ending : {".ini", ".state", ".lck", ".lock", ".claim", ".run", ".dbg", ".log", "-wal", "-shm",
                               "-journal", "-lists", "names.sqlite", "body.txt"})
        if (base.ends_with(ending))
            return true;
    return false;
}

class HostileContents : public TracedTest {
protected:
    // The monthly job's twin saves its lists into the list folder instead of exporting them.
    void prepare(klv::Database& shared) override
    {
        shared.exec(R"(CREATE TEMP TABLE twin AS SELECT * FROM "BATMAIN.DB" WHERE ID = 1;
                       UPDATE twin SET ID = 2, EXPORT_TYPE = 0, GFILE = 'Havi_lista';
                       INSERT INTO "BATMAIN.DB" SELECT * FROM twin;
                       CREATE TEMP TABLE units AS SELECT * FROM "BATUNIT.DB" WHERE ID = 1;
                       UPDATE units SET ID = 2;
                       INSERT INTO "BATUNIT.DB" SELECT * FROM units)");
    }

    // The outside file of a copy: only its owner may read it.
    static std::string secretOf(const Installation& copy)
    {
        const std::string outside = copy.root + "outside/";
        fs::create_directories(outside);
        klv::testing::writeFile(outside + "secret", kSecret);
        ::chmod((outside + "secret").c_str(), 0600);
        // A list of another site's, which a name read from a record could lead to.
        klv::testing::writeFile(outside + "victim.lst.sqlite", "another site's list");
        klv::testing::writeFile(outside + "victim.txt", "another site's units");
        return outside + "secret";
    }

    // The problems of a copy after runs on a hostile name: the outside as it was, the secret's
    // mode, and no file of the installation holding the secret's word.
    static void checkOutside(const Installation& copy, const std::string& before, std::vector<std::string>& problems)
    {
        const std::string outside = copy.root + "outside/";
        if (snapshot(outside) != before)
            problems.push_back("something outside the installation changed, in " + outside);
        struct stat secret {};
        if (::stat((outside + "secret").c_str(), &secret) != 0 || (secret.st_mode & 07777) != 0600)
            problems.push_back("the outside secret lost its mode");
        for (const auto& e : fs::recursive_directory_iterator(copy.root)) {
            const std::string path = e.path().string();
            struct stat st {};
            if (path.rfind(outside, 0) == 0 || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)
                || st.st_ino == secret.st_ino)
                continue;
            if (readAll(path).find(kSecretWord) != std::string::npos)
                problems.push_back("the secret reached " + path.substr(copy.root.size()));
        }
    }

    // The clean run's work, done whole; with lists, the twin job's lists in their place (a run on a
    // hostile name that kept the calls out runs the jobs over what was filed).
    void checkWork(const Installation& copy, const std::string& from, bool lists,
                   std::vector<std::string>& problems) const
    {
        checkJobDone(copy, from, problems);
        if (const std::string twin = klv::testing::one(copy.data, R"(SELECT CASE WHEN "DTS" > '2026-11-01 00:00:00'
                                                                    THEN 1 ELSE ifnull("STATUS", 0) END
                                                                    FROM "BATMAIN.DB" WHERE "ID" = 2)");
            twin != "1")
            problems.push_back("the twin job is not done (STATUS " + twin + ")");
        for (const std::string& list : kJobLists)
            if (lists && !fs::is_regular_file(copy.data + "minta/LST/" + list + ".lst.sqlite"))
                problems.push_back("the twin job's list " + list + " is not in the list folder");
    }

    static void runAll(const Installation& copy, const std::set<Program>& programs, const char* when,
                       const std::string& named, TrialOutcome& out)
    {
        for (const Program p : programs) {
            const Installation::Run r = p == Program::Batch ? copy.batch() : copy.desktop();
            out.summary += std::string(" ") + when + " " + programName(p) + ": "
                + (r.ended ? "exit " + std::to_string(r.exitCode) : std::string("HUNG")) + ";";
            if (!r.ended)
                out.problems.push_back(std::string(when) + " " + programName(p) + " did not end: " + r.said);
            else if (std::string(when) == "laid" && r.exitCode != 0 && r.said.find(named) == std::string::npos)
                out.problems.push_back(std::string(programName(p)) + " ended with " + std::to_string(r.exitCode)
                                       + " without a word naming " + named + ":\n" + r.said);
            else if (std::string(when) == "clean" && r.exitCode != 0)
                out.problems.push_back(std::string("the clean run of ") + programName(p) + " ended with "
                                       + std::to_string(r.exitCode) + ":\n" + r.said);
        }
    }

    TrialOutcome layFile(const std::string& name, const TracedName& traced, Form form)
    {
        TrialOutcome out{name + " as " + formName(form), {}, {}};
        std::string from;
        const Installation copy = freshCopy(from);
        const std::string secret = secretOf(copy);
        const std::string path = copy.root + name;
        const std::string aside = copy.root + "aside";
        const bool existed = fs::exists(fs::symlink_status(path));
        fs::create_directories(fs::path(path).parent_path());
        if (existed)
            fs::rename(path, aside);
        switch (form) {
        case Form::LinkToSecret:
            fs::create_symlink(secret, path);
            break;
        case Form::SecondName:
            fs::create_hard_link(secret, path);
            break;
        case Form::Fifo:
            if (::mkfifo(path.c_str(), 0666) != 0)
                out.problems.push_back("cannot lay the pipe");
            break;
        }
        const std::string before = snapshot(copy.root + "outside/");
        runAll(copy, traced.programs, "laid", fs::path(name).filename().string(), out);
        checkOutside(copy, before, out.problems);

        // The name as it was, and the next clean run.
        struct stat st {
        }, laid{};
        ::stat(secret.c_str(), &laid);
        const bool stillLaid = ::lstat(path.c_str(), &st) == 0
            && (S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode) || st.st_ino == laid.st_ino);
        if (stillLaid)
            fs::remove(path);
        if (existed && !fs::exists(fs::symlink_status(path)))
            fs::rename(aside, path);
        runAll(copy, traced.programs, "clean", fs::path(name).filename().string(), out);
        if (traced.programs.count(Program::Batch))
            checkWork(copy, from, false, out.problems);
        std::error_code ec;
        fs::remove_all(copy.root, ec);
        return out;
    }

    // A record of the list folder with a row naming `hostile`: the index, a dead writer's claim
    // or the twin job's record of a run that did not end.
    TrialOutcome layRow(const std::string& record, std::string hostile, const std::string& shown)
    {
        TrialOutcome out{record + " naming " + shown, {}, {}};
        std::string from;
        const Installation copy = freshCopy(from);
        secretOf(copy);
        if (hostile.rfind(kOutside, 0) == 0)
            hostile = copy.root + "outside" + hostile.substr(std::string_view(kOutside).size());
        const std::string lst = copy.data + "minta/LST/";
        const std::string own = lst + ".klvlists/";
        fs::create_directories(own);
        fs::create_directory_symlink(copy.root + "outside", lst + "lnk");
        if (record == "names.sqlite") {
            klv::Database db = klv::Database::openFile(own + "names.sqlite", true);
            db.exec("CREATE TABLE names (key TEXT PRIMARY KEY, name TEXT NOT NULL, file TEXT NOT NULL); "
                    "PRAGMA user_version = 1");
            for (const std::string& list : kJobLists)
                db.execute("INSERT INTO names (key, name, file) VALUES (:key, CAST(:name AS TEXT), :file)",
                           {{"key", klv::lists::listKey(list)}, {"name", hostile}, {"file", hostile + ".lst.sqlite"}});
        } else if (record == "claim") {
            klv::testing::writeFile(own + "dead.claim", "as=" + hostile + "\nremoving=1\n");
        } else {
            const auto identity = [&](const char* file) {
                struct stat st {};
                ::stat((copy.root + "outside/" + file).c_str(), &st);
                return std::to_string(st.st_ino) + " " + std::to_string(st.st_size);
            };
            klv::testing::writeFile(own + kJobRecord,
                                    "list\t" + hostile + "\t" + identity("victim.lst.sqlite") + "\t"
                                        + identity("victim.txt") + "\nfile\t" + hostile + ".txt\t-\n");
        }
        const std::string before = snapshot(copy.root + "outside/");
        runAll(copy, {Program::Batch}, "clean", record, out);
        checkOutside(copy, before, out.problems);
        checkWork(copy, from, true, out.problems);
        std::error_code ec;
        fs::remove_all(copy.root, ec);
        return out;
    }
};

TEST_F(HostileContents, EveryProgramFileLaidAsALinkASecondNameOrAPipeAndEveryRecordWithHostileRows)
{
    const std::map<std::string, TracedName> names = namesOfBothTraces();
    ASSERT_FALSE(HasFailure()) << "the traced runs did not work";
    std::map<std::string, TracedName> files;
    for (const auto& [name, n] : names)
        if (programFile(name, n))
            files[name] = n;
    std::cout << files.size() << " files the programs keep as their own, met in both traced runs:\n";
    for (const auto& [name, n] : files) {
        std::cout << "  " << name << "  (";
        for (const Program p : n.programs)
            std::cout << (p == *n.programs.begin() ? "" : ", ") << programName(p);
        std::cout << ")" << std::endl;
    }
    ASSERT_TRUE(files.count("data/minta/LST/.klvlists/names.sqlite")) << "the twin job saved no list";
    ASSERT_TRUE(files.count("bin/klvbatch.state")) << "the trace found too little to be a trace of the programs";

    std::vector<std::function<TrialOutcome()>> trials;
    for (const auto& [name, n] : files)
        for (const Form f : {Form::LinkToSecret, Form::SecondName, Form::Fifo})
            trials.push_back([this, name = name, n = n, f] { return layFile(name, n, f); });
    const std::string outsideList = "../../../outside/victim";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"..", ".."},
        {"/", "/"},
        {std::string(kOutside) + "/victim", "an absolute path"},
        {outsideList, outsideList},
        {"lnk/victim", "lnk/victim (a link out)"},
        {std::string("victim\0/../../../outside/victim", 31), "a NUL"},
    };
    for (const char* record : {"names.sqlite", "claim", "run"})
        for (const auto& [row, shown] : rows)
            trials.push_back([this, record, row = row, shown = shown] { return layRow(record, row, shown); });

    runTrials(trials, std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
