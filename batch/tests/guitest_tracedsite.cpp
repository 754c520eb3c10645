// What the programs really open, laid hostile name by name. "klvbatch /closeafter" (the sample's
// calls to import, its monthly job due with its lists and mail, a mail server on 127.0.0.1) and
// the desktop program's start up to its open site run under strace on a copy of the sample
// installation, twice on two copies; every file and folder of the program folder and the data
// folder that both runs opened, locked or made (what the dynamic loader looked for there and did
// not find aside) is a name to lay. Each name is then laid, in a fresh copy of its own, as a pipe
// (FIFO), as a link out of the installation, as a folder, and as a file that another process holds
// under flock and under an fcntl lock; the programs that met the name run on it. Each run must
// end, with a word naming the file when it did not do all its work, write nothing outside the
// installation, and once the name is as it was, the next clean run must complete the work: every
// call filed once, the job done, its mail sent once in all, no mail left waiting.
//
// The list of names is printed, with the programs that met each, so that a file the programs begin
// to use is tried the day it is added.
#include "batch/tests/batchtestkit.h"
#include "batch/tests/tracedinstallation.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/childprocess.h"
#include "testsupport/programenvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tracedinstallation;

// ---- hostile forms of a name -------------------------------------------------------------------

enum class Form { Fifo, LinkOut, Folder, Flock, Fcntl };
const char* formName(Form f)
{
    switch (f) {
    case Form::Fifo:
        return "FIFO";
    case Form::LinkOut:
        return "link out";
    case Form::Folder:
        return "folder";
    case Form::Flock:
        return "flock -x";
    case Form::Fcntl:
        return "fcntl lock";
    }
    return "";
}

