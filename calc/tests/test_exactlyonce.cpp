// Every raw call filed exactly once: an import killed at chosen points and started again, two
// importers of one site at once, a full disk under the backup, stray work tables of importers
// that died, a collection folder that is not absolute and a layout that lost a column.

#include "calc/calcit.h"
#include "calc/import/textimp.h"
#include "calc/tests/importfixture.h"
#include "common/clock.h"
#include "dbstru/klvdbstru.h"
#include "platform/fs/sitelock.h"
#include "repricing/repricingrestore.h"
#include "testsupport/smalldisk.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace calctest;
using namespace klv::calc;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kChildDeadline{120};

// A rejected line long enough that the error file is written out while the reading goes on.
std::string rejectedLine(int n) { return "H" + std::to_string(n) + std::string(300, '-'); }

// `calls` calls of extension 100 a second apart from 08:00:00, one rejected line before every
// hundredth of them.
std::string rawFile(int calls, std::string* rejected = nullptr)
{
    std::string raw;
    for (int i = 0; i < calls; ++i) {
        if (i % 100 == 0) {
            raw += rejectedLine(i) + "\r\n";
            if (rejected)
                *rejected += rejectedLine(i) + "\r\n";
        }
        const int second = 8 * 3600 + i;
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d%02d", second / 3600, second / 60 % 60, second % 60);
        raw += fixedCallLine("100", "0662123456", "05", "", " ", time) + "\r\n";
    }
    return raw;
}

// An import in a process of its own (textimpchild), stopped by itself at `crashAt` when given.
class ImportProcess {
public:
    ImportProcess(const std::string& programFolder, const std::string& crashAt, int lockWaitMs = 60000,
                  const std::string& stopAt = "", bool reprice = false)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        out_ = fds[0];
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "KLV_TEST_CRASH_AT=", 18) != 0 && std::strncmp(*e, "KLV_TEST_STOP_AT=", 17) != 0)
                env.emplace_back(*e);
        if (!crashAt.empty())
            env.push_back("KLV_TEST_CRASH_AT=" + crashAt);
        if (!stopAt.empty())
            env.push_back("KLV_TEST_STOP_AT=" + stopAt);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = KLV_TEXTIMP_CHILD, folder = programFolder, site = "1", wait = std::to_string(lockWaitMs);
        // An import counts a raw file as left by its writer at once.
        std::string mode = reprice ? "reprice" : "0";
        char* argv[] = {path.data(), folder.data(), site.data(), wait.data(), mode.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const int rc = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0)
            throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
    }
    ~ImportProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    ImportProcess(const ImportProcess&) = delete;
    ImportProcess& operator=(const ImportProcess&) = delete;

    // Waits until the process has stopped itself (KLV_TEST_STOP_AT); false when it ended instead.
    bool waitStopped()
    {
        const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
            if (done == pid_)
                return WIFSTOPPED(status);
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the process did not stop within " << kChildDeadline.count() << " s";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void killHard() { ::kill(pid_, SIGKILL); }
    void resume() { ::kill(pid_, SIGCONT); }

    // Waits for the end; the wait status, and what the process printed in output.
    int wait(std::string& output)
    {
        const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the import process did not end within " << kChildDeadline.count() << " s";
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        char buffer[256];
        for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<size_t>(n));
        return status;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

class ExactlyOnce : public ImportFixture {
protected:
    ExactlyOnce()
    {
        layout("TESTPBX", kFixedLayout);
        request.sysId = 1;
        request.programFolder = bin;
        request.lockWait = std::chrono::milliseconds(200);
        request.quietTime = std::chrono::milliseconds(0);
    }

    int textImp() { return TextImp(request); }
    // The collector writes a new tele.dat: it let go of tele.wrk.
    void collectorMovedOn() { writeFile(collection + "tele.dat", ""); }
    // What the desktop program's re-pricing does before it prices: March copied to its backup,
    // listed in Recalc.inf, and its calls moved into the work table.
    void moveMarchToWorkTable()
    {
        klv::Database(dat()).copyTable("TO240300.dbf", "TO240300.bak");
        writeFile(dat() + "Recalc.inf", dat() + "TO240300.bak\r\n");
        CHKDB_MUNKA(site.c_str(), "munka.dbf", true);
        klv::Database db(site);
        db.attach(dat(), "dat");
        db.exec("INSERT INTO \"munka.dbf\" SELECT * FROM dat.\"TO240300.dbf\"; DELETE FROM dat.\"TO240300.dbf\"");
        db.detach("dat");
    }
    int64_t filed()
    {
        return hasTable(dat(), "TO240300.dbf") ? std::stoll(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\"")) : 0;
    }
    int64_t filedDistinct()
    {
        return std::stoll(
            one(dat(), "SELECT COUNT(*) FROM (SELECT DISTINCT EXT, DDATE, START, CALLED FROM \"TO240300.dbf\")"));
    }
    std::vector<std::string> workTables()
    {
        klv::Database db(site);
        return db.listTables("tmp_*");
    }

    TextImpRequest request;
};

