// A re-pricing whose program dies, with the real programs on the sample installation: the calls
// of the sample's month, imported and priced by "klvbatch /closeafter", are moved out for a
// re-pricing by a process that is then killed, either after the move or inside the pricing's
// filing, and no desktop program is started after it. While the re-pricing lives, in either phase,
// every batch run files nothing into its month and ends with 1, and the wait is told once. Once it
// is dead the next batch run puts the month back as it was (its old prices, although the tariff
// has changed since) without waiting for new calls, says so once in the program's language and
// ends with 0; the new calls that come later are each filed once.
// A re-pricing lock file that anyone who may write the site folder replaced by a pipe or a link
// holds no run: each ends at once with 1, says what is wrong with the lock file (not that the
// site is being re-priced), and copies nothing of what the link leads to; once the file is gone
// the dead re-pricing is put back and the new calls are filed once.
#include "main/tests/copiedprograms.h"
#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/childprocess.h"
#include "testsupport/tablerows.h"
#include "testsupport/tempfolder.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using klv::testing::one;
using klv::testing::rows;
using klv::testing::Rows;

struct KillCase {
    const char* moment;
    bool stopAfterMove;  // else inside the pricing's filing, holding the site
    int runsWhileAlive;  // batch runs while the re-pricing is stopped, not yet killed
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.moment; }

class RepricingPrograms : public maintest::CopiedPrograms {
protected:
    std::string site = data + "minta/";
    std::string collection = data + "collection/minta/";

    RepricingPrograms() : CopiedPrograms({std::pair<std::string, std::string>(KLV_REPRICING_CHILD, "repricingchild")})
    {
    }

    // "SELECT <columns> FROM <table> WHERE <where>" over every monthly table matching pattern.
    std::string everyTable(const std::string& pattern, const std::string& columns, const std::string& where = "1")
    {
        std::string sql;
        for (const std::string& t : klv::Database(site + "DAT/").listTables(pattern))
            sql += std::string(sql.empty() ? "" : " UNION ALL ") + "SELECT " + columns + " FROM " + klv::quoteIdent(t)
                + " WHERE " + where;
        return sql;
    }

    std::string batchLog() const { return klv::readFileBytes(bin + "KalvoBat.dbg").bytes; }
    std::string calcLog() const { return klv::readFileBytes(data + "klvcalc.log").bytes; }
    static size_t occurrences(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }

    // Every call of the site's monthly tables, table by table, in a fixed order.
    Rows calls(const std::string& where = "1")
    {
        Rows out;
        klv::Database dat(site + "DAT/");
        for (const std::string& table : dat.listTables("T???????.dbf"))
            for (Rows::value_type& r :
                 rows(site + "DAT/",
                      "SELECT '" + table + "', EXT, DDATE, START, DUR, CALLED, N_VAL, DK, AREA FROM "
                          + klv::quoteIdent(table) + " WHERE " + where + " ORDER BY EXT, DDATE, START"))
                out.push_back(std::move(r));
        return out;
    }

    // The re-pricing's process, started from bin/ with the environment of the test.
    pid_t startRepricing(const std::string& first, const std::string& last, bool stopAfterMove)
    {
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "KLV_TEST_STOP_AT=", 17) != 0)
                vars.emplace_back(*e);
        if (!stopAfterMove)
            vars.emplace_back("KLV_TEST_STOP_AT=filed");
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {bin + "repricingchild", site, "1", first, last};
        if (stopAfterMove)
            args.emplace_back("stop-after-move");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
        EXPECT_EQ(rc, 0) << std::strerror(rc);
        return pid;
    }

    // New calls of the sample's month at 23:59, where the sample has none, as the collector's
    // next file made of the raw lines of the sample; their number.
    int writeFreshCalls(const std::string& raw, int count)
    {
        std::string fresh;
        int made = 0;
        for (size_t at = 0; at < raw.size() && made < count;) {
            const size_t end = raw.find("\r\n", at);
            std::string line = raw.substr(at, end - at);
            at = end + 2;
            if (line.size() < 20 || line[0] != 'C')
                continue;
            char time[8];
            std::snprintf(time, sizeof time, "2359%02d", made++);
            line.replace(13, 6, time);
            fresh += line + "\r\n";
        }
        EXPECT_TRUE(klv::writeFileAtomic(collection + "tele.dat", fresh));
        return made;
    }
    static constexpr const char* kFreshCalls = "START >= 86340";
};

