// One running copy per installation and user: a second start of the program ends at once,
// silently, while the first runs, whatever temporary folder it is given; the program of another
// installation beside it starts as usual.
#include "main/core/settings/version.h"

#include "platform/app/singleinstance.h"
#include "platform/fs/filelock.h"
#include "platform/words/language.h"
#include "testsupport/programenvironment.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    // Two installations side by side, each with its program folder (its Kalvora.ini and data
    // folder stay in the test's folder).
    std::string bin = tmp.sub("one/bin");
    std::string otherBin = tmp.sub("two/bin");
    // A temporary folder of its own: nothing of the lock lies there.
    QProcessEnvironment env = klv::testing::programEnvironment(tmp);

    SingleInstanceTest()
    {
        fs::copy_file(KLV_BIN_DIR "/klvmain", bin + "klvmain");
        fs::copy_file(KLV_BIN_DIR "/klvmain", otherBin + "klvmain");
    }

    // tmpdir: the temporary folder the copy is given (a cron job, a desktop session with
    // pam_tmpdir and a service with a private /tmp each have their own).
    void start(QProcess& p, const std::string& folder, const std::string& tmpdir = "tmp")
    {
        QProcessEnvironment own = env;
        own.insert("TMPDIR", QString::fromStdString(tmp.sub(tmpdir)));
        p.setProcessEnvironment(own);
        p.setProgram(QString::fromStdString(folder + "klvmain"));
        p.start();
        ASSERT_TRUE(p.waitForStarted(30000)) << "klvmain did not start within 30 s";
    }

    static QString lockOf(const std::string& folder)
    {
        return klv::SingleInstance(QString::fromLatin1(klv::kAppTitle), QString::fromStdString(folder)).lockFilePath();
    }

    static bool held(const QString& lock) { return !klv::FileLock::acquire(lock.toStdString()); }

    // The copy holds its lock from its first moment (it then waits for the first site's name,
    // which nobody gives here).
    static void waitForLock(QProcess& p, const std::string& folder)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return held(lockOf(folder)) || p.state() != QProcess::Running; }, 30000))
            << "the copy in " << folder << " neither took its lock nor ended within 30 s";
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    }
};

TEST_F(SingleInstanceTest, SecondStartEndsSilentlyWhileTheFirstRuns)
{
    QProcess first;
    start(first, bin);
    waitForLock(first, bin);

    // With the first one's temporary folder and with another.
    for (const char* tmpdir : {"tmp", "tmp-other"}) {
        SCOPED_TRACE(tmpdir);
        QProcess second;
        start(second, bin, tmpdir);
        ASSERT_TRUE(second.waitForFinished(60000)) << "the second copy did not end within a minute";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
        const QByteArray errors = second.readAllStandardError();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
    }
    EXPECT_TRUE(QFileInfo(lockOf(bin)).absolutePath() == QFileInfo(QString::fromStdString(bin)).absolutePath())
        << "the lock lies in the program folder: " << lockOf(bin).toStdString();

    // In this process too, no second copy of that installation while the first runs.
    klv::SingleInstance here(QString::fromLatin1(klv::kAppTitle), QString::fromStdString(bin));
    EXPECT_FALSE(here.acquire());

    // A copy that died leaves its lock behind; the next start takes it over.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000)) << "the killed copy did not end within 30 s";
    EXPECT_TRUE(here.acquire());
    QProcess third;
    start(third, bin, "tmp-third");
    ASSERT_TRUE(third.waitForFinished(60000)) << "the third copy did not end within a minute";
    EXPECT_EQ(third.exitCode(), 0) << "this process holds it now";
}

TEST_F(SingleInstanceTest, AnotherInstallationsCopyRunsBesideIt)
{
    QProcess first;
    start(first, bin);
    waitForLock(first, bin);

    QProcess beside;
    start(beside, otherBin);
    waitForLock(beside, otherBin);
    EXPECT_NE(lockOf(bin), lockOf(otherBin));
    // Still running after the time a second copy takes to end.
    EXPECT_FALSE(beside.waitForFinished(3000)) << beside.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // The same folder reached through a link is the same installation.
    const std::string link = tmp.path() + "link";
    fs::create_directory_symlink(bin, link);
    EXPECT_EQ(lockOf(link + "/"), lockOf(bin));

    for (QProcess* p : {&first, &beside}) {
        p->kill();
        EXPECT_TRUE(p->waitForFinished(30000)) << "a killed copy did not end within 30 s";
    }
}

// A lock file that cannot be made (a folder stands in its place) is said in the program's
// language, the system's reason after it; no copy runs then.
TEST_F(SingleInstanceTest, ALockThatCannotBeMadeIsSaidInTheProgramsLanguage)
{
    const QString lock = lockOf(bin);
    fs::create_directory(lock.toStdString());
    for (const auto& [language, lead] :
         {std::pair{klv::kHungarian, "A zárolófájl nem nyitható meg: "}, std::pair{klv::kEnglish, "Cannot open "}}) {
        klv::setCurrentLanguage(language);
        klv::SingleInstance instance(QString::fromLatin1(klv::kAppTitle), QString::fromStdString(bin));
        EXPECT_FALSE(instance.acquire());
        EXPECT_EQ(instance.error(), lead + lock.toStdString() + ": " + std::strerror(EISDIR));
    }
    klv::setCurrentLanguage(klv::kHungarian);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