// The crash test: the import is killed at each point around the commit and the move, then
// started again.
struct CrashCase {
    const char* point;
    bool filedBeforeCrash;  // the killed import had committed its calls
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.point; }

class CrashAndRestart : public ExactlyOnce, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashAndRestart, EveryCallIsFiledOnce)
{
    constexpr int kCalls = 3000;  // the reading commits its first rows after 2000 of them
    std::string rejected;
    const std::string raw = rawFile(kCalls, &rejected);
    writeFile(collection + "tele.wrk", raw);
    writeFile(collection + "hibas.txt", "an earlier line\r\n");
    writeFile(site + "tele.bak", "the previous file");
    collectorMovedOn();

    std::string output;
    {
        ImportProcess killed(bin, GetParam().point);
        const int status = killed.wait(output);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the import was to stop itself at " << GetParam().point << "; status " << status;
    }
    EXPECT_EQ(filed(), GetParam().filedBeforeCrash ? kCalls : 0);

    output.clear();
    ImportProcess again(bin, "");
    const int status = again.wait(output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(std::stoi(output), GetParam().filedBeforeCrash ? 0 : kCalls);

    EXPECT_EQ(filed(), kCalls);
    EXPECT_EQ(filedDistinct(), kCalls);
    EXPECT_FALSE(std::filesystem::exists(collection + "tele.wrk"));
    EXPECT_EQ(readFile(site + "tele.bak"), raw);
    EXPECT_EQ(readFile(collection + "hibas.txt"), "an earlier line\r\n" + rejected) << "each rejected line once";
    EXPECT_THAT(workTables(), IsEmpty()) << "the killed import's work table is dropped";
}

INSTANTIATE_TEST_SUITE_P(Points, CrashAndRestart,
                         ::testing::Values(CrashCase{"reading", false}, CrashCase{"read", false},
                                           CrashCase{"filed", false}, CrashCase{"committed", true},
                                           CrashCase{"moving", true}, CrashCase{"moved", true}),
                         [](const auto& point) { return std::string(point.param.point); });

// Calls of March 6th, later than those of rawFile, a minute apart from 09:00.
std::string laterCalls(int calls)
{
    std::string raw;
    for (int i = 0; i < calls; ++i) {
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d00", 9 + i / 60, i % 60);
        raw += fixedCallLine("101", "0662123456", "06", "", " ", time) + "\r\n";
    }
    return raw;
}

// A writer that ignores the hand-over and keeps tele.wrk open (a collector holding its file)
// appends to it while the import reads it, prices it or files it: the import files what it read,
// the file stays where it is while the writer may write it, and the next import reads on from
// where the last one stopped. Once the collector writes a new tele.dat, the file read to its end
// becomes tele.bak whole. Nothing is filed twice, nothing lies unread anywhere.
TEST_F(ExactlyOnce, LinesAppendedDuringAnImportAreReadByTheNext)
{
    constexpr int kCalls = 3000, kLater = 50;
    const std::string raw = rawFile(kCalls), later = laterCalls(kLater);
    for (const char* point : {"reading", "read", "filed", "committed"}) {
        SCOPED_TRACE(point);
        if (hasTable(dat(), "TO240300.dbf")) {
            exec(dat(), "DROP TABLE \"TO240300.dbf\"");
            exec(dat(), "DELETE FROM rawprogress");
            std::filesystem::remove(collection + "tele.dat");
            std::filesystem::remove(site + "tele.bak");
        }
        writeFile(collection + "tele.wrk", raw);
        const int writer = ::open((collection + "tele.wrk").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        std::string output;
        {
            ImportProcess import(bin, "", 60000, point);
            ASSERT_TRUE(import.waitStopped());
            ASSERT_EQ(::write(writer, later.data(), later.size()), static_cast<ssize_t>(later.size()));
            import.resume();
            const int status = import.wait(output);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        const int first = std::stoi(output);
        EXPECT_GE(first, kCalls) << "what the reading began with";
        EXPECT_EQ(filed(), first);
        EXPECT_EQ(readFile(collection + "tele.wrk"), raw + later) << "the file stays whole where it is";

        EXPECT_EQ(textImp(), kCalls + kLater - first);
        EXPECT_EQ(filed(), kCalls + kLater);
        EXPECT_EQ(textImp(), 0) << "nothing new";
        ::close(writer);
        collectorMovedOn();
        EXPECT_EQ(textImp(), 0);
        EXPECT_EQ(filed(), kCalls + kLater);
        EXPECT_EQ(filedDistinct(), kCalls + kLater);
        EXPECT_EQ(readFile(site + "tele.bak"), raw + later);
        EXPECT_FALSE(std::filesystem::exists(collection + "tele.wrk"));
    }
}

// An import killed once its calls were filed, before it moved the file aside, while a writer
// added to the file: the next import reads on from where the killed one stopped.
TEST_F(ExactlyOnce, AFileThatGrewAfterItsCallsWereFiledIsNotFiledAgain)
{
    constexpr int kCalls = 500, kLater = 50;
    const std::string raw = rawFile(kCalls), later = laterCalls(kLater);
    writeFile(collection + "tele.wrk", raw);
    collectorMovedOn();
    {
        std::string output;
        ImportProcess killed(bin, "committed");
        const int status = killed.wait(output);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }
    ASSERT_EQ(filed(), kCalls);
    writeFile(collection + "tele.wrk", raw + later);

    EXPECT_EQ(textImp(), kLater);
    EXPECT_EQ(readFile(site + "tele.bak"), raw + later);
    EXPECT_FALSE(std::filesystem::exists(collection + "tele.wrk"));
    EXPECT_EQ(filed(), kCalls + kLater);
    EXPECT_EQ(filedDistinct(), kCalls + kLater);
}

TEST_F(ExactlyOnce, TwoImportersOfOneSiteStartedTogether)
{
    constexpr int kCalls = 2000;
    const std::string raw = rawFile(kCalls);
    writeFile(collection + "tele.wrk", raw);
    writeFile(site + "tele.bak", "the previous file");
    collectorMovedOn();

    ImportProcess first(bin, ""), second(bin, "");
    std::string out1, out2;
    const int s1 = first.wait(out1), s2 = second.wait(out2);
    ASSERT_TRUE(WIFEXITED(s1) && WEXITSTATUS(s1) == 0 && WIFEXITED(s2) && WEXITSTATUS(s2) == 0);
    EXPECT_EQ(std::stoi(out1) + std::stoi(out2), kCalls) << "one of them imported, the other found nothing";
    EXPECT_EQ(filed(), kCalls);
    EXPECT_EQ(filedDistinct(), kCalls);
    EXPECT_EQ(readFile(site + "tele.bak"), raw);
    EXPECT_FALSE(std::filesystem::exists(collection + "tele.wrk"));
}

TEST_F(ExactlyOnce, ASiteBusyWithAnotherImporterFilesNothing)
{
    const std::string raw = rawFile(3);
    writeFile(collection + "tele.wrk", raw);
    {
        const auto held = klv::SiteLock::acquire(site, klv::SiteLockKind::Import);
        ASSERT_TRUE(held);
        EXPECT_EQ(textImp(), 0);
        EXPECT_THAT(messages(),
                    ElementsAre("[Központ] A telephely hívásait épp egy másik program árazza; most semmi "
                                "sem lett feldolgozva."));
        EXPECT_THAT(calcLog(), Contains(HasSubstr("(TextImp) [Központ] A telephely")));

        addWork(Call{});
        CalcitRequest c;
        c.sysId = 1;
        c.workTable = "munka.dbf";
        c.programFolder = bin;
        c.lockWait = std::chrono::milliseconds(100);
        EXPECT_FALSE(Calcit(c)) << "a pricing of the site waits for the import too";
        EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"munka.dbf\""), "1");
    }
    EXPECT_EQ(filed(), 0);
    EXPECT_EQ(readFile(collection + "tele.wrk"), raw);

    EXPECT_EQ(textImp(), 3) << "free again";
}

// A re-pricing of March killed (kill -9) inside its filing while an import of new March calls
// waits for the site: the import files nothing into March, whose backup is still out, and says
// why; once the backup is put back (as every program that reads the months does for a re-pricing
// whose program died) the calls are filed. No call is lost, none is filed twice, and March keeps
// its old prices.
TEST_F(ExactlyOnce, ARepricingKilledBesideAnImportLosesNoCall)
{
    constexpr int kOld = 300, kNew = 2000;
    writeFile(collection + "tele.wrk", rawFile(kOld));
    ASSERT_EQ(textImp(), kOld);
    const std::string oldCalls =
        "SELECT EXT, DDATE, START, N_VAL, AREA, DK FROM \"TO240300.dbf\" WHERE EXT = '100' ORDER BY DDATE, START";
    const Rows priced = rows(dat(), oldCalls);

    // The tariff changed since: priced again, March's calls would cost more.
    exec(shared, "UPDATE \"tblDij.db\" SET \"I1\" = \"I1\" * 3 + 1");
    moveMarchToWorkTable();

    // New calls of March 20th, waiting in the collection folder.
    std::string raw;
    for (int i = 0; i < kNew; ++i) {
        const int second = 9 * 3600 + i;
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d%02d", second / 3600, second / 60 % 60, second % 60);
        raw += fixedCallLine("101", "0662123456", "20", "", " ", time) + "\r\n";
    }
    writeFile(collection + "tele.wrk", raw);

    {
        ImportProcess repricing(bin, "", 60000, "filed", true);
        ASSERT_TRUE(repricing.waitStopped()) << "the re-pricing holds the site inside its filing";
        ImportProcess import(bin, "", 60000);
        // Long enough for the import to reach the site's lock and wait for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        repricing.killHard();
        std::string output;
        const int killed = repricing.wait(output);
        ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << "status " << killed;
        output.clear();
        const int status = import.wait(output);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "a run that filed nothing; status " << status;
        EXPECT_EQ(std::stoi(output), 0);
    }
    EXPECT_EQ(filed(), 0) << "March is out: nothing is filed beside it";
    EXPECT_EQ(readFile(collection + "tele.wrk"), raw);
    EXPECT_THAT(calcLog(), Contains(HasSubstr("(TextImp) [Központ] A telephely hívásait épp újraszámlázzák")));

    EXPECT_EQ(klv::restoreDeadRepricing(site).restored, std::vector<std::string>{"TO240300.dbf"});
    collectorMovedOn();
    EXPECT_EQ(textImp(), kNew);
    EXPECT_FALSE(std::filesystem::exists(collection + "tele.wrk"));
    EXPECT_FALSE(hasTable(dat(), "TO240300.bak"));
    EXPECT_FALSE(std::filesystem::exists(dat() + "Recalc.inf"));
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"munka.dbf\""), "0") << "March's moved calls are back in March";
    EXPECT_EQ(filed(), kOld + kNew);
    EXPECT_EQ(filedDistinct(), kOld + kNew);
    EXPECT_EQ(rows(dat(), oldCalls), priced) << "the old calls with their old prices";
}

