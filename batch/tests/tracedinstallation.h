// An installation of the sample whose programs run under strace, and the names of the program
// folder and the data folder that a traced run opened, locked or made: what the tests that lay
// those names hostile take as their list (guitest_tracedsite, guitest_hostilecontents).
#pragma once

#include "batch/tests/batchtestkit.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/childprocess.h"
#include "testsupport/programenvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tracedinstallation {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A run that has not ended by then hangs (no run of the programs waits this long for anything).
constexpr std::chrono::minutes kRunDeadline{8};
constexpr const char* kInstallDay = "2026-12-15 10:00:00";
// The monthly job's list of November was due on 1 December.
constexpr const char* kRunTime = "2026-12-16 09:05:30";
// The sample's raw calls: 268 outgoing and 52 incoming.
constexpr int64_t kSampleCalls = 320;

enum class Program { Batch, Desktop };
inline const char* programName(Program p) { return p == Program::Batch ? "klvbatch /closeafter" : "klvmain (site)"; }

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- the trace ---------------------------------------------------------------------------------

// A path as strace prints it: C escapes, non-ASCII bytes in octal.
inline std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c >= '0' && c <= '7') {
            int value = 0;
            size_t n = 0;
            while (n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                value = value * 8 + (text[i] - '0');
                ++i;
                ++n;
            }
            --i;
            out += static_cast<char>(value);
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
    }
    return out;
}

struct TracedName {
    bool folder = false;         // met as a folder (made by mkdir, or opened as one)
    std::set<Program> programs;  // the programs that met it
};

// The names under root (relative to it) that the traced run opened, locked or made. An open that
// found nothing ("ENOENT") and nothing made there is a look, not a use: the dynamic loader looks for
// its libraries in the program folder so.
inline std::map<std::string, TracedName> namesOfTrace(const std::string& traceFile, const std::string& root,
                                                      Program program)
{
    static const std::regex call(R"(^(\d+)\s+(?:<\.\.\. (\w+) resumed>|(\w+)\()(.*)$)");
    static const std::regex quoted(R"re("((?:[^"\\]|\\.)*)")re");
    static const std::regex fdPath(R"(<((?:[^>\\]|\\.)*)>)");
    static const std::regex atFolder(R"re(\d+<((?:[^>\\]|\\.)*)>, "((?:[^"\\]|\\.)*)")re");
    std::map<std::string, TracedName> names;
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> pending;  // pid: call, paths
    std::istringstream in(readAll(traceFile));
    const auto add = [&](const std::string& path, bool folder) {
        if (path.rfind(root, 0) != 0)
            return;
        std::string name = path.substr(root.size());
        while (!name.empty() && name.back() == '/') {
            name.pop_back();
            folder = true;
        }
        if (name.empty())
            return;
        TracedName& n = names[name];
        n.folder = n.folder || folder;
        n.programs.insert(program);
    };
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, call))
            continue;
        const std::string pid = m[1];
        std::string name = m[2].matched ? m[2].str() : m[3].str();
        std::string rest = m[4];
        std::vector<std::string> paths;
        if (m[2].matched) {
            const auto it = pending.find(pid);
            if (it == pending.end())
                continue;
            name = it->second.first;
            paths = it->second.second;
            pending.erase(it);
        }
        const size_t unfinished = rest.find("<unfinished ...>");
        const std::string args = unfinished == std::string::npos ? rest : rest.substr(0, unfinished);
        for (auto it = std::sregex_iterator(args.begin(), args.end(), quoted); it != std::sregex_iterator(); ++it)
            paths.push_back(unescaped((*it)[1]));
        // A name opened, made or renamed relative to a folder the program holds (openat(5</x/coll>,
        // "tele.wrk", ...)) is that folder's.
        for (auto it = std::sregex_iterator(args.begin(), args.end(), atFolder); it != std::sregex_iterator(); ++it)
            if (const std::string relative = unescaped((*it)[2]); relative != "." && !relative.starts_with("/"))
                paths.push_back(unescaped((*it)[1]) + "/" + relative);
        if (unfinished != std::string::npos) {
            pending[pid] = {name, paths};
            continue;
        }
        const size_t equals = rest.rfind(") = ");
        const std::string result = equals == std::string::npos ? std::string() : rest.substr(equals + 4);
        const bool failed = result.rfind("-1 ", 0) == 0;
        const bool lookedForNothing = failed && result.find("ENOENT") != std::string::npos;
        // The paths of descriptors the call was given or returned.
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), fdPath); it != std::sregex_iterator(); ++it)
            add(unescaped((*it)[1]), false);
        if (name == "mkdir" || name == "mkdirat") {
            for (const std::string& p : paths)
                add(p, true);
        } else if (name == "open" || name == "openat" || name == "creat") {
            if (!lookedForNothing)
                for (const std::string& p : paths)
                    add(p, args.find("O_DIRECTORY") != std::string::npos);
        } else if (name.rfind("rename", 0) == 0 || name.rfind("link", 0) == 0 || name == "symlink") {
            if (!failed)
                for (const std::string& p : paths)
                    add(p, false);
        }
    }
    return names;
}

