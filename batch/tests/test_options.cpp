// The options file: defaults of a first start, a round trip of every key, its owner-only mode
// (it holds the SMTP password), odd stored values, and the password's scrambled form.
#include "batch/core/batchoptions.h"
#include "batch/core/passscramble.h"
#include "batch/tests/batchtestkit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using batchtest::readFile;
using batchtest::writeFile;
using klv::batch::BatchOptions;

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class OptionsTest : public ::testing::Test {
protected:
    klv::testing::TempFolder temp;
    std::string path = klv::batch::optionsFilePath(temp.path() + "klvbatch");
};

TEST_F(OptionsTest, FileIsTheProgramPathWithIni)
{
    EXPECT_EQ(klv::batch::optionsFilePath("/opt/kalvora/bin/klvbatch"), "/opt/kalvora/bin/klvbatch.ini");
}

TEST_F(OptionsTest, AFirstStartReadsTheDefaults)
{
    const BatchOptions o = klv::batch::readBatchOptions(path);
    EXPECT_EQ(o, BatchOptions{});
    EXPECT_EQ(o.repetition, klv::batch::ImportMode::Off);
    EXPECT_EQ(o.time, "00:00:00");
    EXPECT_EQ(o.smtpPort, "25");
    EXPECT_EQ(o.smtpId, "Kalvobat");
    EXPECT_EQ(o.smtpAuth, klv::batch::SmtpAuth::None);
    EXPECT_FALSE(o.alarmToAdmin);  // no administrator address
    EXPECT_EQ(o.copyFile, "havi.dbf");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(OptionsTest, EveryKeyRoundTripsAndTheFileIsTheOwnersOnly)
{
    BatchOptions o;
    o.repetition = klv::batch::ImportMode::Interval;
    o.time = "00:05:00";
    o.logMail = true;
    o.logSubject = "Napló";
    o.adminAddresses = {"admin@example.com", "ops@example.com"};
    o.alarms = true;
    o.alarmToAdmin = true;
    o.alarmFromDept = false;
    o.alarmFromTrunk = false;
    o.alarmToDept = true;
    o.alarmSubject = "Riasztás";
    o.smtpHost = "smtp.example.org";
    o.smtpPort = "587";
    o.smtpFrom = "kalvobat@example.com";
    o.smtpReturn = "noreply@example.com";
    o.smtpId = "Telefonközpont";
    o.smtpAuth = klv::batch::SmtpAuth::Login;
    o.smtpUser = "kalvo";
    o.smtpPassword = "Jelszó; =[x]";
    o.copyActive = true;
    o.copyFile = "/srv/export/havi.dbf";
    klv::batch::writeBatchOptions(path, o);

    EXPECT_EQ(klv::batch::readBatchOptions(path), o);
    EXPECT_EQ(modeOf(path), 0600u);
    const std::string text = readFile(path);
    EXPECT_NE(text.find("Addr=admin@example.com;ops@example.com;"), std::string::npos);
    EXPECT_NE(text.find("[COPY]"), std::string::npos);
    // The password is in the file only scrambled.
    EXPECT_EQ(text.find("Jelszó"), std::string::npos);
    EXPECT_NE(text.find("Pass=" + klv::batch::ScramblePassword(o.smtpPassword)), std::string::npos);
}

// The file is for those who may write the program folder: its owner, or the group that shares the
// installation. One of an earlier version gets that mode before it is read: open to readers it is
// narrowed, kept to its owner in a group's folder it is opened to the group; one of another user
// of the group that readers may read is made anew by this one.
TEST_F(OptionsTest, AnOlderFileGetsTheModeOfAFileKeptToTheFoldersWriters)
{
    ::chmod(temp.path().c_str(), 0755);
    const std::string group = temp.sub("group");
    ::chmod(group.c_str(), 02775);
    struct Case {
        std::string path;
        unsigned before, after;
        bool anothers;
    } cases[] = {
        {path, 0644, 0600, false},
        {path, 0600, 0600, false},
        {klv::batch::optionsFilePath(group + "klvbatch"), 0600, 0660, false},
        {klv::batch::optionsFilePath(group + "klvbatch"), 0664, 0660, false},
        {klv::batch::optionsFilePath(group + "klvbatch"), 0664, 0660, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.before) + (c.anothers ? " of another user" : ""));
        if (c.anothers && ::geteuid() != 0)
            continue;
        writeFile(c.path, "[SMTP]\nPass=" + klv::batch::ScramblePassword("titok") + "\n");
        ::chmod(c.path.c_str(), c.before);
        if (c.anothers) {
            ASSERT_EQ(::chown(c.path.c_str(), 65534, 65534), 0);
        }
        EXPECT_EQ(klv::batch::readBatchOptions(c.path).smtpPassword, "titok");
        EXPECT_EQ(modeOf(c.path), c.after);
        klv::batch::writeBatchOptions(c.path, klv::batch::readBatchOptions(c.path));
        EXPECT_EQ(modeOf(c.path), c.after) << "and so it is written";
    }
}

TEST_F(OptionsTest, OddStoredValuesReadAsTheirDefaults)
{
    writeFile(path,
              "[PROCESSING]\nRepetition=7\nTime=25:61\n[ADMIN]\nAddr=a@x;;b@y\n"
              "[SMTP]\nAuthType=9\nID="
                  + std::string(50, 'x') + "\nPass=12345\n");
    const BatchOptions o = klv::batch::readBatchOptions(path);
    EXPECT_EQ(o.repetition, klv::batch::ImportMode::Off);
    EXPECT_EQ(o.time, "00:00:00");
    EXPECT_EQ(o.adminAddresses, (std::vector<std::string>{"a@x", "b@y"}));
    EXPECT_TRUE(o.alarmToAdmin);  // addresses exist
    EXPECT_EQ(o.smtpAuth, klv::batch::SmtpAuth::None);
    EXPECT_EQ(o.smtpId, std::string(40, 'x'));
    EXPECT_EQ(o.smtpPassword, "");
}

TEST(PasswordScramble, RoundTripsAndIsDigitsInGroupsOfFive)
{
    const std::string passwords[] = {"", "a", "abcd", "hosszú jelszó ÁÉŐ", std::string(35, 'z'), "\x01\x7f"};
    for (const std::string& pw : passwords) {
        const std::string s = klv::batch::ScramblePassword(pw);
        EXPECT_GE(s.size(), 25u) << pw;
        EXPECT_EQ(s.size() % 5, 0u) << pw;
        EXPECT_EQ(s.find_first_not_of("0123456789"), std::string::npos) << s;
        EXPECT_EQ(klv::batch::UnscramblePassword(s), pw);
    }
    EXPECT_NE(klv::batch::ScramblePassword("aaaa"), klv::batch::ScramblePassword("aaab"));
    // Anything else reads as no password.
    for (const char* bad :
         {"", "1234", "123456789012345678901234x", "99999999999999999999999999", "6553565535655356553565535"})
        EXPECT_EQ(klv::batch::UnscramblePassword(bad), "") << bad;
}

}  // namespace