// A re-pricing that lives, in either phase: while it has March moved out (it holds its lock and
// March's backup exists) and while it prices (it holds the site's import lock too). Every import
// beside it files nothing and ends as a failed run, but only the first one says so: one line in
// klvcalc.log and one in the event log for the whole wait, however many programs import
// meanwhile. Once it has ended the calls are filed, and the next re-pricing is told of again.
TEST_F(ExactlyOnce, ALiveRepricingIsOneWaitToldOnce)
{
    writeFile(collection + "tele.wrk", rawFile(3));
    ASSERT_EQ(textImp(), 3);
    const std::string wait = "A telephely hívásait épp újraszámlázzák";
    const auto importRun = [&](int lockWaitMs) {
        ImportProcess process(bin, "", lockWaitMs);
        std::string output;
        const int status = process.wait(output);
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, output);
    };
    for (int repricing = 1; repricing <= 2; ++repricing) {
        SCOPED_TRACE(repricing);
        const std::string raw =
            fixedCallLine("101", "0662123456", "20", "", " ", "09000" + std::to_string(repricing)) + "\r\n";
        {
            const auto lock = klv::SiteLock::acquire(site, klv::SiteLockKind::Repricing);
            ASSERT_TRUE(lock);
            moveMarchToWorkTable();
            writeFile(collection + "tele.wrk", raw);
            for (int run = 0; run < 2; ++run)
                EXPECT_EQ(importRun(200), std::make_pair(1, std::string("0\n"))) << "moving, run " << run;
            {
                const auto pricing = klv::SiteLock::acquire(site, klv::SiteLockKind::Import);
                ASSERT_TRUE(pricing);
                EXPECT_EQ(importRun(200), std::make_pair(1, std::string("0\n"))) << "pricing";
            }
            EXPECT_EQ(readFile(collection + "tele.wrk"), raw);
            EXPECT_TRUE(hasTable(dat(), "TO240300.bak")) << "a live re-pricing's backup is its own";
            EXPECT_EQ(one(shared, "SELECT COUNT(*) FROM \"log.db\" WHERE EVT LIKE '%" + wait + "%'"),
                      std::to_string(repricing));
            const std::vector<std::string> log = calcLog();
            EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                    [&](const std::string& line) {
                                        return line
                                            == "(TextImp) [Központ] " + wait
                                            + "; az új hívások az újraszámlázás végéig várnak, most semmi sem lett "
                                              "feldolgozva. Újraszámlázás alatt álló hónap: TO240300.dbf";
                                    }),
                      repricing);
            // The re-pricing ends: its calls go back priced, its backup goes.
            CalcitRequest c;
            c.sysId = 1;
            c.workTable = "munka.dbf";
            c.programFolder = bin;
            c.newData = false;
            ASSERT_TRUE(Calcit(c));
        }
        EXPECT_EQ(importRun(200), std::make_pair(0, std::string("1\n")));
    }
    EXPECT_EQ(filed(), 5);
}