// The texts as exec wants them: pointers into them, a null pointer last.
inline std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The calls filed in the month tables of a DAT folder, outgoing and incoming.
inline int64_t callsFiled(const std::string& dat)
{
    if (!fs::exists(dat + "kalvora.sqlite"))
        return 0;
    klv::Database db(dat);
    int64_t n = 0;
    for (const char* pattern : {"TO??????.dbf", "TI??????.dbf"})
        for (const std::string& table : db.listTables(pattern)) {
            klv::Statement st = db.prepare("SELECT COUNT(*) FROM " + klv::quoteIdent(table));
            if (st.next())
                n += st.field(0).integer();
        }
    return n;
}

// ---- an installation ---------------------------------------------------------------------------

// The program folder and the data folder themselves.
inline bool isInstallationFolder(const std::string& name) { return name == "bin" || name == "data"; }

// The files that are the installation's programs, not its data: they are never laid.
inline const std::set<std::string> kPrograms = {"bin/klvbatch", "bin/klvmain", "bin/siteopen"};

class Installation {
public:
    std::string root;  // ends in '/'
    std::string bin, data;

    explicit Installation(std::string folder) : root(std::move(folder)), bin(root + "bin/"), data(root + "data/") {}

    std::vector<std::string> environment() const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("FAKETIME", 0) != 0 && entry.rfind("TMPDIR=", 0) != 0
                && entry.rfind("XDG_", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(entry);
        }
        for (const char* folder : {"tmp", "config", "runtime"})
            fs::create_directories(root + folder);
        fs::permissions(root + "runtime", fs::perms::owner_all, fs::perm_options::replace);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("TMPDIR=" + root + "tmp");
        env.push_back("XDG_CONFIG_HOME=" + root + "config");
        env.push_back("XDG_RUNTIME_DIR=" + root + "runtime");
        return env;
    }

    struct Run {
        bool ended = false;
        int exitCode = -1;
        double seconds = 0;
        std::string said;  // standard error and the lines its run added to the batch log
    };

    // Runs a program of bin/ (with the clock set to `at` when given) to its end; traced into
    // traceFile when given.
    Run run(const std::string& program, const std::vector<std::string>& arguments, const char* at,
            const std::string& traceFile = {}) const
    {
        std::vector<std::string> env = environment();
        if (at) {
            env.push_back(std::string("LD_PRELOAD=") + klv::testing::kFakeClockLibrary);
            env.push_back(std::string("FAKETIME=@") + at);
            env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        }
        std::vector<std::string> argv;
        if (!traceFile.empty())
            argv = {"/usr/bin/strace",
                    "-f",
                    "-y",
                    "-qq",
                    "-o",
                    traceFile,
                    "-e",
                    "trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,"
                    "flock,fcntl"};
        argv.push_back(bin + program);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string errors = root + "stderr.txt";
        const size_t logBefore = fs::exists(bin + "KalvoBat.dbg") && fs::is_regular_file(bin + "KalvoBat.dbg")
            ? static_cast<size_t>(fs::file_size(bin + "KalvoBat.dbg"))
            : 0;

        std::vector<char*> args = pointersTo(argv), envp = pointersTo(env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
        posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
        pid_t pid = -1;
        Run r;
        const auto started = Clock::now();
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            r.said = "cannot start " + program + ": " + std::strerror(rc);
            return r;
        }
        const std::optional<int> status = klv::testing::waitForChild(pid, kRunDeadline);
        r.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        r.ended = status.has_value();
        if (status)
            r.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
        r.said = readAll(errors);
        if (fs::is_regular_file(bin + "KalvoBat.dbg")) {
            const std::string log = readAll(bin + "KalvoBat.dbg");
            if (log.size() > logBefore)
                r.said += log.substr(logBefore);
        }
        return r;
    }

    Run batch(const std::string& traceFile = {}) const { return run("klvbatch", {"/closeafter"}, kRunTime, traceFile); }
    Run desktop(const std::string& traceFile = {}) const { return run("siteopen", {}, kRunTime, traceFile); }

    // A copy of this installation in folder: the programs linked, the data copied, the folders it
    // names set to its own; its mail goes out from `from`.
    Installation copyTo(const std::string& folder, const std::string& from) const
    {
        Installation copy(folder);
        fs::create_directories(copy.bin);
        for (const auto& entry : fs::directory_iterator(bin)) {
            const std::string name = entry.path().filename().string();
            if (kPrograms.count("bin/" + name))
                fs::create_hard_link(entry.path(), copy.bin + name);
            else
                fs::copy(entry.path(), copy.bin + name, fs::copy_options::recursive);
        }
        fs::copy(data, copy.data, fs::copy_options::recursive);
        klv::IniFile(copy.bin + "Kalvora.ini").writeString("MAIN", "Path2DB", copy.data);
        klv::IniFile(copy.bin + "klvbatch.ini").writeString("SMTP", "From", from);
        klv::Database(copy.data).execute(R"(UPDATE "SYS.DBF" SET "ROUTE" = :route)",
                                         {{"route", copy.data + "collection/"}});
        return copy;
    }

    // The calls filed in the site's month tables, outgoing and incoming.
    int64_t calls() const { return callsFiled(data + "minta/DAT/"); }
    // The monthly job's November: done, or moved on past it (a later run rolls a done job on).
    std::string jobStatus() const
    {
        return klv::testing::one(data, R"(SELECT CASE WHEN "DTS" > '2026-11-01 00:00:00' THEN 1
                                                      ELSE ifnull("STATUS", 0) END
                                          FROM "BATMAIN.DB" WHERE "ID" = 1)");
    }
    // The mails waiting in the outbox.
    size_t waitingMails() const { return batchtest::outboxMails(bin + "klvbatch").size(); }
};

