// One running copy: a second start of the program ends at once, silently, while the first runs.
#include "main/core/settings/version.h"

#include "platform/app/singleinstance.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string bin = tmp.sub("bin");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    SingleInstanceTest()
    {
        // A program folder of its own (its Kalvora.ini and data folder stay in the test's
        // folder) and a temporary folder of its own for the lock and the local server.
        fs::copy_file(KLV_BIN_DIR "/klvmain", bin + "klvmain");
        env.insert("TMPDIR", QString::fromStdString(tmp.sub("tmp")));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(tmp.sub("config")));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const std::string runtime = tmp.sub("runtime");
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        qputenv("TMPDIR", env.value("TMPDIR").toLocal8Bit());
    }

    ~SingleInstanceTest() override { qunsetenv("TMPDIR"); }

    void start(QProcess& p)
    {
        p.setProcessEnvironment(env);
        p.setProgram(QString::fromStdString(bin + "klvmain"));
        p.start();
        ASSERT_TRUE(p.waitForStarted(30000)) << "klvmain did not start within 30 s";
    }
};

TEST_F(SingleInstanceTest, SecondStartEndsSilentlyWhileTheFirstRuns)
{
    QProcess first;
    start(first);
    const QString lock = klv::SingleInstance(QString::fromLatin1(klv::kAppTitle)).lockFilePath();
    // The first copy holds the lock from its first moment (it then waits for the first site's
    // name, which nobody gives here).
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lock) || first.state() != QProcess::Running; }, 30000))
        << "the first copy neither took the lock nor ended within 30 s";
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second copy did not end within a minute";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    const QByteArray errors = second.readAllStandardError();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // In this process too, no second copy while the first runs.
    klv::SingleInstance here(QString::fromLatin1(klv::kAppTitle));
    EXPECT_FALSE(here.acquire());

    // A copy that died leaves its lock behind; the next start takes it over.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000)) << "the killed copy did not end within 30 s";
    EXPECT_TRUE(here.acquire());
    QProcess third;
    start(third);
    ASSERT_TRUE(third.waitForFinished(60000)) << "the third copy did not end within a minute";
    EXPECT_EQ(third.exitCode(), 0) << "this process holds it now";
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
