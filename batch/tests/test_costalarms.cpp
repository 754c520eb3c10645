// The cost alarms: yesterday's charges and the expected month total of cost centres and trunk
// groups against their limits, one report to the administrators and one mail per cost centre
// address, once a day, also when the program is started again on that day; a day counts as
// checked once its mails are in the outbox, and the alarm mails an earlier version kept in its
// state file go once.
#include "batch/core/batchprogram.h"
#include "batch/core/batchstate.h"
#include "batch/core/costalarms.h"
#include "batch/tests/batchtestkit.h"
#include "dbstru/klvdbstru.h"
#include "platform/ini/inifile.h"
#include "testsupport/fixedclock.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using namespace klv::batch;

TEST(CostAlarmRows, LayoutAndExpectedTotal)
{
    EXPECT_EQ(
        alarmRow("Központ", "Beszerzés", 100, 500, 600.5),
        "Központ              Beszerzés                                100.00            500.00       600.50\r\n");
    EXPECT_DOUBLE_EQ(expectedMonthTotal(3000, Date{2024, 4, 9}), 10000.0);
    // On the 1st the month before is whole: the expected total is its sum.
    EXPECT_DOUBLE_EQ(expectedMonthTotal(4321, Date{2024, 2, 29}), 4321.0);
}

class CostAlarmTest : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    BatchLog log{kit.bin};
    BatchOptions options;
    Outbox outbox{kit.temp.sub("outbox"), log};
    CostAlarms alarms{kit.shared, log};
    const DateTime now{{2024, 3, 10}, Time::fromHms(6, 0, 0)};

    CostAlarmTest()
    {
        outbox.open({});
        options.smtpId = "Kalvobat";
        options.alarmToAdmin = true;
        options.alarmToDept = true;
        options.adminAddresses = {"admin@example.com"};
        kit.exec(kit.site,
                 R"(INSERT INTO "csoport.dbf" (Kod, Parent, Nev, eMail, N_lim_min, N_lim_max, H_lim_min, H_lim_max)
                              VALUES ('K1', '------', 'Beszerzés', 'k1@example.com', 100, 500, 1000, 5000),
                                     ('K2', '------', 'Raktár', 'k2@example.com', 100, 0, 0, 0),
                                     ('K3', '------', 'Üres', '', 100, 500, 0, 0),
                                     ('K4', '------', 'Rendben', 'k4@example.com', 1, 1000, 1, 100000))");
        kit.exec(kit.site, R"(INSERT INTO "cogrp.db" (id, parent, name, N_lim_min, N_lim_max, H_lim_min, H_lim_max)
                              VALUES (3, 0, 'Városi vonalak', 50, 200, 500, 3000))");
        kit.exec(
            kit.site,
            R"(INSERT INTO "pabx4.dbf" (Port, GRP, Valid) VALUES ('0101', 3, '2024-03-08'), ('0101', 9, '3000-01-01'))");
        // Yesterday (9 March): 600 for K1; earlier in March 2400 more. Port 0101 belonged to the
        // group until 8 March, so only the earlier calls are the group's.
        add("K1", {2024, 3, 9}, 600, "0101");
        add("K1", {2024, 3, 2}, 2400, "0101");
        add("K4", {2024, 3, 9}, 20, "0202");
    }

    void add(const std::string& centre, Date day, double nval, const std::string& port)
    {
        batchtest::CallSpec c;
        c.extclass = centre;
        c.date = day;
        c.nval = nval;
        c.co = port;
        kit.addCall(c);
    }
};

