// A scheduler's runs of the batch program: "klvbatch /closeafter" as a real process whose clock
// is set (libfaketime), with a mail server on 127.0.0.1.
// On the sample installation, the monthly cost-centre job: a centre that its sub-centres make
// due lists their calls, adding up to its figure in the cumulative workbook and to the month
// table's sum; a run made up later says in its mail which day it was due; a run started only on
// the 1st moves the job on and lists the month just over.
// On a small data folder: a run's first cycle does the night upkeep when none ran since
// midnight, copies the month of the first site, writes the text list of day 31 on February's
// last day, lists a month without a call table with zeros, and reports once a list whose day
// passed without a run. A daily job under a scheduler that runs every other day sends every list
// that is due in each run.
#include "batch/tests/batchtestkit.h"
#include "common/monthtablename.h"
#include "main/tests/copiedprograms.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/programenvironment.h"
#include "testsupport/python.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

const char* const kAllCharged = "Mind összesen";

// The sample installed and priced on 15 December 2026 (its calls fall in November), with its
// monthly cost-centre job released to an address.
class SampleJobRuns : public ::testing::Test, public maintest::CopiedPrograms {
protected:
    QProcessEnvironment plain = env;
    std::string site = data + "minta/";

    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(klv::testing::kFakeClockLibrary)) << "libfaketime is missing";
        ASSERT_EQ(runAt("klvmain", {"--install-sample", KLV_SOURCE_DIR "/sample"}, "2026-12-15 10:00:00"), 0) << output;
        ASSERT_EQ(runAt("klvbatch", {"/closeafter"}, "2026-12-15 10:00:57"), 0) << log();
        klv::Database shared(data);
        shared.exec(R"(UPDATE "BATMAIN.DB" SET CLOSED = 1 WHERE ID = 1)");
        shared.exec(R"(INSERT INTO "BATMAILS.DB" (MAIL_ID, MAIL_ADDR) VALUES (1, 'koltseg@minta.example'))");
    }

    int runAt(const std::string& program, const QStringList& arguments, const std::string& start)
    {
        env = klv::testing::withClockFrom(plain, start);
        return run(program, arguments);
    }

    std::string log() const { return batchtest::readFile(bin + "KalvoBat.dbg"); }

    // The attachments of a mail through email and xlrd: per unit of the detail list its calls,
    // their sum and its "Mind összesen"; per cost centre of the cumulative list its total.
    std::string workbooks(const batchtest::SmtpTestServer& server, int n)
    {
        const auto r = klv::testing::runPython(
            "import sys, email, email.policy, xlrd\n"
            "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
            "for p in m.iter_attachments():\n"
            "    s = xlrd.open_workbook(file_contents=p.get_payload(decode=True)).sheet_by_index(0)\n"
            "    rows = [s.row_values(r) for r in range(1, s.nrows)]\n"
            "    if p.get_filename().startswith('Klv_Sum_'):\n"
            "        for v in rows:\n"
            "            if v[0] in ('VEZ', 'ERT', 'ERTB', 'ERTK', 'UZE'): print('sum', v[0], '%.2f' % v[-1])\n"
            "        continue\n"
            "    calls, total = 0, 0.0\n"
            "    for v in rows:\n"
            "        if v[1] != '':\n"
            "            calls += 1; total += v[12]\n"
            "        elif v[10] == sys.argv[2]:\n"
            "            print('list', v[0], calls, '%.2f' % total, '%.2f' % v[12]); calls, total = 0, 0.0\n",
            {server.mailPath(n), kAllCharged});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }

    // The month's outgoing calls of the centres: their number and charge.
    std::pair<int64_t, double> monthCalls(const std::vector<std::string>& centres)
    {
        klv::Database dat(site + "DAT/");
        int64_t calls = 0;
        double charge = 0;
        for (const std::string& table : dat.listTables("TO2611??.dbf")) {
            std::string in;
            for (const std::string& c : centres)
                in += (in.empty() ? "'" : ", '") + c + "'";
            klv::Statement st = dat.prepare("SELECT COUNT(*), TOTAL(N_VAL) FROM " + klv::quoteIdent(table)
                                            + " WHERE N_VAL >= 0 AND EXTCLASS IN (" + in + ")");
            EXPECT_TRUE(st.next());
            calls += st.field(0).integer();
            charge += st.field(1).real();
        }
        return {calls, charge};
    }
};

