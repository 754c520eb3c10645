// The cost alarms: yesterday's charges and the expected month total of cost centres and trunk
// groups against their limits, one report to the administrators and one mail per cost centre
// address, once a day, also when the program is started again on that day; every day owed since
// the last day checked (at most 31) checked as of its own day, its mails saying it was made up; a
// day counts as checked once its mails are in the outbox, and the alarm mails an earlier version
// kept in its state file go once.
#include "batch/core/batchprogram.h"
#include "batch/core/batchstate.h"
#include "batch/core/costalarms.h"
#include "batch/tests/batchtestkit.h"
#include "common/displaytext.h"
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

// The days owed run from the day after the last one checked to today, at most the last 31 (the
// daily figures of the longest month), across a month's and a year's end; a first run checks
// today alone, and so does a run whose clock was put back.
TEST(CostAlarmDays, TheDaysOwedRunFromTheDayAfterTheLastCheckedToTodayAtMost31)
{
    struct Case {
        const char* what;
        std::optional<Date> checked;
        Date today;
        size_t days;
        Date first, last;  // when days > 0
    };
    const Case cases[] = {
        {"no day checked", std::nullopt, {2024, 3, 10}, 1, {2024, 3, 10}, {2024, 3, 10}},
        {"today checked", Date{2024, 3, 10}, {2024, 3, 10}, 0, {}, {}},
        {"yesterday checked", Date{2024, 3, 9}, {2024, 3, 10}, 1, {2024, 3, 10}, {2024, 3, 10}},
        {"three days owed", Date{2024, 3, 7}, {2024, 3, 10}, 3, {2024, 3, 8}, {2024, 3, 10}},
        {"over a leap February's end", Date{2024, 2, 28}, {2024, 3, 2}, 3, {2024, 2, 29}, {2024, 3, 2}},
        {"over a year's end", Date{2023, 12, 30}, {2024, 1, 1}, 2, {2023, 12, 31}, {2024, 1, 1}},
        {"31 days owed, all made up", Date{2024, 2, 8}, {2024, 3, 10}, 31, {2024, 2, 9}, {2024, 3, 10}},
        {"more owed, the last 31", Date{2024, 1, 1}, {2024, 3, 10}, 31, {2024, 2, 9}, {2024, 3, 10}},
        {"the clock put back", Date{2024, 3, 12}, {2024, 3, 10}, 1, {2024, 3, 10}, {2024, 3, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Date> days = owedCheckDays(c.checked, c.today);
        ASSERT_EQ(days.size(), c.days);
        if (days.empty())
            continue;
        EXPECT_EQ(days.front(), c.first);
        EXPECT_EQ(days.back(), c.last);
        for (size_t i = 1; i < days.size(); ++i)
            EXPECT_EQ(days[i], days[i - 1].addDays(1));
    }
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
    // A run of the program whose mails the server takes; the bodies of the mails its check made.
    const auto run = [&] {
        BatchProgram program(kit.settings(), view, [](int) { return 0; });
        program.options() = options;
        program.options().alarms = true;
        program.start();
        program.RunCostAlarms();
        std::vector<std::string> made;
        for (const OutboxMail& m : program.outbox().mails())
            made.push_back(m.body);
        while (!program.outbox().empty()) {
            OutboxMail sent = program.outbox().mails().front();
            for (OutboxRecipient& r : sent.recipients)
                r.state = OutboxRecipient::State::Took;
            program.outbox().settle(sent);
        }
        return made;
    };
    const auto madeUp = [](const std::vector<std::string>& bodies, const std::string& day) {
        return std::count_if(bodies.begin(), bodies.end(), [&](const std::string& b) {
            return b.find("Pótolt ellenőrzés: a jelentés " + day + " napján volt esedékes.") != std::string::npos;
        });
    };
    // Kept in the data folder: every installation that serves it checks once a day between them.
    const std::string state = sharedStateFilePath(kit.shared);
    EXPECT_EQ(run().size(), 2u);
    clock.advanceSeconds(3600);
    EXPECT_EQ(run().size(), 0u) << "a scheduler's next run of the day";
    EXPECT_EQ(readLastAlarmCheck(state), now.date);
    clock.advanceSeconds(86400);
    const std::vector<std::string> nextDay = run();
    EXPECT_GT(nextDay.size(), 0u) << "the next day checks again";
    EXPECT_EQ(madeUp(nextDay, ""), 0) << "one check, of its own day";
    // No run on the 12th: the 13th's run checks it first, made up, then its own day.
    clock.advanceSeconds(2 * 86400);
    const std::vector<std::string> afterADayOff = run();
    const auto late = static_cast<size_t>(madeUp(afterADayOff, "2024.03.12"));
    EXPECT_GT(late, 0u);
    ASSERT_GT(afterADayOff.size(), late);
    for (size_t i = 0; i < afterADayOff.size(); ++i)
        EXPECT_EQ(madeUp({afterADayOff[i]}, "2024.03.12"), i < late ? 1 : 0) << "oldest first";
    EXPECT_EQ(readLastAlarmCheck(state), (Date{2024, 3, 13}));
    EXPECT_EQ(log.errorCount(), 0);
}

// A check made up later counts as of its own day: its yesterday's daily figures, its month so far
// up to that yesterday (none of the calls dated after it), and on a 1st the whole month before.
// Each of its mails says the day it was due and goes ahead of today's check, whose mails say
// nothing of it; the log says it too, and today is recorded as checked.
TEST_F(CostAlarmTest, ADayMissedIsCheckedAsOfItsOwnDayAndItsMailsSayItWasMadeUp)
{
    // K1: 2700 more on 31 March (5700 in March), 50 on 1 April.
    add("K1", {2024, 3, 31}, 2700, "0202");
    add("K1", {2024, 4, 1}, 50, "0202");
    struct Case {
        const char* what;
        Date checked;
        Date today;
        const char* due;      // the day made up, as the mails write it
        const char* figures;  // its yesterday
        double daily;         // K1's figures in it: the day's sum, the expected month total
        double monthly;
        size_t madeUpMails, mails;
    };
    const Case cases[] = {
        {"a day in the month", {2024, 3, 8}, {2024, 3, 10}, "2024.03.09", "2024.03.08", 0, 2400.0 / 8 * 31, 3, 5},
        {"the 1st of a month", {2024, 3, 31}, {2024, 4, 2}, "2024.04.01", "2024.03.31", 2700, 5700, 3, 6},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const std::string state = kit.temp.path() + "klvbatch" + std::to_string(n) + ".state";
        writeLastAlarmCheck(state, c.checked);
        Outbox out{kit.temp.sub("outbox" + std::to_string(n)), log};
        out.open({});
        CostAlarms persisted{kit.shared, log, state};
        const DateTime at{c.today, Time::fromHms(6, 0, 0)};
        ASSERT_TRUE(persisted.CheckCostAlarms(out, options, at));
        ASSERT_EQ(out.mails().size(), c.mails);

        const std::string head =
            "Kalvobat\r\nKalvora felügyeleti rendszer jelentés: " + klv::DateTimeToStr(at) + "\r\n\r\n";
        const std::string madeUp =
            "Pótolt ellenőrzés: a jelentés " + std::string(c.due) + " napján volt esedékes.\r\n\r\n";
        const std::string dash = std::string(101, '-') + "\r\n";
        EXPECT_EQ(out.mails()[0].addresses(), (std::vector<std::string>{"k1@example.com"}));
        EXPECT_EQ(out.mails()[0].body,
                  head + madeUp + "Napi határértékeket meg nem haladó/túllépő költséghelyek listája " + c.figures
                      + " napra.\r\n"
                        "Rendszer             Költséghely                    Alsó értékhatár  Felső értékhatár     "
                        "Napi összeg\r\n"
                      + dash + alarmRow("Központ", "Beszerzés", 100, 500, c.daily) + "\r\n"
                      + "Havi határértékeket meg nem haladó/túllépő költséghelyek listája 2024.március hónapra.\r\n"
                        "Rendszer             Költséghely                    Alsó értékhatár  Felső értékhatár  "
                        "Várható összeg\r\n"
                      + dash + alarmRow("Központ", "Beszerzés", 1000, 5000, c.monthly));
        for (size_t i = 0; i < out.mails().size(); ++i) {
            const std::string& body = out.mails()[i].body;
            EXPECT_TRUE(body.starts_with(i < c.madeUpMails ? head + madeUp : head)) << body;
            EXPECT_EQ(body.find("Pótolt"), i < c.madeUpMails ? head.size() : std::string::npos) << body;
        }
        EXPECT_EQ(readLastAlarmCheck(state), c.today);
        EXPECT_EQ(readAlarmCheckBegun(state), c.today);
        const auto lines = kit.logTexts();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Riasztás: " + madeUp.substr(0, madeUp.size() - 4)), 1)
            << ::testing::PrintToString(lines);
    }
    EXPECT_EQ(log.errorCount(), 0);
}

// A check owed for longer than a month makes up the last 31 days, oldest first, and says in the
// log which days it could not.
TEST_F(CostAlarmTest, AtMostTheLast31DaysAreMadeUpAndTheOthersAreSaid)
{
    const std::string state = kit.temp.path() + "klvbatch.state";
    writeLastAlarmCheck(state, {2024, 1, 1});
    CostAlarms persisted{kit.shared, log, state};
    ASSERT_TRUE(persisted.CheckCostAlarms(outbox, options, now));
    const auto lines = kit.logTexts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Riasztás: a(z) 2024.01.02 - 2024.02.08 napok ellenőrzése elmaradt; legfeljebb 31 napra "
                         "visszamenőleg pótolható."),
              1)
        << ::testing::PrintToString(lines);
    std::vector<std::string> madeUp;
    for (const std::string& l : lines)
        if (l.starts_with("Riasztás: Pótolt ellenőrzés: a jelentés "))
            madeUp.push_back(l.substr(std::string_view("Riasztás: Pótolt ellenőrzés: a jelentés ").size(), 10));
    ASSERT_EQ(madeUp.size(), 30u);
    EXPECT_EQ(madeUp.front(), "2024.02.09");
    EXPECT_EQ(madeUp.back(), "2024.03.09");
    EXPECT_EQ(readLastAlarmCheck(state), now.date);
    EXPECT_EQ(log.errorCount(), 0);
}