// A re-pricing that fails inside the program after an import tried to slip in: its program puts
// the month back as it was, and the import's calls follow at its next run.
TEST_F(ExactlyOnce, AnImportBesideAFailingRepricingWaitsForIt)
{
    writeFile(collection + "tele.wrk", rawFile(3));
    ASSERT_EQ(textImp(), 3);
    {
        const auto lock = klv::SiteLock::acquire(site, klv::SiteLockKind::Repricing);
        ASSERT_TRUE(lock);
        moveMarchToWorkTable();

        const std::string raw = fixedCallLine("101", "0662123456", "20", "", " ", "090000") + "\r\n";
        writeFile(collection + "tele.wrk", raw);
        EXPECT_EQ(textImp(), 0);
        EXPECT_EQ(readFile(collection + "tele.wrk"), raw);

        // The re-pricing then fails, and its program restores March from its backup.
        exec(site, "CREATE TRIGGER fail BEFORE DELETE ON \"munka.dbf\" BEGIN SELECT RAISE(ABORT, 'read-only'); END");
        CalcitRequest c;
        c.sysId = 1;
        c.workTable = "munka.dbf";
        c.programFolder = bin;
        EXPECT_FALSE(Calcit(c));
        exec(site, "DROP TRIGGER fail");
        EXPECT_EQ(klv::restoreRepricingBackups(site), std::vector<std::string>{"TO240300.dbf"});
        EXPECT_EQ(filed(), 3);
    }

    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(filed(), 4);
    // A month nobody re-prices is filed into as ever, beside another's live re-pricing.
    const auto lock = klv::SiteLock::acquire(site, klv::SiteLockKind::Repricing);
    writeFile(collection + "tele.wrk", fixedCallLine("101", "0662123456", "21", "", " ", "090000") + "\r\n");
    exec(dat(), "CREATE TABLE \"TO240400.bak\" (EXT CHAR(12))");
    EXPECT_EQ(textImp(), 1);
}