TEST_F(CostAlarmTest, ADailyAndAMonthlyLimitCrossedGiveOneMailEach)
{
    ASSERT_TRUE(alarms.CheckCostAlarms(outbox, options, now));
    ASSERT_EQ(outbox.mails().size(), 2u);
    const OutboxMail& dept = outbox.mails()[0];
    const OutboxMail& admin = outbox.mails()[1];
    const std::string head = "Kalvobat\r\nKalvora felügyeleti rendszer jelentés: 2024.03.10 06:00:00\r\n\r\n";
    const std::string dash = std::string(101, '-') + "\r\n";
    const std::string dailyCentres =
        "Napi határértékeket meg nem haladó/túllépő költséghelyek listája 2024.03.09 napra.\r\n"
        "Rendszer             Költséghely                    Alsó értékhatár  Felső értékhatár     Napi összeg\r\n"
        + dash;
    const std::string monthlyCentres =
        "Havi határértékeket meg nem haladó/túllépő költséghelyek listája 2024.március hónapra.\r\n"
        "Rendszer             Költséghely                    Alsó értékhatár  Felső értékhatár  Várható összeg\r\n"
        + dash;
    const double expected = 3000.0 / 9 * 31;
    EXPECT_EQ(dept.addresses(), (std::vector<std::string>{"k1@example.com"}));
    EXPECT_EQ(dept.kind, MailKind::Alarm);
    EXPECT_TRUE(dept.subject.empty());
    EXPECT_EQ(dept.body,
              head + dailyCentres + alarmRow("Központ", "Beszerzés", 100, 500, 600) + "\r\n" + monthlyCentres
                  + alarmRow("Központ", "Beszerzés", 1000, 5000, expected));

    EXPECT_EQ(admin.addresses(), (std::vector<std::string>{"admin@example.com"}));
    EXPECT_EQ(admin.body,
              head + dailyCentres + alarmRow("Központ", "Beszerzés", 100, 500, 600)
                  + alarmRow("Központ", "Üres", 100, 500, 0) + "\r\n"
                  + "Napi határértékeket meg nem haladó/túllépő vonalcsoportok listája 2024.03.09 napra.\r\n"
                    "Rendszer             Vonalcsoport                   Alsó értékhatár  Felső értékhatár     Napi "
                    "összeg\r\n"
                  + dash + alarmRow("Központ", "Városi vonalak", 50, 200, 0) + "\r\n" + monthlyCentres
                  + alarmRow("Központ", "Beszerzés", 1000, 5000, expected) + "\r\n"
                  + "Havi határértékeket meg nem haladó/túllépő vonalcsoportok listája 2024.március hónapra.\r\n"
                    "Rendszer             Vonalcsoport                   Alsó értékhatár  Felső értékhatár  Várható "
                    "összeg\r\n"
                  + dash + alarmRow("Központ", "Városi vonalak", 500, 3000, 2400.0 / 9 * 31) + "\r\n");

    // Once a day.
    EXPECT_FALSE(alarms.CheckCostAlarms(outbox, options, now));
    EXPECT_EQ(outbox.mails().size(), 2u);
}

TEST_F(CostAlarmTest, WithoutTheAdministratorReportOnlyTheCostCentresAreMailed)
{
    options.alarmToAdmin = false;
    alarms.CheckCostAlarms(outbox, options, now);
    ASSERT_EQ(outbox.mails().size(), 1u);
    EXPECT_EQ(outbox.mails()[0].addresses(), (std::vector<std::string>{"k1@example.com"}));
}

