// The run command's sample set-up as a newcomer meets it, with the real programs under the
// offscreen platform: "klvmain --install-sample" lays the sample into an empty data folder,
// "klvbatch /closeafter" imports and prices its calls into the site's monthly tables; a second
// set-up leaves the installed folder exactly as it was, and a failed one leaves nothing behind.
#include "main/core/sample/samplecalendar.h"
#include "main/core/sample/sampleinstallation.h"
#include "main/tests/copiedprograms.h"
#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

const std::string kSample = KLV_SOURCE_DIR "/sample";

class SampleSetup : public ::testing::Test, public maintest::CopiedPrograms {
protected:
    int installSample(const std::string& sample = kSample)
    {
        return run("klvmain", {"--install-sample", QString::fromStdString(sample)});
    }

    // Every file under the data folder with its bytes.
    std::map<std::string, std::string> dataFiles() const
    {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(data))
            if (e.is_regular_file())
                files[e.path().string()] = klv::readFileBytes(e.path().string()).bytes;
        return files;
    }
};

TEST_F(SampleSetup, LaysDownTheSampleWhoseCallsTheBatchProgramPricesAndLeavesItAloneThen)
{
    ASSERT_EQ(installSample(), 0) << output;
    EXPECT_NE(output.find("Minta telephely"), std::string::npos) << output;
    // Where the web user's password is written is said as such, not as the password.
    EXPECT_NE(output.find("a jelszava a(z) " + kSample + "/README.md állományban olvasható"), std::string::npos)
        << output;
    const std::string collected = data + "collection/minta/tele.dat";
    ASSERT_TRUE(fs::exists(collected));
    EXPECT_EQ(klv::IniFile(bin + "klvbatch.ini").readInteger("PROCESSING", "Repetition"), 1);

    ASSERT_EQ(run("klvbatch", {"/closeafter"}), 0) << output;
    EXPECT_FALSE(fs::exists(collected)) << "the raw file was not taken over";

    // The calls of the raw file, priced, in the site's monthly tables: the outgoing ones cost.
    klv::Database dat(data + "minta/DAT/");
    int64_t calls = 0, priced = 0;
    for (const std::string& table : dat.listTables("T*")) {
        klv::Statement st =
            dat.prepare("SELECT COUNT(*), COUNT(CASE WHEN N_VAL > 0 THEN 1 END) FROM " + klv::quoteIdent(table));
        ASSERT_TRUE(st.next());
        calls += st.field(0).integer();
        priced += st.field(1).integer();
    }
    EXPECT_EQ(calls, 320);
    EXPECT_GT(priced, 200);

    // Set up again: the folder holds tables, so not a byte of it changes.
    const std::map<std::string, std::string> before = dataFiles();
    EXPECT_EQ(installSample(), 2) << output;
    EXPECT_TRUE(before == dataFiles());
}

TEST_F(SampleSetup, AFailedSetUpLeavesNoTablesBehindSoThatTheNextOneCanRun)
{
    const std::string broken = temp.sub("broken");
    fs::copy(kSample, broken, fs::copy_options::recursive);
    // The last file the set-up reads: every table is laid down by then.
    fs::remove(broken + klv::kSampleSecondBill);

    EXPECT_EQ(installSample(broken), 1);
    EXPECT_NE(output.find(klv::kSampleSecondBill), std::string::npos) << output;
    EXPECT_FALSE(klv::holdsTables(data));
    EXPECT_FALSE(fs::exists(data + "minta"));
    EXPECT_FALSE(fs::exists(data + "collection"));

    EXPECT_EQ(installSample(), 0) << output;
}

// The sample command without its folder, a misspelt command and a Qt option without its value:
// the usage in the program's language and exit code 2, and the installation untouched (no data
// folder laid down, Kalvora.ini as it was). The options Qt takes still start the program.
TEST_F(SampleSetup, AWrongCommandLinePrintsTheUsageAndTouchesNothing)
{
    const std::string ini = klv::readFileBytes(bin + "Kalvora.ini").bytes;
    for (const QStringList& arguments : {QStringList{"--install-sample"}, QStringList{"--install-sample", " "},
                                         QStringList{"--instal-sample", QString::fromStdString(kSample)},
                                         QStringList{"-platform"}, QStringList{"-platform", "offscreen", "extra"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(run("klvmain", arguments), 2) << output;
        EXPECT_NE(output.find("Használat:"), std::string::npos) << output;
        EXPECT_NE(output.find("klvmain --install-sample <mintamappa>"), std::string::npos) << output;
        EXPECT_TRUE(fs::is_empty(data)) << "the data folder was touched";
        EXPECT_EQ(klv::readFileBytes(bin + "Kalvora.ini").bytes, ini);
    }
    klv::IniFile(bin + "Kalvora.ini").writeInteger("MAIN", "Language", 1);
    EXPECT_EQ(run("klvmain", {"--instal-sample"}), 2);
    EXPECT_EQ(output.substr(0, output.find('\n')), "Unknown option: --instal-sample");

    // "-platform offscreen" is Qt's: the program starts on it (where the environment names a
    // platform that does not exist) and runs until it is ended.
    QProcess program;
    QProcessEnvironment own = env;
    own.insert("QT_QPA_PLATFORM", "no-such-platform");
    program.setProcessEnvironment(own);
    program.start(QString::fromStdString(bin + "klvmain"), {"-platform", "offscreen"});
    ASSERT_TRUE(program.waitForStarted(30000));
    EXPECT_FALSE(program.waitForFinished(5000)) << program.readAllStandardError().toStdString();
    program.kill();
    EXPECT_TRUE(program.waitForFinished(30000)) << "the killed program did not end within 30 s";
}

TEST(SampleCalls, MoveByWholeMonthsIntoTheMonthBeforeTheSetUp)
{
    // A set-up on 2 March 2027 moves November's calls into February; lines that are no call
    // record stay as they are.
    const std::string raw = "C100  261130 081734 000022 0696430033       1  \r\n"
                            "header 261231\r\n"
                            "C101  261101 090000 000100 2123456          2  \r\n";
    EXPECT_EQ(klv::latestCallDate(raw), (klv::Date{2026, 11, 30}));
    int calls = 0;
    const klv::SampleCalendar calendar(klv::latestCallDate(raw), klv::Date{2027, 3, 2});
    EXPECT_EQ(klv::redatedCalls(raw, calendar, &calls),
              "C100  270228 081734 000022 0696430033       1  \r\n"
              "header 261231\r\n"
              "C101  270201 090000 000100 2123456          2  \r\n");
    EXPECT_EQ(calls, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