TEST_F(SampleJobRuns, ACentreDueByItsSubCentresListsTheirCallsAndALateRunSaysWhenItWasDue)
{
    batchtest::SmtpTestServer server;
    server.configure(bin);
    // November's list was due on 1 December; the first run comes on the 16th.
    ASSERT_EQ(runAt("klvbatch", {"/closeafter"}, "2026-12-16 09:00:57"), 0) << log();
    ASSERT_EQ(server.mailCount(), 1) << log();
    const std::string mail = server.mailText(1);
    EXPECT_NE(mail.find("Pótolt futás: a lista 2026.12.01 napján volt esedékes."), std::string::npos) << mail;

    // Every centre at or above the limit of 5,000, with the calls of the centres below it.
    const std::map<std::string, std::vector<std::string>> subtrees = {
        {"VEZ", {"VEZ"}}, {"ERT", {"ERT", "ERTB", "ERTK"}}, {"UZE", {"UZE"}}};
    std::string expected;
    for (const auto& [centre, codes] : subtrees) {
        const auto [calls, charge] = monthCalls(codes);
        char line[128];
        std::snprintf(line, sizeof line, "sum %s %.2f\n", centre.c_str(), charge);
        expected += line;
        if (charge >= 5000) {
            std::snprintf(line, sizeof line, "list %s %lld %.2f %.2f\n", centre.c_str(), static_cast<long long>(calls),
                          charge, charge);
            expected += line;
        }
    }
    for (const char* sub : {"ERTB", "ERTK"}) {
        char line[64];
        std::snprintf(line, sizeof line, "sum %s %.2f\n", sub, monthCalls({sub}).second);
        expected += line;
    }
    const std::string read = workbooks(server, 1);
    EXPECT_EQ(sortedLines(read), sortedLines(expected));
    EXPECT_NE(read.find("list ERT "), std::string::npos) << "ERT is above the limit by its sub-centres\n" << read;
}

