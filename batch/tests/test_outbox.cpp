// The outbox on disk as a program that ended at any moment leaves it: a mail whose leaving was cut
// short, one whose recipients were all done, one that cannot be read, one staged whole that waits
// for nothing but was not published yet; and a job's staged mail,
// published at the next start when the job's run was recorded and dropped (its files given back)
// when it was not.
#include "batch/core/jobrunner.h"
#include "batch/core/outbox.h"
#include "batch/tests/batchtestkit.h"
#include "testsupport/fixedclock.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace klv::batch;
namespace fs = std::filesystem;

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(Outbox, ANewStartClearsWhatAnEndedRunLeftHalfWayAndKeepsWhatItCannotRead)
{
    batchtest::BatchKit kit;
    BatchLog log{kit.bin};
    const std::string folder = kit.temp.sub("outbox");
    Outbox outbox{folder, log};
    outbox.open({});
    const std::string list = kit.temp.sub("lst") + "KlvLst_1.xls";
    batchtest::writeFile(list, "lista");
    OutboxMail job(MailKind::Job, {"a@example.com"}, "Kalvora report: A", "törzs");
    job.attachments.push_back(OutboxFile{{}, list});
    const std::string cut = outbox.add(std::move(job));
    const std::string done = outbox.add(OutboxMail(MailKind::Log, {"b@example.com"}, "napló", "törzs"));
    const std::string unreadable = outbox.add(OutboxMail(MailKind::Alarm, {"c@example.com"}, "", "törzs"));
    const std::string waiting = outbox.add(OutboxMail(MailKind::Alarm, {"d@example.com"}, "", "sorban"));
    std::vector<OutboxMail> own;
    own.push_back(OutboxMail(MailKind::Log, {"f@example.com"}, "napló", "félúton"));
    const std::string staged = outbox.stage("mail-9", std::move(own)).front();
    EXPECT_EQ((fs::status(folder).permissions() & fs::perms::all), fs::perms::owner_all);

    // Leaving cut short after the state file went; a state written with nobody owed any more; a
    // state file that is no mail.
    fs::remove(folder + cut + "/mail.ini");
    const std::string doneState = batchtest::readFile(folder + done + "/mail.ini");
    batchtest::writeFile(folder + done + "/mail.ini", replaced(doneState, "State=owed", "State=took"));
    const std::string bad = batchtest::readFile(folder + unreadable + "/mail.ini");
    batchtest::writeFile(folder + unreadable + "/mail.ini", replaced(bad, "Kind=alarm", "Kind=valami"));

    Outbox again{folder, log};
    again.open({});
    ASSERT_EQ(again.mails().size(), 2u);
    EXPECT_EQ(again.mails()[0].id, waiting);
    EXPECT_EQ(again.mails()[0].body, "sorban");
    EXPECT_EQ(again.mails()[1].id, staged);
    EXPECT_EQ(again.mails()[1].body, "félúton");
    EXPECT_FALSE(fs::exists(folder + cut));
    EXPECT_FALSE(fs::exists(folder + done));
    EXPECT_TRUE(fs::exists(folder + unreadable + "/mail.ini")) << "left for a person to look at";
    EXPECT_EQ(log.errorCount(), 1);
    const auto lines = kit.logTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "-  A kimenő postafiók levele nem olvasható: " + folder + unreadable
                            + "/ (mail.ini: unknown kind of mail)"),
              lines.end())
        << ::testing::PrintToString(lines);
    // A new mail never meets an old number.
    EXPECT_GT(again.add(OutboxMail(MailKind::Log, {"e@example.com"}, "napló", "új")), unreadable);
}

// A mail nobody took whose list cannot go back (a newer list of that name lies there) keeps it
// aside under the mail's number. The outbox then empties and numbering starts again at the next
// start: a later mail never takes that number, so its own list kept aside the same way does not
// meet the first one, and neither is lost.
// A mail that a clock a year ahead put in the outbox, and tried: once the clock is right, its
// days count from now (not from a year on) and its next attempt is now, said once.
TEST(Outbox, AMailStampedByAClockAheadIsDueNowAndCountsItsDaysFromNow)
{
    batchtest::BatchKit kit;
    BatchLog log{kit.bin};
    const std::string folder = kit.temp.sub("outbox");
    const klv::DateTime ahead{{2027, 3, 5}, klv::Time::fromHms(10, 0, 0)};
    const klv::DateTime now{{2026, 3, 5}, klv::Time::fromHms(10, 0, 0)};
    klv::testing::FixedClock clock(ahead);
    Outbox outbox{folder, log};
    outbox.open({});
    outbox.add(OutboxMail(MailKind::Alarm, {"a@example.com"}, "", "riasztás"));
    OutboxMail tried = outbox.mails()[0];
    tried.recipients[0].attempts = 1;
    tried.recipients[0].notBefore = ahead.addSeconds(60);
    outbox.settle(tried);
    outbox.add(OutboxMail(MailKind::Alarm, {"b@example.com"}, "", "mai"));

    clock.set(now);
    EXPECT_TRUE(outbox.anyDue(now));
    EXPECT_EQ(outbox.takeFutureAsNow(now),
              (std::vector<std::string>{"-  A levél (címzett: a@example.com) a kimenő postafiókba 2027.03.05 10:00:00 "
                                        "időponttal került, az óra szerint később; most esedékes, napjai mostantól "
                                        "számítanak.",
                                        "-  A levél (címzett: b@example.com) a kimenő postafiókba 2027.03.05 10:00:00 "
                                        "időponttal került, az óra szerint később; most esedékes, napjai mostantól "
                                        "számítanak."}));
    EXPECT_TRUE(outbox.takeFutureAsNow(now).empty()) << "said once";

    Outbox again{folder, log};
    again.open({});
    ASSERT_EQ(again.mails().size(), 2u);
    for (const OutboxMail& m : again.mails()) {
        EXPECT_EQ(m.queued, now);
        EXPECT_TRUE(m.dueAt(now));
        EXPECT_FALSE(m.expiredAt(now.addSeconds(int64_t{kMailLifetimeDays} * 86400 - 1)));
        EXPECT_TRUE(m.expiredAt(now.addSeconds(int64_t{kMailLifetimeDays} * 86400))) << "five days from now";
    }
    EXPECT_EQ(again.mails()[0].recipients[0].attempts, 1);
    EXPECT_FALSE(again.mails()[0].recipients[0].notBefore.isValid());
}

