// The cost alarms: yesterday's charges and the expected month total of cost centres and trunk
// groups against their limits, one report to the administrators and one mail per cost centre
// address, once a day, also when the program is started again on that day.
#include "batch/core/batchprogram.h"
#include "batch/core/batchstate.h"
#include "batch/core/costalarms.h"
#include "batch/tests/batchtestkit.h"
#include "dbstru/klvdbstru.h"
#include "testsupport/fixedclock.h"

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
    MailQueue queue;
    CostAlarms alarms{kit.shared, log};
    const DateTime now{{2024, 3, 10}, Time::fromHms(6, 0, 0)};

    CostAlarmTest()
    {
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
    ASSERT_TRUE(alarms.CheckCostAlarms(queue, options, now));
    ASSERT_EQ(queue.size(), 2u);
    const MailEntry& dept = queue.entries()[0];
    const MailEntry& admin = queue.entries()[1];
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
    EXPECT_EQ(dept.recipients, (std::vector<std::string>{"k1@example.com"}));
    EXPECT_TRUE(dept.subject.empty());
    EXPECT_EQ(dept.body,
              head + dailyCentres + alarmRow("Központ", "Beszerzés", 100, 500, 600) + "\r\n" + monthlyCentres
                  + alarmRow("Központ", "Beszerzés", 1000, 5000, expected));

    EXPECT_EQ(admin.recipients, (std::vector<std::string>{"admin@example.com"}));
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
    EXPECT_FALSE(alarms.CheckCostAlarms(queue, options, now));
    EXPECT_EQ(queue.size(), 2u);
}

TEST_F(CostAlarmTest, WithoutTheAdministratorReportOnlyTheCostCentresAreMailed)
{
    options.alarmToAdmin = false;
    alarms.CheckCostAlarms(queue, options, now);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.entries()[0].recipients, (std::vector<std::string>{"k1@example.com"}));
}

TEST_F(CostAlarmTest, ASiteWithoutItsMonthTableIsReportedAndTheOthersStillChecked)
{
    batchtest::SiteSetup second;
    second.sysId = 2;
    second.name = "Telephely";
    second.dir = "site2";
    kit.addSite(second);
    std::filesystem::create_directories(kit.shared + "site2");
    alarms.CheckCostAlarms(queue, options, now);
    ASSERT_EQ(queue.size(), 2u);
    const std::string& body = queue.entries()[1].body;
    EXPECT_NE(body.find("Súlyos hiba !!! A havi adattábla nem létezik:" + kit.shared + "site2/dat/TO240300.dbf\r\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find(alarmRow("Központ", "Beszerzés", 100, 500, 600)), std::string::npos);
}

TEST_F(CostAlarmTest, AProgramStartedAgainOnTheSameDayMailsNoAlarmAgain)
{
    klv::testing::FixedClock clock(now);
    batchtest::RecordingView view;
    // A run of the program whose mails the server takes.
    const auto run = [&] {
        BatchProgram program(kit.settings(), view, [](int) { return 0; });
        program.options() = options;
        program.options().alarms = true;
        program.start();
        program.RunCostAlarms();
        const size_t queued = program.mailQueue().size();
        while (!program.mailQueue().empty()) {
            const MailEntry sent = program.mailQueue().entries().front();
            program.mailQueue().remove(sent.id);
            program.mailSession().mailSent(sent);
        }
        return queued;
    };
    const std::string state = stateFilePath(kit.bin + "klvbatch");
    EXPECT_EQ(run(), 2u);
    EXPECT_TRUE(readKeptAlarms(state).empty()) << "both have gone";
    clock.advanceSeconds(3600);
    EXPECT_EQ(run(), 0u) << "a scheduler's next run of the day";
    EXPECT_EQ(readLastAlarmCheck(state), now.date);
    clock.advanceSeconds(86400);
    EXPECT_GT(run(), 0u) << "the next day checks again";
    EXPECT_EQ(kit.logTexts(), std::vector<std::string>{});
}

// The mails of a check are kept until they have gone: those of a day that did not go, the next
// day's check queues again before its own, and one that went is never queued again.
TEST_F(CostAlarmTest, AnAlarmNotGoneYetGoesAgainBeforeTheNextDaysOwn)
{
    const std::string state = kit.temp.path() + "klvbatch.state";
    CostAlarms kept{kit.shared, log, state};
    ASSERT_TRUE(kept.CheckCostAlarms(queue, options, now));
    ASSERT_EQ(queue.size(), 2u);
    const MailEntry admin = queue.entries()[1];
    EXPECT_EQ(admin.keptAs, "2024-03-10.2");
    ASSERT_EQ(readKeptAlarms(state).size(), 2u);
    EXPECT_EQ(readKeptAlarms(state)[1].body, admin.body);
    // The cost centre's mail went; the administrators' did not, and the program ended.
    const MailEntry dept = queue.entries()[0];
    queue.remove(dept.id);
    kept.mailLeft(dept, queue, true);
    EXPECT_EQ(readKeptAlarms(state).size(), 1u);

    MailQueue nextRun;
    CostAlarms again{kit.shared, log, state};
    ASSERT_TRUE(again.CheckCostAlarms(nextRun, options, {now.date.addDays(1), now.time}));
    ASSERT_GE(nextRun.size(), 2u);
    EXPECT_EQ(nextRun.entries()[0].body, admin.body) << "yesterday's first";
    EXPECT_EQ(nextRun.entries()[0].recipients, admin.recipients);
    EXPECT_EQ(nextRun.entries()[0].keptAs, "2024-03-10.2");
    for (size_t i = 1; i < nextRun.size(); ++i)
        EXPECT_TRUE(nextRun.entries()[i].keptAs.starts_with("2024-03-11.")) << nextRun.entries()[i].keptAs;
    EXPECT_EQ(readKeptAlarms(state).size(), nextRun.size()) << "each once";
}

TEST_F(CostAlarmTest, AStateFileThatCannotBeWrittenIsReportedAndTheCheckStillRuns)
{
    CostAlarms persisted{kit.shared, log, kit.temp.path() + "missing/klvbatch.state"};
    EXPECT_TRUE(persisted.CheckCostAlarms(queue, options, now));
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(log.errorCount(), 1);
    ASSERT_EQ(kit.logTexts().size(), 1u);
    EXPECT_TRUE(kit.logTexts()[0].starts_with("Riasztás: ")) << kit.logTexts()[0];
    EXPECT_FALSE(persisted.CheckCostAlarms(queue, options, now)) << "once in this run all the same";
}

}  // namespace
