// The server as a program of its own over an options file (klvnet.ini, Kalvora.ini) that is there
// but cannot be read as the programs' own: a second name of another file (a copy made with hard
// links), a link, a pipe. It says so, naming the file, and does not start, rather than listen on
// every address of the machine with its defaults and write them over the file when it ends.
#include "platform/fs/fswords.h"
#include "testsupport/files.h"
#include "testsupport/programenvironment.h"
#include "testsupport/tempfolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(OptionsFile, OneThatCannotBeReadAsTheServersOwnKeepsTheServerFromStarting)
{
    klv::testing::TempFolder temp;
    const std::string bin = temp.sub("bin");
    fs::copy_file(std::string(KLV_BIN_DIR) + "/klvnet", bin + "klvnet");
    const std::string settings = "[Config]\nServIP=127.0.0.1\nPort=0\nDataPath=" + temp.sub("data") + "\n";
    struct Case {
        const char* file;
        const char* what;
        std::function<void(const std::string& path)> lay;
        std::string said;
    } cases[] = {
        {"klvnet.ini", "a second name",
         [&](const std::string& path) { fs::create_hard_link(path, temp.path() + "copy"); },
         klv::fsText("@cHardLink", {"2"})},
        {"klvnet.ini", "a link",
         [&](const std::string& path) {
             fs::rename(path, temp.path() + "copy");
             fs::create_symlink(temp.path() + "copy", path);
         },
         klv::fsText("@cIsLink")},
        {"Kalvora.ini", "a pipe",
         [&](const std::string& path) {
             fs::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
         },
         klv::fsText("@cIsFifo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " laid as " + c.what);
        for (const char* name : {"klvnet.ini", "Kalvora.ini", "klvnet.ini.aside", "Kalvora.ini.aside"})
            fs::remove(bin + name);
        fs::remove(temp.path() + "copy");
        klv::testing::writeFile(bin + "klvnet.ini", settings);
        klv::testing::writeFile(bin + "Kalvora.ini", "[MAIN]\nCurrency=Ft\n");
        c.lay(bin + c.file);

        QProcess server;
        server.setProcessEnvironment(klv::testing::programEnvironment(temp));
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QString::fromStdString(bin + "klvnet"), {});
        ASSERT_TRUE(server.waitForStarted());
        if (!server.waitForFinished(60000)) {
            server.kill();
            server.waitForFinished();
            ADD_FAILURE() << "the server started: " << server.readAll().toStdString();
            continue;
        }
        const std::string said = server.readAll().toStdString();
        EXPECT_EQ(server.exitCode(), 1) << said;
        EXPECT_NE(said.find(bin + c.file), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(bin + c.file + ".aside")) << "nothing was written";
        if (std::string(c.file) == "klvnet.ini") {
            EXPECT_EQ(klv::testing::readFile(temp.path() + "copy"), settings);
        }
    }
}

}  // namespace