TEST(Outbox, NumbersStartedAgainNeverTakeTheNameOfAListKeptAside)
{
    batchtest::BatchKit kit;
    BatchLog log{kit.bin};
    const std::string folder = kit.temp.sub("outbox");
    const std::string list = kit.temp.sub("lst") + "KlvLst_20240402_ID1.xls";
    std::vector<std::string> kept;
    for (const char* run : {"első", "második"}) {
        SCOPED_TRACE(run);
        Outbox outbox{folder, log};
        outbox.open({});
        batchtest::writeFile(list, std::string("lista ") + run);
        OutboxMail mail(MailKind::Job, {"rossz@example.com"}, "Kalvora report: A", "törzs");
        mail.jobId = 1;
        mail.attachments.push_back(OutboxFile{{}, list});
        const std::string id = outbox.add(std::move(mail));
        batchtest::writeFile(list, "újabb lista");
        OutboxMail refused = *outbox.find(id);
        refused.recipients[0].state = OutboxRecipient::State::Refused;
        const std::vector<std::string> aside = outbox.settle(refused);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0], folder + "kept/" + id + "-KlvLst_20240402_ID1.xls");
        EXPECT_TRUE(outbox.empty());
        kept.push_back(aside[0]);
    }
    EXPECT_NE(kept[0], kept[1]);
    EXPECT_EQ(batchtest::readFile(kept[0]), "lista első");
    EXPECT_EQ(batchtest::readFile(kept[1]), "lista második");
    EXPECT_EQ(log.errorCount(), 0);
}

// A job's mail staged, then the program ended before it published it: at the next start the
// mail goes when the job was marked done for that period (or has moved on past it), and is dropped
// with its attachment given back when it was not, for the job runs again and mails again.
TEST(Outbox, AJobsStagedMailIsPublishedWhenItsRunWasRecordedAndDroppedWhenNot)
{
    struct Case {
        const char* what;
        int status;
        const char* dts;  // the job's period start in BATMAIN.DB at the next start
        bool published;
    };
    const Case cases[] = {
        {"not marked done", 0, "2024-03-01 00:00:00", false},
        {"marked done", 1, "2024-03-01 00:00:00", true},
        {"moved on to its next period", 0, "2024-04-01 00:00:00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        batchtest::JobKit kit;
        batchtest::JobSetup setup;
        kit.addJob(setup);
        BatchLog log{kit.bin};
        batchtest::RecordingView view;
        const std::string folder = kit.temp.sub("outbox");
        BatchJob job;
        job.id = setup.id;
        job.dts = setup.dts;
        const std::string list = kit.site + "LST/KlvLst_20240402_ID1.xls";
        fs::create_directories(kit.site + "LST");
        batchtest::writeFile(list, "lista");
        {
            Outbox outbox{folder, log};
            outbox.open({});
            JobRunner runner(kit.shared, log, view, outbox, {});
            OutboxMail mail(MailKind::Job, {"lista@example.com"}, "Kalvora report: Havi lista", "törzs");
            mail.jobId = job.id;
            mail.attachments.push_back(OutboxFile{{}, list});
            std::vector<OutboxMail> mails;
            mails.push_back(std::move(mail));
            outbox.stage(JobRunner::mailGroup(job), std::move(mails));
            EXPECT_TRUE(outbox.empty()) << "staged mails are not sent";
            EXPECT_FALSE(fs::exists(list));
        }
        kit.exec(kit.shared, R"(UPDATE "BATMAIN.DB" SET STATUS = :s, DTS = :dts WHERE ID = 1)",
                 {{"s", c.status}, {"dts", *klv::DateTime::fromIso(c.dts)}});

        Outbox next{folder, log};
        JobRunner runner(kit.shared, log, view, next, {});
        next.open([&](const std::string& group) { return runner.committed(group).value_or(false); });
        EXPECT_EQ(next.mails().size(), c.published ? 1u : 0u);
        EXPECT_EQ(fs::exists(list), !c.published) << "a dropped mail gives its list back";
        EXPECT_FALSE(fs::exists(folder + "staging/" + JobRunner::mailGroup(job)));
        if (c.published) {
            EXPECT_TRUE(fs::exists(next.filePath(next.mails()[0], next.mails()[0].attachments[0])));
        }
    }
}

}  // namespace