TEST_F(CostAlarmTest, ASiteWithoutItsMonthTableIsReportedAndTheOthersStillChecked)
{
    batchtest::SiteSetup second;
    second.sysId = 2;
    second.name = "Telephely";
    second.dir = "site2";
    kit.addSite(second);
    std::filesystem::create_directories(kit.shared + "site2");
    alarms.CheckCostAlarms(outbox, options, now);
    ASSERT_EQ(outbox.mails().size(), 2u);
    const std::string& body = outbox.mails()[1].body;
    EXPECT_NE(body.find("Súlyos hiba !!! A havi adattábla nem létezik:" + kit.shared + "site2/dat/TO240300.dbf\r\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find(alarmRow("Központ", "Beszerzés", 100, 500, 600)), std::string::npos);
}

TEST_F(CostAlarmTest, AProgramStartedAgainOnTheSameDayMailsNoAlarmAgain)
{
    klv::testing::FixedClock clock(now);
    batchtest::RecordingView view;
    // A run of the program whose mails the server takes; the number of mails its check made.
    const auto run = [&] {
        BatchProgram program(kit.settings(), view, [](int) { return 0; });
        program.options() = options;
        program.options().alarms = true;
        program.start();
        program.RunCostAlarms();
        const size_t made = program.outbox().mails().size();
        while (!program.outbox().empty()) {
            OutboxMail sent = program.outbox().mails().front();
            for (OutboxRecipient& r : sent.recipients)
                r.state = OutboxRecipient::State::Took;
            program.outbox().settle(sent);
        }
        return made;
    };
    const std::string state = stateFilePath(kit.bin + "klvbatch");
    EXPECT_EQ(run(), 2u);
    clock.advanceSeconds(3600);
    EXPECT_EQ(run(), 0u) << "a scheduler's next run of the day";
    EXPECT_EQ(readLastAlarmCheck(state), now.date);
    clock.advanceSeconds(86400);
    EXPECT_GT(run(), 0u) << "the next day checks again";
    EXPECT_EQ(log.errorCount(), 0);
}

// A check cut short: before its day was written, it is done again at the next start and its
// staged mails dropped; after it, the staged mails are published and the day is not checked
// again. Either way the day's alarms are in the outbox once.
TEST_F(CostAlarmTest, ACheckCutShortIsDoneAgainOrPublishedNeverBoth)
{
    for (const bool dayWritten : {false, true}) {
        SCOPED_TRACE(dayWritten);
        batchtest::JobKit run;  // an installation of its own for each case
        run.exec(run.site, R"(INSERT INTO "csoport.dbf" (Kod, Parent, Nev, eMail, N_lim_min, N_lim_max)
                              VALUES ('K1', '------', 'Beszerzés', 'k1@example.com', 100, 500))");
        batchtest::CallSpec call;
        call.date = {2024, 3, 9};
        call.nval = 600;
        run.addCall(call);
        BatchLog runLog{run.bin};
        const std::string state = run.temp.path() + "klvbatch.state";
        const std::string folder = run.temp.sub("outbox");
        {
            // The run that ended: its mails staged, the day written or not, nothing published.
            Outbox staged{folder, runLog};
            staged.open({});
            CostAlarms cut{run.shared, runLog, state};
            writeAlarmCheckBegun(state, now.date);
            staged.stage("alarm-2024-03-10", cut.alarmMails(options, now));
            if (dayWritten)
                writeLastAlarmCheck(state, now.date);
        }
        Outbox next{folder, runLog};
        CostAlarms again{run.shared, runLog, state};
        next.open([&](const std::string& group) { return again.committed(group).value_or(false); });
        EXPECT_EQ(next.mails().size(), dayWritten ? 2u : 0u);
        EXPECT_EQ(again.checkOwed(now.date), !dayWritten) << "a check left half done is owed, new calls or not";
        EXPECT_EQ(again.CheckCostAlarms(next, options, now), !dayWritten);
        EXPECT_FALSE(again.checkOwed(now.date));
        ASSERT_EQ(next.mails().size(), 2u);
        EXPECT_EQ(next.mails()[0].addresses(), (std::vector<std::string>{"k1@example.com"}));
        EXPECT_EQ(readLastAlarmCheck(state), now.date);
        EXPECT_FALSE(std::filesystem::exists(folder + "staging/alarm-2024-03-10"));
    }
}

// A run that could write no state (no begun mark, no day checked) leaves the day's check owed
// by what the last recorded check could not have seen: a call dated after its day, or, with no
// day checked at all, a call of yesterday or today. The next run looks once, at its start.
TEST_F(CostAlarmTest, ACheckOwedIsFoundByTheCallsTheLastCheckCouldNotHaveSeen)
{
    struct Case {
        const char* what;
        std::optional<Date> checked;
        bool callOfToday;  // a call dated 10 March filed before the run
        bool owed;
    };
    const Case cases[] = {
        {"no day ever checked, calls of yesterday", std::nullopt, false, true},
        {"yesterday checked", Date{2024, 3, 9}, false, false},
        {"an earlier day checked, calls of yesterday", Date{2024, 3, 5}, false, true},
        {"today checked", Date{2024, 3, 10}, true, false},
        {"yesterday checked, a call of today", Date{2024, 3, 9}, true, true},
    };
    int n = 0;
    bool today = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string state = kit.temp.path() + "klvbatch" + std::to_string(++n) + ".state";
        if (c.checked)
            writeLastAlarmCheck(state, *c.checked);
        if (c.callOfToday && !today)
            add("K1", {2024, 3, 10}, 5, "0101");
        today = today || c.callOfToday;
        CostAlarms next{kit.shared, log, state};
        EXPECT_EQ(next.checkOwed(now.date), c.owed);
        EXPECT_FALSE(next.checkOwed(now.date)) << "looked for once a run; its own imports start the check later";
    }
    EXPECT_EQ(log.errorCount(), 0);
}

// A check that fails before its mails are in the outbox leaves the day unchecked, so that a
// later cycle checks it.
TEST_F(CostAlarmTest, ACheckThatFailedIsNotCountedAsDone)
{
    const std::string state = kit.temp.path() + "klvbatch.state";
    CostAlarms persisted{kit.shared, log, state};
    kit.exec(kit.shared, R"(ALTER TABLE "sys.dbf" RENAME TO "sys_away")");
    EXPECT_ANY_THROW(persisted.CheckCostAlarms(outbox, options, now));
    EXPECT_FALSE(readLastAlarmCheck(state).has_value());
    EXPECT_TRUE(outbox.empty());
    kit.exec(kit.shared, R"(ALTER TABLE "sys_away" RENAME TO "sys.dbf")");
    EXPECT_TRUE(persisted.CheckCostAlarms(outbox, options, now));
    EXPECT_EQ(outbox.mails().size(), 2u);
    EXPECT_EQ(readLastAlarmCheck(state), now.date);
}

TEST_F(CostAlarmTest, AStateFileThatCannotBeWrittenIsReportedAndTheCheckStillRuns)
{
    CostAlarms persisted{kit.shared, log, kit.temp.path() + "missing/klvbatch.state"};
    EXPECT_TRUE(persisted.CheckCostAlarms(outbox, options, now));
    EXPECT_EQ(outbox.mails().size(), 2u);
    EXPECT_EQ(log.errorCount(), 1);
    const auto lines = kit.logTexts();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Riasztás: "); }), 1)
        << ::testing::PrintToString(lines);
    EXPECT_FALSE(persisted.CheckCostAlarms(outbox, options, now)) << "once in this run all the same";
}

// The alarm mails that the last version kept in its state file (one section each, the body in
// base64) go into the outbox at the program's start, once: the next start finds nothing more.
// A section that cannot be read back is said.
TEST_F(CostAlarmTest, AlarmMailsKeptInAnOldStateFileMoveIntoTheOutboxOnce)
{
    const std::string state = stateFilePath(kit.bin + "klvbatch");
    {
        klv::IniFile ini(state);
        ini.writeString("ALARM", "LastCheck", "2024-03-10");
        ini.writeInteger("ALARMMAIL 2024-03-10.2", "To", 2);
        ini.writeString("ALARMMAIL 2024-03-10.2", "To1", "admin@example.com");
        ini.writeString("ALARMMAIL 2024-03-10.2", "To2", "fonok@example.com");
        ini.writeString("ALARMMAIL 2024-03-10.2", "Body",
                        QByteArray("Kalvobat\r\nNapi riasztás\r\n").toBase64().toStdString());
        ini.writeInteger("ALARMMAIL 2024-03-10.3", "To", 1);
        ini.writeString("ALARMMAIL 2024-03-10.3", "To1", "k1@example.com");
        ini.writeString("ALARMMAIL 2024-03-10.3", "Body", "nem*base64");
    }
    batchtest::RecordingView view;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        BatchProgram program(kit.settings(), view, [](int) { return 0; });
        program.start();
        ASSERT_EQ(program.outbox().mails().size(), 1u);
        const OutboxMail& kept = program.outbox().mails()[0];
        EXPECT_EQ(kept.addresses(), (std::vector<std::string>{"admin@example.com", "fonok@example.com"}));
        EXPECT_EQ(kept.body, "Kalvobat\r\nNapi riasztás\r\n");
        EXPECT_EQ(kept.kind, MailKind::Alarm);
        EXPECT_TRUE(keptAlarmKeys(state).empty());
        EXPECT_EQ(readLastAlarmCheck(state), (Date{2024, 3, 10})) << "the day stays";
    }
    const auto lines = kit.logTexts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Riasztás: a(z) 2024-03-10.3 megőrzött levele nem olvasható, nem küldhető el."),
              1);
}

}  // namespace