// The names of the program folder and the data folder (the programs themselves aside) that the
// traced runs of both programs on an installation ("batch.trace", "desktop.trace" in its root)
// opened, locked or made, with the programs that met each.
inline std::map<std::string, TracedName> namesOfTraces(const Installation& traced)
{
    std::map<std::string, TracedName> names = namesOfTrace(traced.root + "batch.trace", traced.root, Program::Batch);
    for (auto& [name, n] : namesOfTrace(traced.root + "desktop.trace", traced.root, Program::Desktop)) {
        TracedName& into = names[name];
        into.folder = into.folder || n.folder;
        into.programs.insert(n.programs.begin(), n.programs.end());
    }
    std::erase_if(names, [](const auto& n) {
        return kPrograms.count(n.first) > 0
            || !(isInstallationFolder(n.first) || n.first.rfind("bin/", 0) == 0 || n.first.rfind("data/", 0) == 0);
    });
    return names;
}

// What a trial on a hostile name met: problems of its own, and its runs in a line.
struct TrialOutcome {
    std::string trial;  // what was laid where
    std::vector<std::string> problems;
    std::string summary;  // the runs: program, exit code, seconds
};

// Runs the trials on up to `workers` threads at once, each on a copy of its own, says each
// outcome and fails the test with each one's problems.
inline void runTrials(const std::vector<std::function<TrialOutcome()>>& trials, unsigned workers)
{
    std::vector<TrialOutcome> outcomes(trials.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (size_t i = next++; i < trials.size(); i = next++) {
                try {
                    outcomes[i] = trials[i]();
                } catch (const std::exception& e) {
                    outcomes[i] =
                        TrialOutcome{"trial " + std::to_string(i), {std::string("the trial failed: ") + e.what()}, {}};
                }
            }
        });
    for (std::thread& t : pool)
        t.join();
    size_t failed = 0;
    for (const TrialOutcome& o : outcomes) {
        std::cout << (o.problems.empty() ? "ok    " : "FAILED") << " " << o.trial << ":" << o.summary << "\n";
        if (o.problems.empty())
            continue;
        ++failed;
        std::string all;
        for (const std::string& p : o.problems)
            all += "\n  " + p;
        ADD_FAILURE() << o.trial << ":" << all;
    }
    std::cout << trials.size() << " trials, " << failed << " failed\n";
}

// Copies of one sample installation laid once, run on and traced: its monthly job released with a
// recipient, its mail going to a server on 127.0.0.1. prepare() adds what a test's installation
// starts from.
class TracedTest : public ::testing::Test {
protected:
    klv::testing::TempFolder temp;
    batchtest::SmtpTestServer server;
    Installation pristine{temp.sub("pristine")};
    std::atomic<int> copies{0};

