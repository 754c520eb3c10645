// The real programs copied into the program folder of an installation of their own: its
// Kalvora.ini names a data folder beside it, and each program runs to its end under the offscreen
// platform with private temporary, settings and runtime folders, as cron or a person starts it.
#pragma once

#include "platform/ini/inifile.h"
#include "testsupport/programenvironment.h"
#include "testsupport/tempfolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace maintest {

class CopiedPrograms {
public:
    klv::testing::TempFolder temp;
    std::string bin = temp.sub("bin");
    std::string data = temp.sub("data");
    QProcessEnvironment env = klv::testing::programEnvironment(temp);
    std::string output;  // the standard error of the last run
    // Runs in each program's process before it starts (a limit of its own), when set.
    std::function<void()> childSetup;

    // klvmain and klvbatch, and the other files given as (path, name in bin/).
    explicit CopiedPrograms(const std::vector<std::pair<std::string, std::string>>& others = {})
    {
        namespace fs = std::filesystem;
        klv::IniFile(bin + "Kalvora.ini").writeString("MAIN", "Path2DB", data);
        for (const char* program : {"klvmain", "klvbatch"})
            fs::copy_file(std::string(KLV_BIN_DIR) + "/" + program, bin + program);
        for (const auto& [path, name] : others)
            fs::copy_file(path, bin + name);
    }

    // Runs a program of bin/ to its end; its exit code, or -1 when it crashed or hung.
    int run(const std::string& program, const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(temp.path()));
        if (childSetup)
            p.setChildProcessModifier(childSetup);
        p.start(QString::fromStdString(bin + program), arguments);
        const bool ended = p.waitForFinished(180'000);
        output = p.readAllStandardError().toStdString();
        if (!ended) {
            p.kill();
            p.waitForFinished(-1);
            ADD_FAILURE() << program << " did not end within three minutes";
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

}  // namespace maintest