TEST_F(SampleJobRuns, ARunStartedOnlyOnTheFirstListsTheMonthJustOver)
{
    batchtest::SmtpTestServer server;
    server.configure(bin);
    ASSERT_EQ(runAt("klvbatch", {"/closeafter"}, "2026-12-16 09:00:57"), 0) << log();
    // The scheduler's next run is on 1 January: November is moved on and December listed, on its day.
    ASSERT_EQ(runAt("klvbatch", {"/closeafter"}, "2027-01-01 00:00:57"), 0) << log();
    ASSERT_EQ(server.mailCount(), 2) << log();
    const std::string mail = server.mailText(2);
    EXPECT_NE(mail.find("Lekérdezés kezdete: 2026.12.01 00:00"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Lekérdezés vége   : 2026.12.31 23:59"), std::string::npos) << mail;
    EXPECT_EQ(mail.find("Pótolt futás"), std::string::npos) << mail;
    EXPECT_EQ(klv::testing::one(data, R"(SELECT STATUS || ' ' || DTS FROM "BATMAIN.DB" WHERE ID = 1)"),
              "1 2026-12-01 00:00:00");
    // Later runs of the day send nothing more.
    ASSERT_EQ(runAt("klvbatch", {"/closeafter"}, "2027-01-01 12:00:57"), 0) << log();
    EXPECT_EQ(server.mailCount(), 2) << log();
}

// One site with calls of January and February 2027, the text list on day 31 and the month copy on.
class CycleStepRuns : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    QProcessEnvironment plain = batchtest::installBatchProgram(kit);
    std::string lists = kit.temp.sub("lists") + "HAVI_";
    std::string copy = kit.temp.sub("copy") + "havi.dbf";

    CycleStepRuns()
    {
        kit.ini("MAIN", "ToTxt", lists);
        kit.ini("MAIN", "ToTxtDay", "31");
        klv::IniFile options(kit.bin + "klvbatch.ini");
        options.writeBool("COPY", "Active", true);
        options.writeString("COPY", "File", copy);
        // February's calls of the site (the month copy), January's of the shared folder (the text list).
        for (int day = 1; day <= 3; ++day) {
            batchtest::CallSpec c;
            c.date = {2027, 2, day};
            kit.addCall(c);
        }
        const std::string siteFolder = kit.site;
        kit.site = kit.shared;
        for (double charge : {12.5, 100.0, 0.0}) {
            batchtest::CallSpec c;
            c.date = {2027, 1, 20};
            c.nval = charge;
            kit.addCall(c);
        }
        kit.site = siteFolder;
    }

    void runAt(const std::string& start)
    {
        EXPECT_EQ(batchtest::runCloseAfter(kit, klv::testing::withClockFrom(plain, start)), 0) << log();
    }

    std::string log() const { return batchtest::readFile(kit.bin + "KalvoBat.dbg"); }

    // An event-log row of the day, and whether it is still there.
    void logRow(const std::string& day)
    {
        kit.exec(kit.shared, R"(INSERT INTO "log.db" (DT, USR, EVT) VALUES (:dt, 'teszt', 'régi sor'))",
                 {{"dt", day + " 08:00:00"}});
    }
    int logRows(const std::string& day)
    {
        return std::stoi(kit.one(kit.shared, R"(SELECT COUNT(*) FROM "log.db" WHERE DT LIKE :d || '%')", {{"d", day}}));
    }
};

TEST_F(CycleStepRuns, EveryStepDueAtTheRunsMinuteIsDone)
{
    ASSERT_TRUE(fs::exists(klv::testing::kFakeClockLibrary)) << "libfaketime is missing";
    logRow("2025-12-01");  // older than 365 days on 28 February 2027
    logRow("2026-06-01");
    // The first cycle comes at 00:01, after the minute of the night upkeep.
    runAt("2027-02-28 00:00:57");
    EXPECT_EQ(logRows("2025-12-01"), 0) << "no night upkeep\n" << log();
    EXPECT_EQ(logRows("2026-06-01"), 1);

    // The month copy of the first site: the rows of its February table.
    ASSERT_TRUE(fs::exists(copy)) << log();
    const auto copied =
        klv::testing::runPython("import sys, dbfread\nprint(len(list(dbfread.DBF(sys.argv[1]))))\n", {copy});
    EXPECT_EQ(copied.output, kit.one(kit.site + "DAT/", R"(SELECT COUNT(*) FROM "TO270200.dbf")") + "\n");

    // The list of day 31 on February's last day, over January's calls.
    const std::string list = batchtest::readFile(lists + "2027-02-28.txt");
    const std::string total = kit.one(kit.shared + "DAT/", R"(SELECT printf('%.2f', SUM(N_VAL)) FROM "TO270100.dbf")");
    EXPECT_EQ(total, "112.50");
    EXPECT_NE(list.find("Mindösszesen:"), std::string::npos) << list;
    EXPECT_NE(list.rfind("-     " + total + "\r\n"), std::string::npos) << list;

    // March's day 31 passes without a run: the next run says so, once; the list is not made up.
    logRow("2026-03-01");
    runAt("2027-04-02 09:00:57");
    const std::string missed = "Havi szöveges lista nem készült el: a(z) 2027.02 hónap listájának napján (2027.03.31) "
                               "a program nem futott; a lista utólag nem készül el.";
    EXPECT_EQ(countOf(log(), missed), 1u) << log();
    EXPECT_FALSE(fs::exists(lists + "2027-03-31.txt"));
    EXPECT_FALSE(fs::exists(lists + "2027-04-02.txt"));
    EXPECT_EQ(logRows("2026-03-01"), 0) << "the upkeep of 2 April";

    // A later run of the day does neither again.
    logRow("2026-03-01");
    runAt("2027-04-02 10:00:57");
    EXPECT_EQ(countOf(log(), missed), 1u) << log();
    EXPECT_EQ(logRows("2026-03-01"), 1) << "the upkeep ran twice on one day";
}

TEST_F(CycleStepRuns, AMonthWithoutACallTableIsListedWithZeros)
{
    ASSERT_TRUE(fs::exists(klv::testing::kFakeClockLibrary)) << "libfaketime is missing";
    // February's calls are the site's: the shared data folder holds no call table of February.
    runAt("2027-03-31 00:00:57");
    const std::string list = batchtest::readFile(lists + "2027-03-31.txt");
    EXPECT_EQ(list.rfind("Mindösszesen:\r\n", 0), 0u) << list;
    EXPECT_NE(list.find("Összesen:                                       0          -00:00:00-       0.00\r\n"),
              std::string::npos)
        << list;
    EXPECT_EQ(countOf(log(),
                      "Havi szöveges lista: " + lists
                          + "2027-03-31.txt (a(z) 2027.02 hónapnak nincs hívástáblája: minden összeg nulla)"),
              1u)
        << log();
}

// A daily job (its list of yesterday, mailed as a workbook) under a scheduler that starts
// "klvbatch /closeafter" only every other day, on 2, 4 and 6 January: each run sends every list
// that is due, not one, so the lists never fall behind; each list made up later says in its mail
// the day it was due, and its workbook is named by that day, so none replaces another.
TEST(DailyJobRuns, ARunEveryOtherDaySendsEveryListThatIsDue)
{
    ASSERT_TRUE(fs::exists(klv::testing::kFakeClockLibrary)) << "libfaketime is missing";
    batchtest::JobKit kit;
    const QProcessEnvironment plain = batchtest::installBatchProgram(kit);
    for (int day = 1; day <= 6; ++day) {
        batchtest::CallSpec c;
        c.date = {2024, 1, day};
        c.nval = day;
        kit.addCall(c);
    }
    batchtest::JobSetup job;
    job.timeType = 3;
    job.start = {{2024, 1, 2}, klv::Time::fromHms(6, 30, 0)};
    job.dts = {{2024, 1, 1}, {}};
    job.dte = {{2024, 1, 1}, klv::Time::fromHms(23, 59, 59)};
    job.units = {"201"};
    job.exportType = 1;
    job.description = "Napi lista";
    job.mails = {"napi@example.com"};
    kit.addJob(job);
    batchtest::SmtpTestServer server;
    server.configure(kit.bin);

    const std::string log = kit.bin + "KalvoBat.dbg";
    const auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    int read = 0;        // the mails looked at so far
    int lastListed = 0;  // the day of the last list sent
    for (const int runDay : {2, 4, 6}) {
        SCOPED_TRACE(runDay);
        const std::string start = "2024-01-" + twoDigits(runDay) + " 10:00:57";
        ASSERT_EQ(batchtest::runCloseAfter(kit, klv::testing::withClockFrom(plain, start)), 0)
            << batchtest::readFile(log);

        // One list per day, in order; one made up later says the day it was due, and its
        // workbook bears that day.
        const std::string from = "Lekérdezés kezdete: 2024.01.";
        while (read < server.mailCount()) {
            ++read;
            const std::string text = server.mailText(read);
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << text;
            const int listed = std::stoi(text.substr(at + from.size(), 2));
            EXPECT_EQ(listed, lastListed + 1) << text;
            lastListed = listed;
            const int due = listed + 1;
            const bool late = due < runDay;
            EXPECT_EQ(text.find("Pótolt futás: a lista 2024.01." + twoDigits(due) + " napján volt esedékes.")
                          != std::string::npos,
                      late)
                << text;
            const std::string workbook = "KlvLst_202401" + twoDigits(late ? due : runDay) + "_ID1.xls";
            EXPECT_NE(server.mail(read).find(workbook), std::string::npos) << "its workbook " << workbook;
        }
        const int owed = runDay - 1 - lastListed;
        std::cout << "run of 2024-01-" << twoDigits(runDay) << ": lists sent so far " << server.mailCount()
                  << ", days' lists still owed after it " << owed << std::endl;
        EXPECT_EQ(owed, 0) << batchtest::readFile(log);
    }
    EXPECT_EQ(server.mailCount(), 5);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
