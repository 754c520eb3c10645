// The environment a real program of the installation runs in under a test: the offscreen
// platform, and temporary, settings and runtime folders of its own in the test's folder, as cron
// or a person starts it, so that nothing it leaves reaches another test or the machine.
#pragma once

#include "testsupport/tempfolder.h"

#include <QProcessEnvironment>

#include <filesystem>
#include <string>

namespace klv::testing {

inline QProcessEnvironment programEnvironment(const TempFolder& temp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", QString::fromStdString(temp.sub("tmp")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(temp.sub("config")));
    const std::string runtime = temp.sub("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    return env;
}

// The library that sets a program's clock (libfaketime, Debian package libfaketime).
inline constexpr const char* kFakeClockLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The environment of a program whose clock starts at start ("YYYY-MM-DD HH:MM:SS", local time)
// and runs on from there at the real pace; its timers keep the real monotonic clock.
inline QProcessEnvironment withClockFrom(QProcessEnvironment env, const std::string& start)
{
    env.insert("LD_PRELOAD", kFakeClockLibrary);
    env.insert("FAKETIME", QString::fromStdString("@" + start));
    env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    return env;
}

}  // namespace klv::testing
