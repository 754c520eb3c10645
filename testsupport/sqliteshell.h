#pragma once
// The system's sqlite3 shell (/usr/bin/sqlite3) run on a store file as an outside tool runs it,
// for tests of what the store file itself refuses to any writer.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace klv::testing {

struct ShellRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs the statements on the store file; the shell stops at the first error (-bail). The
// statements go through the environment, never through a shell's parsing.
inline ShellRun runSqliteShell(const std::string& storeFile, const std::string& sql)
{
    setenv("KLV_SQLITE_FILE", storeFile.c_str(), 1);
    setenv("KLV_SQLITE_SQL", sql.c_str(), 1);
    ShellRun run;
    FILE* pipe = popen("/usr/bin/sqlite3 -bail \"$KLV_SQLITE_FILE\" \"$KLV_SQLITE_SQL\" 2>&1", "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        run.output.append(buf.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace klv::testing