class RepricingKilled : public ::testing::TestWithParam<KillCase>, public RepricingPrograms {};

TEST_P(RepricingKilled, TheNextBatchRunPutsTheMonthBackWithoutWaitingForCalls)
{
    ASSERT_EQ(run("klvmain", {"--install-sample", KLV_SOURCE_DIR "/sample"}), 0) << output;
    const std::string raw = klv::readFileBytes(collection + "tele.dat").bytes;
    ASSERT_EQ(run("klvbatch", {"/closeafter"}), 0) << output << batchLog();
    const Rows before = calls();
    ASSERT_EQ(before.size(), 320u);
    const klv::Date day =
        *klv::Date::fromIso(one(site + "DAT/", "SELECT MIN(DDATE) FROM (" + everyTable("TO??????.dbf", "DDATE") + ")"));
    const klv::Date last{day.year, day.month, klv::daysInMonth(day.year, day.month)};

    // The tariff has changed since: priced again, the month's calls would cost more.
    klv::testing::exec(data, R"(UPDATE "tblDij.db" SET I0 = I0 * 3 + 1, I1 = I1 * 3 + 1)");

    const KillCase& c = GetParam();
    const pid_t repricing = startRepricing(day.toIso(), last.toIso(), c.stopAfterMove);
    ASSERT_TRUE(klv::testing::waitForChildStop(repricing)) << "the re-pricing did not stop at its moment";
    ASSERT_FALSE(klv::Database(site + "DAT/").listTables("TO*.bak").empty()) << "the month's backup is made";

    // New calls of the same month: the collector's next file.
    const int newCalls = writeFreshCalls(raw, 30);
    const std::string freshCalls = kFreshCalls;

    const std::string wait = "A telephely hívásait épp újraszámlázzák";
    for (int run = 0; run < c.runsWhileAlive; ++run) {
        EXPECT_EQ(this->run("klvbatch", {"/closeafter"}), 1) << output << batchLog();
        EXPECT_EQ(calls(freshCalls).size(), 0u) << "nothing beside a live re-pricing's month";
        EXPECT_FALSE(klv::Database(site + "DAT/").listTables("TO*.bak").empty()) << "a live re-pricing keeps them";
    }
    EXPECT_EQ(occurrences(batchLog(), wait), 1u) << "one line for the wait, not one per run: " << batchLog();
    EXPECT_EQ(occurrences(calcLog(), wait), 1u) << calcLog();

    ::kill(repricing, SIGKILL);
    const auto status = klv::testing::waitForChild(repricing);
    ASSERT_TRUE(status && WIFSIGNALED(*status)) << "the re-pricing was to be killed";

    // No new calls: the next run puts the month back all the same.
    const std::string heldBack = temp.sub("held") + "tele.dat";
    for (const char* name : {"tele.wrk", "tele.dat"})
        if (fs::exists(collection + name))
            fs::rename(collection + name, heldBack);
    ASSERT_EQ(run("klvbatch", {"/closeafter"}), 0) << output << batchLog();
    EXPECT_TRUE(klv::Database(site + "DAT/").listTables("T*.bak").empty());
    EXPECT_FALSE(fs::exists(site + "DAT/Recalc.inf"));
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "munka.dbf")"), "0") << "its calls are back in their month";
    EXPECT_EQ(calls(), before) << "the month as before, with its old prices";
    const std::string undone = "Egy félbeszakadt újraszámlázás visszavonva, a havi hívástáblák olyanok, mint előtte: ";
    EXPECT_EQ(occurrences(batchLog(), undone), 1u) << batchLog();
    EXPECT_EQ(one(data, "SELECT COUNT(*) FROM \"log.db\" WHERE EVT LIKE '%" + undone + "%'"), "1");

    fs::rename(heldBack, collection + "tele.dat");
    ASSERT_EQ(run("klvbatch", {"/closeafter"}), 0) << output << batchLog();
    EXPECT_EQ(calls("NOT (" + freshCalls + ")"), before);
    EXPECT_EQ(calls(freshCalls).size(), static_cast<size_t>(newCalls));
    EXPECT_EQ(one(site + "DAT/",
                  "SELECT COUNT(*) FROM (SELECT DISTINCT EXT, DDATE, START FROM ("
                      + everyTable("T???????.dbf", "EXT, DDATE, START", freshCalls) + "))"),
              std::to_string(newCalls))
        << "each new call once";
    EXPECT_EQ(occurrences(batchLog(), undone), 1u) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Moments, RepricingKilled,
                         ::testing::Values(KillCase{"AfterTheMove", true, 2},
                                           KillCase{"InsideThePricingsFiling", false, 1}),
                         [](const auto& point) { return std::string(point.param.moment); });