// A check cut short, of today alone or of a day made up and today: a day not yet written as
// checked is done again at the next start, its staged mails dropped; a day written has its
// staged mails published and is not checked again. Either way each day's alarms are in the
// outbox once, oldest day first.
TEST_F(CostAlarmTest, ACheckCutShortIsDoneAgainOrPublishedNeverBoth)
{
    struct Cut {
        const char* what;
        bool madeUp;      // 9 March owed besides today
        size_t recorded;  // the days written as checked before the cut
    };
    const Cut cuts[] = {
        {"today's check, before its day was written", false, 0},
        {"today's check, after its day was written", false, 1},
        {"the day made up, before its day was written", true, 0},
        {"today's check after the day made up", true, 1},
        {"after both days were written", true, 2},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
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
        const std::vector<Date> days =
            c.madeUp ? std::vector<Date>{{2024, 3, 9}, now.date} : std::vector<Date>{now.date};
        {
            // The run that ended, as CheckCostAlarms goes: each day's mails staged, its day
            // written, its mails published, up to the cut.
            Outbox staged{folder, runLog};
            staged.open({});
            CostAlarms cut{run.shared, runLog, state};
            if (c.madeUp)
                writeLastAlarmCheck(state, {2024, 3, 8});
            writeAlarmCheckBegun(state, now.date);
            for (size_t i = 0; i < days.size(); ++i) {
                const std::string group = "alarm-" + days[i].toIso();
                staged.stage(group, cut.alarmMails(options, now, days[i]));
                if (i >= c.recorded)
                    break;
                writeLastAlarmCheck(state, days[i]);
                if (i + 1 < days.size())
                    staged.publish(group);
            }
        }
        const bool owed = c.recorded < days.size();
        Outbox next{folder, runLog};
        CostAlarms again{run.shared, runLog, state};
        next.open([&](const std::string& group) { return again.committed(group).value_or(false); });
        EXPECT_EQ(next.mails().size(), 2 * c.recorded);
        EXPECT_EQ(again.checkOwed(now.date), owed) << "a check left half done is owed, new calls or not";
        EXPECT_EQ(again.CheckCostAlarms(next, options, now), owed);
        EXPECT_FALSE(again.checkOwed(now.date));
        ASSERT_EQ(next.mails().size(), 2 * days.size());
        for (size_t i = 0; i < next.mails().size(); ++i) {
            const OutboxMail& mail = next.mails()[i];
            EXPECT_EQ(mail.addresses()[0], i % 2 ? "admin@example.com" : "k1@example.com");
            const bool madeUp = c.madeUp && i < 2;
            EXPECT_EQ(mail.body.find("Pótolt ellenőrzés: a jelentés 2024.03.09 napján") != std::string::npos, madeUp);
            EXPECT_NE(mail.body.find(madeUp ? "listája 2024.03.08 napra." : "listája 2024.03.09 napra."),
                      std::string::npos)
                << mail.body;
        }
        EXPECT_EQ(readLastAlarmCheck(state), now.date);
        EXPECT_TRUE(std::filesystem::is_empty(folder + "staging")) << "nothing staged is left";
    }
}