    virtual void prepare(klv::Database&) {}

    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(klv::testing::kFakeClockLibrary)) << "libfaketime is missing";
        ASSERT_TRUE(fs::exists("/usr/bin/strace")) << "strace is missing (scripts/setup.sh installs it)";
        ASSERT_EQ(std::system("/usr/bin/strace -f -qq -o /dev/null /bin/true"), 0)
            << "strace cannot trace here (a container that forbids ptrace?)";
        fs::create_directories(pristine.bin);
        fs::create_directories(pristine.data);
        fs::copy_file(std::string(KLV_BIN_DIR) + "/klvbatch", pristine.bin + "klvbatch");
        fs::copy_file(std::string(KLV_BIN_DIR) + "/klvmain", pristine.bin + "klvmain");
        fs::copy_file(KLV_SITEOPEN_CHILD, pristine.bin + "siteopen");
        klv::IniFile(pristine.bin + "Kalvora.ini").writeString("MAIN", "Path2DB", pristine.data);
        const Installation::Run laid =
            pristine.run("klvmain", {"--install-sample", KLV_SOURCE_DIR "/sample"}, kInstallDay);
        ASSERT_EQ(laid.exitCode, 0) << laid.said;
        server.configure(pristine.bin);
        klv::Database shared(pristine.data);
        shared.exec(R"(UPDATE "BATMAIN.DB" SET CLOSED = 1 WHERE ID = 1)");
        shared.exec(R"(INSERT INTO "BATMAILS.DB" (MAIL_ID, MAIL_ADDR) VALUES (1, 'koltseg@minta.example'))");
        prepare(shared);
        shared.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    Installation freshCopy(std::string& from)
    {
        const int n = ++copies;
        from = "copy" + std::to_string(n) + "@example.com";
        return pristine.copyTo(temp.sub("copy" + std::to_string(n)), from);
    }

    // The mails the server took from a copy.
    int mailsFrom(const std::string& from) const
    {
        int n = 0;
        for (int i = 1; i <= server.mailCount(); ++i)
            n += server.mailInfo(i).find("\"from\": \"" + from + "\"") != std::string::npos ? 1 : 0;
        return n;
    }

    // The names of one traced run of both programs on a fresh copy.
    std::map<std::string, TracedName> trace()
    {
        std::string from;
        const Installation copy = freshCopy(from);
        const Installation::Run batch = copy.batch(copy.root + "batch.trace");
        EXPECT_EQ(batch.exitCode, 0) << batch.said;
        const Installation::Run desktop = copy.desktop(copy.root + "desktop.trace");
        EXPECT_EQ(desktop.exitCode, 0) << desktop.said;
        EXPECT_EQ(copy.calls(), kSampleCalls);
        EXPECT_EQ(mailsFrom(from), 1);
        return namesOfTraces(copy);
    }

    // What the clean run of the batch program on a copy left undone: every call filed once, the
    // monthly job done, its mail sent once in all, none waiting.
    void checkJobDone(const Installation& copy, const std::string& from, std::vector<std::string>& problems) const
    {
        if (copy.calls() != kSampleCalls)
            problems.push_back(std::to_string(copy.calls()) + " calls filed of " + std::to_string(kSampleCalls));
        if (const std::string status = copy.jobStatus(); status != "1")
            problems.push_back("the job is not done (STATUS " + status + ")");
        if (const int mails = mailsFrom(from); mails != 1)
            problems.push_back(std::to_string(mails) + " mails of the job's lists went out");
        if (copy.waitingMails() != 0)
            problems.push_back(std::to_string(copy.waitingMails()) + " mails wait in the outbox");
    }

    // The names that two traced runs both met: names of one run only (a process id, a random
    // temporary name) are nobody's to lay.
    std::map<std::string, TracedName> namesOfBothTraces()
    {
        const std::map<std::string, TracedName> first = trace();
        const std::map<std::string, TracedName> second = trace();
        std::map<std::string, TracedName> names;
        for (const auto& [name, n] : first)
            if (const auto other = second.find(name); other != second.end()) {
                TracedName both = n;
                both.folder = both.folder || other->second.folder;
                both.programs.insert(other->second.programs.begin(), other->second.programs.end());
                names[name] = both;
            }
        return names;
    }
};

// What a folder outside the installation holds: its names, kinds, sizes and contents.
inline std::string snapshot(const std::string& folder)
{
    std::string out;
    if (!fs::exists(folder))
        return out;
    std::vector<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const fs::file_status st = fs::symlink_status(e.path());
        std::string line = e.path().string() + " " + std::to_string(static_cast<int>(st.type()));
        if (st.type() == fs::file_type::regular)
            line += " " + std::to_string(std::hash<std::string>{}(readAll(e.path().string())));
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

}  // namespace tracedinstallation