class RepricingLockLaid : public ::testing::Test, public RepricingPrograms {};

TEST_F(RepricingLockLaid, ABrokenLockFileHoldsNoRunAndIsToldForWhatItIs)
{
    ASSERT_EQ(run("klvmain", {"--install-sample", KLV_SOURCE_DIR "/sample"}), 0) << output;
    const std::string raw = klv::readFileBytes(collection + "tele.dat").bytes;
    ASSERT_EQ(run("klvbatch", {"/closeafter"}), 0) << output << batchLog();
    const Rows before = calls();
    const klv::Date day =
        *klv::Date::fromIso(one(site + "DAT/", "SELECT MIN(DDATE) FROM (" + everyTable("TO??????.dbf", "DDATE") + ")"));
    const klv::Date last{day.year, day.month, klv::daysInMonth(day.year, day.month)};
    // A re-pricing that died after its move: its backups wait for the next run to be put back.
    const pid_t repricing = startRepricing(day.toIso(), last.toIso(), true);
    ASSERT_TRUE(klv::testing::waitForChildStop(repricing));
    ::kill(repricing, SIGKILL);
    ASSERT_TRUE(klv::testing::waitForChild(repricing));
    const int newCalls = writeFreshCalls(raw, 30);

    // A program that reads without end meets a wall, not the machine's memory.
    childSetup = [] {
        const rlimit cap{rlim_t{4} << 30, rlim_t{4} << 30};
        ::setrlimit(RLIMIT_AS, &cap);
    };
    const std::string lock = site + "klvrecalc.lck";
    const std::string secret = temp.path() + "secret";
    ASSERT_TRUE(klv::writeFileAtomic(secret, "the owner's secret", klv::MadeFor::Writers));
    const std::string fifo = "nem fájl, hanem csővezeték (FIFO)";
    const std::string link = "nem fájl, hanem szimbolikus hivatkozás";
    struct Case {
        const char* laid;
        std::function<void()> lay;
        std::string what;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0); }, fifo},
        {"a link to a pipe",
         [&] {
             ASSERT_EQ(::mkfifo((temp.path() + "fifo").c_str(), 0666), 0);
             fs::create_symlink(temp.path() + "fifo", lock);
         },
         link},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", lock); }, link},
        {"a link to a file only its owner may read", [&] { fs::create_symlink(secret, lock); }, link},
    };
    const std::string broken = "A telephely újraszámlázási zárolófájlja hibás";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laid);
        fs::remove(lock);
        c.lay();
        EXPECT_EQ(run("klvbatch", {"/closeafter"}), 1) << output << batchLog();
        EXPECT_NE(batchLog().find("klvrecalc.lck: " + c.what), std::string::npos) << batchLog();
        EXPECT_EQ(calls(kFreshCalls).size(), 0u) << "nothing is filed beside a re-pricing's backups";
        EXPECT_FALSE(klv::Database(site + "DAT/").listTables("TO*.bak").empty());
        const std::string told = klv::readFileBytes(site + "klvimport.wait").bytes;
        EXPECT_EQ(told.find("secret"), std::string::npos) << told;
    }
    EXPECT_EQ(occurrences(calcLog(), broken + ", így nem dönthető el, fut-e újraszámlázás"), 2u)
        << "told once for each thing wrong: " << calcLog();
    EXPECT_NE(calcLog().find(fifo), std::string::npos) << calcLog();
    EXPECT_EQ(occurrences(calcLog(), "A telephely hívásait épp újraszámlázzák"), 0u)
        << "nobody re-prices: " << calcLog();
    EXPECT_EQ(occurrences(batchLog(), "the owner's secret"), 0u);

    // Deleted as the message says: the dead re-pricing goes back, the new calls are filed once.
    fs::remove(lock);
    ASSERT_EQ(run("klvbatch", {"/closeafter"}), 0) << output << batchLog();
    EXPECT_TRUE(klv::Database(site + "DAT/").listTables("T*.bak").empty());
    EXPECT_EQ(calls("NOT (" + std::string(kFreshCalls) + ")"), before);
    EXPECT_EQ(calls(kFreshCalls).size(), static_cast<size_t>(newCalls));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