// Another process that holds a file (or folder) locked until destroyed: flock's exclusive lock,
// or fcntl's read lock on the whole file, as a user who may only read it can. It waits on a pipe
// rather than stopped: a stopped process of a process group that nobody outside leads is sent
// SIGHUP by the system when any other of the group ends.
class HeldLock {
public:
    HeldLock(const std::string& path, bool useFlock)
    {
        int ready[2];
        int wait[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(wait, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            bool held = fd >= 0;
            if (held && useFlock) {
                held = ::flock(fd, LOCK_EX) == 0;
            } else if (held) {
                struct flock lock {};
                lock.l_type = F_RDLCK;
                lock.l_whence = SEEK_SET;
                held = ::fcntl(fd, F_SETLK, &lock) == 0;
            }
            const char said = held ? 'y' : 'n';
            static_cast<void>(::write(ready[1], &said, 1));
            char c;
            static_cast<void>(::read(wait[0], &c, 1));  // until killed
            ::_exit(0);
        }
        char said = 'n';
        held_ = pid_ > 0 && ::read(ready[0], &said, 1) == 1 && said == 'y';
        for (int fd : {ready[0], ready[1], wait[0], wait[1]})
            ::close(fd);
    }
    ~HeldLock()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return held_; }
    // Still there, holding its lock.
    bool stillHeld() const
    {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// The base name of a traced name, as the programs' words name its file.
std::string baseName(const std::string& name) { return fs::path(name).filename().string(); }

class TracedSite : public TracedTest {
protected:
    TrialOutcome tryName(const std::string& name, const TracedName& traced, Form form)
    {
        TrialOutcome out{name + " as " + formName(form), {}, {}};
        std::string from;
        const Installation copy = freshCopy(from);
        const std::string path = copy.root + name;
        const std::string aside = copy.root + "aside";
        const std::string outside = copy.root + "outside/";
        const bool existed = fs::exists(fs::symlink_status(path));
        const bool folder = traced.folder || fs::is_directory(fs::symlink_status(path));
        fs::create_directories(fs::path(path).parent_path());
        const bool locking = form == Form::Flock || form == Form::Fcntl;
        if (existed && !locking)
            fs::rename(path, aside);
        bool madeHere = false;
        std::unique_ptr<HeldLock> holder;
        switch (form) {
        case Form::Fifo:
            EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
            break;
        case Form::LinkOut: {
            fs::create_directories(outside);
            const std::string target = outside + baseName(name);
            if (existed)
                fs::copy(aside, target, fs::copy_options::recursive);
            else if (folder)
                fs::create_directories(target);
            else
                std::ofstream(target).put('x');
            fs::create_symlink(target, path);
            break;
        }
        case Form::Folder:
            fs::create_directories(path + "/held");
            break;
        case Form::Flock:
        case Form::Fcntl:
            if (!existed) {
                madeHere = true;
                if (folder)
                    fs::create_directories(path);
                else
                    std::ofstream(path).flush();
            }
            holder = std::make_unique<HeldLock>(path, form == Form::Flock);
            if (!holder->held()) {
                out.summary = "(no lock of this kind on it)";
                return out;
            }
            break;
        }
        const std::string outsideBefore = snapshot(outside);

        const auto runAll = [&](const char* when) {
            for (const Program p : traced.programs) {
                const Installation::Run r = p == Program::Batch ? copy.batch() : copy.desktop();
                out.summary += std::string(" ") + when + " " + programName(p) + ": "
                    + (r.ended ? "exit " + std::to_string(r.exitCode) : std::string("HUNG")) + " in "
                    + std::to_string(static_cast<int>(r.seconds + 0.5)) + " s;";
                if (!r.ended)
                    out.problems.push_back(std::string(when) + " " + programName(p) + " did not end: " + r.said);
                else if (std::string(when) == "laid" && r.exitCode != 0
                         && r.said.find(baseName(name)) == std::string::npos)
                    out.problems.push_back(std::string(programName(p)) + " ended with " + std::to_string(r.exitCode)
                                           + " without a word naming " + baseName(name) + ":\n" + r.said);
                else if (std::string(when) == "clean" && r.exitCode != 0)
                    out.problems.push_back(std::string("the clean run of ") + programName(p) + " ended with "
                                           + std::to_string(r.exitCode) + ":\n" + r.said);
            }
        };
        runAll("laid");
        if (holder && !holder->stillHeld())
            out.problems.push_back("the lock's holder let go before the runs ended");
        if (snapshot(outside) != outsideBefore)
            out.problems.push_back("something was written outside the installation, in " + outside);

        // The name as it was, and the next clean run.
        holder.reset();
        const fs::file_status now = fs::symlink_status(path);
        const bool stillLaid = (form == Form::Fifo && fs::is_fifo(now))
            || (form == Form::LinkOut && fs::is_symlink(now))
            || (form == Form::Folder && fs::exists(path + "/held")
                && std::distance(fs::directory_iterator(path), fs::directory_iterator()) == 1)
            || (madeHere && fs::is_regular_file(now) && fs::file_size(path) == 0)
            || (madeHere && fs::is_directory(now));
        if (stillLaid) {
            fs::remove_all(path);
            if (existed && !locking)
                fs::rename(aside, path);
        }
        runAll("clean");
        // The job's lists go with a mail only when the batch program runs.
        if (traced.programs.count(Program::Batch))
            checkJobDone(copy, from, out.problems);
        std::error_code ec;
        fs::remove_all(copy.root, ec);
        return out;
    }
};

TEST_F(TracedSite, EveryNameTheProgramsOpenIsTriedAsAPipeALinkAFolderAndHeldLocked)
{
    const std::map<std::string, TracedName> names = namesOfBothTraces();
    ASSERT_FALSE(HasFailure()) << "the traced runs did not work";
    std::cout << names.size() << " names the programs opened, locked or made in both traced runs:\n";
    for (const auto& [name, n] : names) {
        std::cout << "  " << name << (n.folder ? "/" : "") << "  (";
        for (const Program p : n.programs)
            std::cout << (p == *n.programs.begin() ? "" : ", ") << programName(p);
        std::cout << ")" << std::endl;
    }
    ASSERT_GE(names.size(), 10u) << "the trace found too little to be a trace of the programs";

    // KLV_TRACED_NAME=<text> tries only the names that hold it (to look into one of them again).
    const char* only = std::getenv("KLV_TRACED_NAME");
    std::vector<std::function<TrialOutcome()>> trials;
    for (const auto& [name, n] : names)
        if (!only || name.find(only) != std::string::npos)
            for (const Form f : {Form::Fifo, Form::LinkOut, Form::Folder, Form::Flock, Form::Fcntl})
                // The program and data folders themselves are laid by their installer alone: others
                // who may read them can only hold them.
                if (!(f == Form::Folder && n.folder)
                    && (!isInstallationFolder(name) || f == Form::Flock || f == Form::Fcntl))
                    trials.push_back([this, name = name, n = n, f] { return tryName(name, n, f); });
    runTrials(trials, std::clamp(std::thread::hardware_concurrency() + 2, 4u, 12u));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
