#pragma once
// Runs a Python script of Debian's own interpreter (/usr/bin/python3, whatever else PATH
// holds), for tests that check files with an independent reader (xlrd, dbfread, html5lib).

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace klv::testing {

struct PythonRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// The script goes through the environment, the arguments as single-quoted words.
inline PythonRun runPython(const std::string& script, const std::vector<std::string>& args = {})
{
    std::string cmd = "/usr/bin/python3 -c \"$KLV_PY_SCRIPT\"";
    for (const std::string& a : args) {
        cmd += " '";
        for (char c : a)
            cmd += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += "'";
    }
    cmd += " 2>&1";
    setenv("KLV_PY_SCRIPT", script.c_str(), 1);
    PythonRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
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