TEST_F(ExactlyOnce, StrayWorkTablesOfEndedImportersAreDropped)
{
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string stray = "tmp_" + std::to_string(ended) + "_1_0000abcd.dbf";
    const std::string running = "tmp_" + std::to_string(::getpid()) + "_777_0000abcd.dbf";
    for (const std::string& t : {stray, running, std::string("tmp_12345.dbf")}) {
        CHKDB_MUNKA(site.c_str(), t.c_str(), false);
        addWork(Call{}, t);
    }
    writeFile(collection + "tele.wrk", rawFile(2));

    EXPECT_EQ(textImp(), 2);
    EXPECT_THAT(workTables(), UnorderedElementsAre(running, "tmp_12345.dbf"))
        << "only the table of a process that no longer runs goes";
    EXPECT_THAT(calcLog(), Contains("(TextImp) Dropped the work table of an import that ended: " + stray));
}

TEST_F(ExactlyOnce, ACollectionFolderThatIsNotAbsoluteIsRefused)
{
    // What a relative folder would reach from the working folder.
    const std::string cwd = temp.sub("cwd");
    const std::string reachable = temp.sub("cwd/relative/site1");
    writeFile(reachable + "tele.wrk", rawFile(1));
    const fs::path before = fs::current_path();
    fs::current_path(cwd);
    for (const char* root : {"relative", "", "   "}) {
        SCOPED_TRACE(root);
        notifier.clear();
        siteField("ROUTE", root);
        EXPECT_EQ(textImp(), 0);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Hibás gyűjtési mappa")));
        EXPECT_THAT(calcLog(), Contains(HasSubstr("(TextImp) [Központ] Hibás gyűjtési mappa")));
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(reachable + "tele.wrk"));
    EXPECT_EQ(filed(), 0);
}