// A run that could write no state (no begun mark, no day checked) leaves a check owed by what
// the last recorded check could not have seen: a call dated after its day, as far back as a check
// is made up, in any month table since; with no day checked at all, a call of yesterday or today.
// A check begun and cut short, of today or of a day made up, is owed whatever the calls. The next
// run looks at the calls once, at its start. The calls: 2 and 9 March.
TEST_F(CostAlarmTest, ACheckOwedIsFoundByTheCallsTheLastCheckCouldNotHaveSeen)
{
    struct Case {
        const char* what;
        Date today;
        std::optional<Date> checked;
        std::optional<Date> begun;
        bool owed;
    };
    const Case cases[] = {
        {"no day ever checked, calls of yesterday", {2024, 3, 10}, std::nullopt, std::nullopt, true},
        {"no day ever checked, only older calls", {2024, 3, 12}, std::nullopt, std::nullopt, false},
        {"yesterday checked", {2024, 3, 10}, Date{2024, 3, 9}, Date{2024, 3, 9}, false},
        {"an earlier day checked, calls of yesterday", {2024, 3, 10}, Date{2024, 3, 5}, std::nullopt, true},
        {"today checked", {2024, 3, 10}, Date{2024, 3, 10}, Date{2024, 3, 10}, false},
        {"yesterday checked, a call of today", {2024, 3, 9}, Date{2024, 3, 8}, std::nullopt, true},
        {"two days after a run that could not record", {2024, 3, 11}, Date{2024, 3, 8}, std::nullopt, true},
        {"the calls in last month's table", {2024, 4, 2}, Date{2024, 3, 5}, std::nullopt, true},
        {"the calls older than the days made up", {2024, 4, 15}, Date{2024, 3, 5}, std::nullopt, false},
        {"a made-up day's check cut short", {2024, 3, 12}, Date{2024, 3, 9}, Date{2024, 3, 11}, true},
        {"today's check cut short", {2024, 3, 12}, Date{2024, 3, 11}, Date{2024, 3, 12}, true},
        {"the last check begun ended", {2024, 3, 12}, Date{2024, 3, 11}, Date{2024, 3, 11}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string state = kit.temp.path() + "klvbatch" + std::to_string(++n) + ".state";
        if (c.checked)
            writeLastAlarmCheck(state, *c.checked);
        if (c.begun)
            writeAlarmCheckBegun(state, *c.begun);
        CostAlarms next{kit.shared, log, state};
        EXPECT_EQ(next.checkOwed(c.today), c.owed);
        if (!c.begun) {
            EXPECT_FALSE(next.checkOwed(c.today)) << "looked for once a run; its own imports start the check later";
        }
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