TEST_F(ExactlyOnce, ALayoutThatLostAFieldColumnIsRefusedUntilItIsSetAgain)
{
    const std::string raw = rawFile(2);
    writeFile(collection + "tele.wrk", raw);
    exec(shared, "ALTER TABLE \"kozpont.db\" DROP COLUMN CALLP");

    EXPECT_EQ(textImp(), 0) << "the table lacks the column";
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("cannot locate its fields CALLP")));

    notifier.clear();
    CHKDB_KOZP(shared.c_str());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Kozpont.db: the columns CALLP were missing")));
    EXPECT_EQ(one(shared, "SELECT CALLP FROM \"kozpont.db\" WHERE Kozpont = 'TESTPBX'"), "-1");

    notifier.clear();
    EXPECT_EQ(textImp(), 0) << "added back, but its position is not known";
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("cannot locate its fields CALLP")));
    EXPECT_THAT(calcLog(), Contains(HasSubstr("\"TESTPBX\" cannot locate its fields CALLP")));
    EXPECT_EQ(readFile(collection + "tele.wrk"), raw);
    EXPECT_EQ(filed(), 0);

    exec(shared, "UPDATE \"kozpont.db\" SET CALLP = 28");
    EXPECT_EQ(textImp(), 2);
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\" WHERE CALLED = '0662123456'"), "2");
}

// How far each raw file was read is a row of the record; a row not written for a year goes.
TEST_F(ExactlyOnce, TheRecordForgetsAFileNotSeenForAYear)
{
    writeFile(collection + "tele.wrk", rawFile(1));
    EXPECT_EQ(textImp(), 1);
    klv::Clock::setNow(klv::Clock::now().addSeconds(int64_t{367} * 86400));
    writeFile(collection + "tele.wrk", laterCalls(2));
    EXPECT_EQ(textImp(), 2);
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) || ' ' || MIN(SIZE) FROM rawprogress"),
              "1 " + std::to_string(laterCalls(2).size()));
}

// The site folder's disk full under the backup: the old backup stays whole, the file read is kept
// in the collection folder instead, so that the next hand-over finds the name free, and the run
// says both.
TEST_F(ExactlyOnce, AFullDiskKeepsTheOldBackupAndFilesNothingTwice)
{
    // The site folder on a small file system of its own.
    klv::testing::SmallDisk disk(site, "3m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    writeFile(site + "tele.bak", "the previous file");
    // 200 calls, and enough rejected lines that tele.wrk cannot fit beside the site's tables.
    std::string raw = rawFile(200);
    for (int i = 0; raw.size() < (size_t{4} << 20); ++i)
        raw += rejectedLine(i) + "\r\n";
    writeFile(collection + "tele.wrk", raw);
    collectorMovedOn();

    EXPECT_EQ(textImp(), 200) << "the calls are filed";
    EXPECT_THAT(messages(),
                ElementsAre(AllOf(HasSubstr("No space left on device"),
                                  HasSubstr("a fájl itt maradt meg helyette: " + collection + "tele.bak"))));
    EXPECT_EQ(readFile(site + "tele.bak"), "the previous file") << "the old backup is kept";
    EXPECT_FALSE(std::filesystem::exists(site + ".tele.bak.part"));
    EXPECT_FALSE(std::filesystem::exists(collection + "tele.wrk")) << "the name is free for the next hand-over";
    EXPECT_EQ(readFile(collection + "tele.bak"), raw);

    notifier.clear();
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(filed(), 200) << "nothing is filed a second time";
}

}  // namespace
