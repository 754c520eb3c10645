// An installation that a group shares, shared as the README says: the program folder and the data
// folder given to one user and a group, opened to the group (g+rwX) and their folders
// set-group-ID. Two real users of the group take turns at every program's writes, under umask 022
// and under 002: the batch program's runs (an import, the monthly job's lists and mail), the
// desktop program's opening of the site, saves, replaces and deletes of saved lists over each
// other's, and a login to the web server. Each must succeed. A third user outside the group, who may
// read what others may read, opens none of the programs' secrets, states or lock files, and
// holding every folder locked keeps no run from its work.
//
// The users are made with useradd and removed at the end; the programs run as them through
// setpriv. Without root, or without those commands, the test says so and is skipped.
#include "batch/tests/batchtestkit.h"
#include "batch/tests/tracedinstallation.h"
#include "dbstru/layouts.h"
#include "main/core/lists/listtables.h"
#include "main/core/lists/savedlists.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/asuser.h"
#include "testsupport/childprocess.h"
#include "testsupport/programenvironment.h"
#include "testsupport/rights.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::minutes kRunDeadline{5};
constexpr const char* kInstallDay = "2026-12-15 10:00:00";
// The monthly job's list of the month before is due on the first of each month.
constexpr const char* kRunTimes[] = {"2026-12-16 09:05:30", "2027-01-16 09:05:30", "2027-02-16 09:05:30"};
// The month each run's calls fall in: the sample's (laid into November), then December, January.
constexpr const char* kMonths[] = {"2611", "2612", "2701"};
constexpr int64_t kSampleCalls = 320;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a command of the system to its end; whether it ended with 0.
bool runCommand(const std::vector<std::string>& argv)
{
    std::vector<std::string> copy = argv;
    std::vector<char*> args = tracedinstallation::pointersTo(copy);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    const std::optional<int> status = klv::testing::waitForChild(pid);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

struct User {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The users of the test: two of a group, one outside it; removed with the group at the end.
class Users {
public:
    User a, b, c;
    std::string group;
    gid_t groupId = 0;

    bool make()
    {
        const std::string n = std::to_string(::getpid());
        group = "klvg" + n;
        if (!runCommand({"/usr/sbin/groupadd", group}))
            return false;
        groupMade_ = true;
        for (auto [user, name, inGroup] :
             {std::tuple{&a, "klva" + n, true}, {&b, "klvb" + n, true}, {&c, "klvc" + n, false}}) {
            std::vector<std::string> argv = {"/usr/sbin/useradd", "--no-create-home", "--user-group", "--shell",
                                             "/usr/sbin/nologin"};
            if (inGroup)
                argv.insert(argv.end(), {"--groups", group});
            argv.push_back(name);
            if (!runCommand(argv))
                return false;
            made_.push_back(name);
            const passwd* pw = ::getpwnam(name.c_str());
            if (!pw)
                return false;
            *user = User{name, pw->pw_uid, pw->pw_gid};
        }
        const ::group* gr = ::getgrnam(group.c_str());
        groupId = gr ? gr->gr_gid : 0;
        return gr != nullptr;
    }

    ~Users()
    {
        for (const std::string& name : made_)
            runCommand({"/usr/sbin/userdel", name});
        if (groupMade_)
            runCommand({"/usr/sbin/groupdel", group});
    }

private:
    std::vector<std::string> made_;
    bool groupMade_ = false;
};

struct Ran {
    bool ended = false;
    int exitCode = -1;
    std::string said;
};

// A port that a test server on 127.0.0.1 told in its log.
int portFromLog(const std::string& log, size_t from)
{
    static const std::regex listening(R"(waiting for connections on port (\d+))");
    const std::string text = readAll(log);
    std::smatch m;
    const std::string tail = text.size() > from ? text.substr(from) : std::string();
    return std::regex_search(tail, m, listening) ? std::stoi(m[1]) : 0;
}

// The whole answer of a form sent to 127.0.0.1.
std::string post(int port, const std::string& path, const std::string& form)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const std::string request = "POST " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n"
            + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size())
            + "\r\n\r\n" + form;
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

class SharedInstallation : public ::testing::Test {
protected:
    static inline Users* users = nullptr;
    klv::testing::TempFolder temp;
    batchtest::SmtpTestServer server;
    std::string root, bin, data, site;
    std::string from;

    static void SetUpTestSuite()
    {
        if (::geteuid() != 0)
            return;
        for (const char* command : {"/usr/sbin/useradd", "/usr/sbin/groupadd", "/usr/sbin/userdel", "/usr/bin/setpriv"})
            if (::access(command, X_OK) != 0)
                return;
        users = new Users;
        if (!users->make()) {
            delete users;
            users = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete users;
        users = nullptr;
    }

    void SetUp() override
    {
        if (!users)
            GTEST_SKIP() << "needs root and the commands useradd, groupadd, userdel and setpriv to run the "
                            "programs as two users of one group";
        ASSERT_TRUE(fs::exists(klv::testing::kFakeClockLibrary)) << "libfaketime is missing";
        ::chmod(temp.path().c_str(), 0755);
    }

    // The environment of a program run by user: its own temporary and settings folders.
    std::vector<std::string> environment(const User& user) const
    {
        const std::string home = root + "home-" + user.name + "/";
        return {"PATH=/usr/bin:/bin",     "QT_QPA_PLATFORM=offscreen",          "HOME=" + home,
                "TMPDIR=" + home + "tmp", "XDG_CONFIG_HOME=" + home + "config", "XDG_RUNTIME_DIR=" + home + "runtime"};
    }

    void makeHome(const User& user) const
    {
        const std::string home = root + "home-" + user.name + "/";
        for (const char* sub : {"", "tmp", "config", "runtime"}) {
            fs::create_directories(home + sub);
            ASSERT_EQ(::chown((home + sub).c_str(), user.uid, user.gid), 0);
            ::chmod((home + sub).c_str(), 0700);
        }
    }

    // Starts a program of bin/ as user under the umask; its standard error goes to a file.
    pid_t start(const User& user, mode_t mask, const std::vector<std::string>& program, const char* at,
                const std::string& errors) const
    {
        // The clock is set in the program alone: libfaketime in setpriv, which starts as root, would
        // keep its state where the user may not reach it.
        std::vector<std::string> argv = {"/usr/bin/setpriv",
                                         "--reuid=" + std::to_string(user.uid),
                                         "--regid=" + std::to_string(user.gid),
                                         "--init-groups",
                                         "--",
                                         "/usr/bin/env"};
        std::vector<std::string> env = environment(user);
        if (at) {
            argv.push_back(std::string("LD_PRELOAD=") + klv::testing::kFakeClockLibrary);
            argv.push_back(std::string("FAKETIME=@") + at);
            argv.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
            // The files keep the times the disk gave them, as they do when a clock is set: a run
            // a month on must find the collector's file as the last run left it.
            argv.push_back("NO_FAKE_STAT=1");
        }
        argv.insert(argv.end(), program.begin(), program.end());
        std::vector<char*> args = tracedinstallation::pointersTo(argv), envp = tracedinstallation::pointersTo(env);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::umask(mask);
            if (::chdir(root.c_str()) != 0)
                ::_exit(126);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            ::dup2(err, 1);
            ::dup2(err, 2);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(err);
        return pid;
    }

    Ran run(const User& user, mode_t mask, const std::vector<std::string>& program, const char* at) const
    {
        const std::string errors = root + "stderr-" + user.name + ".txt";
        const std::string log = bin + "KalvoBat.dbg";
        const size_t before = fs::is_regular_file(log) ? static_cast<size_t>(fs::file_size(log)) : 0;
        Ran r;
        const std::optional<int> status =
            klv::testing::waitForChild(start(user, mask, program, at, errors), kRunDeadline);
        r.ended = status.has_value();
        if (status)
            r.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
        r.said = readAll(errors);
        if (fs::is_regular_file(log))
            r.said += readAll(log).substr(before);
        return r;
    }

    // Work of the lists' module done in a process of user's own, as the desktop program does it:
    // an empty string when it succeeded, else what it threw.
    std::string asUser(const User& user, mode_t mask, const std::function<void()>& work) const
    {
        std::vector<gid_t> groups(64);
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0)
            return "too many groups";
        groups.resize(static_cast<size_t>(count));
        return klv::testing::whatWentWrongAs(
            user.uid, user.gid, groups, mask,
            [&] {
                work();
                return std::string();
            },
            kRunDeadline);
    }

    // The installation of the sample, laid as root and then given to user a and the group; its
    // folders hand their group on (set-group-ID) unless not handsGroupOn.
    void install(const std::string& folder, bool handsGroupOn = true)
    {
        root = folder;
        bin = root + "bin/";
        data = root + "data/";
        site = data + "minta/";
        fs::create_directories(bin);
        fs::create_directories(data);
        for (const char* program : {"klvbatch", "klvmain", "klvnet"})
            fs::copy_file(std::string(KLV_BIN_DIR) + "/" + program, bin + program);
        fs::copy_file(KLV_SITEOPEN_CHILD, bin + "siteopen");
        for (const auto& entry : fs::directory_iterator(KLV_BIN_DIR))
            if (entry.path().extension() == ".so" && entry.path().filename() != "libklvtestplugin.so")
                fs::copy_file(entry.path(), bin + entry.path().filename().string());
        for (const char* folderName : {"wwwRoot", "wwwTemplate"})
            fs::copy(std::string(KLV_BIN_DIR) + "/../" + folderName, root + folderName, fs::copy_options::recursive);
        klv::IniFile(bin + "Kalvora.ini").writeString("MAIN", "Path2DB", data);
        const User installer{"root", 0, 0};
        makeHome(installer);
        const Ran laid =
            run(installer, 022, {bin + "klvmain", "--install-sample", KLV_SOURCE_DIR "/sample"}, kInstallDay);
        ASSERT_EQ(laid.exitCode, 0) << laid.said;
        server.configure(bin);
        klv::IniFile(bin + "klvbatch.ini").writeString("SMTP", "From", from);
        klv::IniFile(bin + "klvnet.ini").writeString("Config", "Port", "0");
        klv::IniFile(bin + "klvnet.ini").writeString("Config", "LogToFile", "1");
        klv::IniFile(bin + "klvnet.ini").writeString("Config", "DataPath", data);
        klv::Database shared(data);
        shared.exec(R"(UPDATE "BATMAIN.DB" SET CLOSED = 1 WHERE ID = 1)");
        shared.exec(R"(INSERT INTO "BATMAILS.DB" (MAIL_ID, MAIL_ADDR) VALUES (1, 'koltseg@minta.example'))");
        shared.exec("PRAGMA wal_checkpoint(TRUNCATE)");

        // Shared as the README says: one user and the group own it, the group may write it, its
        // folders hand their group on.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string();
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            ASSERT_EQ(::lchown(path.c_str(), users->a.uid, users->groupId), 0) << path;
            if (S_ISDIR(st.st_mode))
                ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXG | (handsGroupOn ? S_ISGID : 0));
            else if (S_ISREG(st.st_mode))
                ::chmod(path.c_str(),
                        (st.st_mode & 07777) | S_IRGRP | S_IWGRP | ((st.st_mode & S_IXUSR) ? S_IXGRP : 0));
        }
        ::chown(root.c_str(), users->a.uid, users->groupId);
        ::chmod(root.c_str(), handsGroupOn ? 02775 : 0775);
        for (const User* u : {&users->a, &users->b, &users->c})
            makeHome(*u);
    }

    int64_t calls() const { return tracedinstallation::callsFiled(site + "DAT/"); }

    int mailsFrom() const
    {
        int n = 0;
        for (int i = 1; i <= server.mailCount(); ++i)
            n += server.mailInfo(i).find("\"from\": \"" + from + "\"") != std::string::npos ? 1 : 0;
        return n;
    }

    // The sample's calls moved into another month, as the collector would write them.
    void collect(const char* month) const
    {
        std::istringstream in(readAll(KLV_SOURCE_DIR "/sample/tele.dat"));
        std::string out;
        for (std::string line; std::getline(in, line);) {
            if (line.size() > 10)
                line.replace(6, 4, month);
            out += line + "\n";
        }
        const std::string path = data + "collection/minta/tele.dat";
        std::ofstream(path, std::ios::binary) << out;
        ASSERT_EQ(::chown(path.c_str(), users->a.uid, users->groupId), 0);
        ::chmod(path.c_str(), 0664);
    }

    // A batch run of user, which must end well with the month's calls filed and its job mailed.
    void batchRun(const User& user, mode_t mask, int n)
    {
        SCOPED_TRACE("klvbatch /closeafter of " + user.name + " at " + kRunTimes[n]);
        if (n > 0)
            collect(kMonths[n]);
        const Ran r = run(user, mask, {bin + "klvbatch", "/closeafter"}, kRunTimes[n]);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.exitCode, 0) << r.said;
        EXPECT_EQ(calls(), kSampleCalls * (n + 1));
        EXPECT_EQ(mailsFrom(), n + 1) << "the job's mail of the month";
        EXPECT_TRUE(batchtest::outboxMails(bin + "klvbatch").empty());
    }

    void siteOpen(const User& user, mode_t mask)
    {
        SCOPED_TRACE("the desktop program's site opened by " + user.name);
        const Ran r = run(user, mask, {bin + "siteopen"}, kRunTimes[0]);
        EXPECT_EQ(r.exitCode, 0) << r.said;
    }

    void saveList(const User& user, mode_t mask, const std::string& name, klv::lists::ListReplace replace)
    {
        const std::string said = asUser(user, mask, [&] {
            klv::Database db(site);
            klv::lists::createTableIn(db, "temp", "work", klv::layouts::kCallListRecord);
            db.exec(R"(INSERT INTO temp."work" ("EXT") VALUES ('100'))");
            klv::lists::ListInfo info;
            info.lt = "E";
            info.unit = "[100] " + user.name;
            info.rs = 1;
            klv::lists::saveList(db, R"("temp"."work")", klv::lists::listFolder(site), name, info, {info.unit},
                                 replace);
        });
        EXPECT_EQ(said, "") << user.name << " saving " << name;
    }

    void deleteList(const User& user, mode_t mask, const std::string& name)
    {
        const std::string said = asUser(user, mask, [&] {
            klv::lists::deleteSavedList(klvtest::granted<klv::rights::LstDel>(), klv::lists::listFolder(site), name);
        });
        EXPECT_EQ(said, "") << user.name << " deleting " << name;
    }

    // The web server of user, logged in to once (which opens the stores), until stopped.
    struct WebServer {
        pid_t pid = -1;
        std::string errors;
    };
    WebServer startWebLogin(const User& user, mode_t mask) const
    {
        const std::string log = bin + "klvnet.log";
        const size_t before = fs::is_regular_file(log) ? static_cast<size_t>(fs::file_size(log)) : 0;
        WebServer web{-1, root + "klvnet-" + user.name + ".txt"};
        web.pid = start(user, mask, {bin + "klvnet"}, nullptr, web.errors);
        int port = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (port == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            port = portFromLog(log, before);
        }
        EXPECT_NE(port, 0) << "the server did not listen: " << readAll(web.errors) << readAll(log);
        if (port != 0) {
            const std::string answer = post(port, "/login.html", "LoginName=minta&LoginPass=minta-jelszo");
            EXPECT_TRUE(std::regex_search(answer, std::regex("sessid=[0-9A-F]{32}"))) << answer.substr(0, 2000);
        }
        return web;
    }
    static void stop(const WebServer& web)
    {
        ::kill(web.pid, SIGTERM);
        const std::optional<int> status = klv::testing::waitForChild(web.pid);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readAll(web.errors);
    }

    void webLogin(const User& user, mode_t mask)
    {
        SCOPED_TRACE("a web login with " + user.name + "'s server");
        stop(startWebLogin(user, mask));
    }

    // The outsider holds every folder of the installation locked (flock) until destroyed.
    struct FolderHolder {
        pid_t pid = -1;
        FolderHolder(const User& user, const std::vector<std::string>& folders)
        {
            int ready[2];
            if (::pipe2(ready, O_CLOEXEC) != 0)
                return;
            pid = ::fork();
            if (pid == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
                    ::_exit(1);
                int held = 0;
                for (const std::string& f : folders) {
                    const int fd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY);
                    held += fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
                }
                const char said = static_cast<char>(held);
                static_cast<void>(::write(ready[1], &said, 1));
                ::pause();
                ::_exit(0);
            }
            ::close(ready[1]);
            char held = 0;
            EXPECT_EQ(::read(ready[0], &held, 1), 1);
            EXPECT_EQ(static_cast<size_t>(held), folders.size()) << "the outsider holds every folder";
            ::close(ready[0]);
        }
        ~FolderHolder()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    };

    // The files of the installation the outsider can open for reading.
    std::set<std::string> readableByOutsider() const
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
            if (entry.is_regular_file() && entry.path().string().find("/home-") == std::string::npos)
                files.push_back(entry.path().string());
        std::set<std::string> opened;
        for (const std::string& f : files) {
            const std::string said = asUser(users->c, 022, [&] {
                const int fd = ::open(f.c_str(), O_RDONLY | O_NONBLOCK);
                if (fd < 0)
                    throw std::runtime_error("refused");
                ::close(fd);
            });
            if (said.empty())
                opened.insert(f.substr(root.size()));
        }
        return opened;
    }

    // Every file and folder the two users made, with its mode, by its path in the installation.
    std::map<std::string, std::string> madeByTheUsers() const
    {
        std::map<std::string, std::string> made;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string();
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || path.find("/home-") != std::string::npos)
                continue;
            if (st.st_uid != users->a.uid && st.st_uid != users->b.uid)
                continue;
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            made[path.substr(root.size())] = std::string(S_ISDIR(st.st_mode) ? "d" : "-") + mode
                + (st.st_uid == users->a.uid ? " a" : " b") + (st.st_gid == users->groupId ? " group" : " OTHER GROUP");
        }
        return made;
    }
};

// A secret, a state that decides work or a lock: for those who may write its folder only.
bool keptToWriters(const std::string& relative)
{
    const std::string name = fs::path(relative).filename().string();
    return relative.find("klvbatch.outbox") != std::string::npos || name == "klvbatch.ini" || name.ends_with(".state")
        || name.ends_with(".lck") || name.ends_with(".lock") || name.ends_with(".claim");
}

TEST_F(SharedInstallation, TwoUsersOfTheGroupTakeTurnsAtEveryWriteAndAReaderHoldsAndReadsNothing)
{
    const Users& u = *users;
    for (const mode_t mask : {mode_t{022}, mode_t{002}}) {
        SCOPED_TRACE("umask 0" + std::to_string(mask == 022 ? 22 : 2));
        from = "shared" + std::to_string(mask) + "@example.com";
        install(temp.sub("umask" + std::to_string(mask)));
        if (HasFatalFailure())
            return;

        batchRun(u.a, mask, 0);
        siteOpen(u.b, mask);
        siteOpen(u.a, mask);
        // Saves of one user replaced and deleted by the other.
        saveList(u.b, mask, "Fontos", klv::lists::ListReplace::No);
        saveList(u.a, mask, "Masik", klv::lists::ListReplace::No);
        saveList(u.b, mask, "MASIK", klv::lists::ListReplace::Yes);
        saveList(u.a, mask, "Fontos", klv::lists::ListReplace::Yes);
        deleteList(u.a, mask, "masik");
        deleteList(u.b, mask, "Fontos");
        EXPECT_TRUE(klv::lists::savedLists(klv::lists::listFolder(site)).empty());
        saveList(u.a, mask, "Marad", klv::lists::ListReplace::No);
        webLogin(u.a, mask);
        webLogin(u.b, mask);
        batchRun(u.b, mask, 1);
        {
            const FolderHolder holder(u.c, {root, bin, data, site, site + "LST", site + "DAT"});
            batchRun(u.a, mask, 2);
        }
        siteOpen(u.b, mask);

        const std::set<std::string> readable = readableByOutsider();
        EXPECT_TRUE(readable.count("data/kalvora.sqlite")) << "the outsider may read the data";
        for (const std::string& f : readable)
            EXPECT_FALSE(keptToWriters(f)) << "the outsider opens " << f;

        std::cout << "Made by the group's users under umask 0" << (mask == 022 ? "22" : "02") << ":\n";
        for (const auto& [path, what] : madeByTheUsers()) {
            std::cout << "  " << what << "  " << path << "\n";
            const unsigned mode = static_cast<unsigned>(std::stoul(what.substr(1, 4), nullptr, 8));
            EXPECT_EQ(mode & 0060u, 0060u) << path << " " << what << ": the group reads and writes it";
            EXPECT_EQ(mode & 0002u, 0u) << path << " " << what;
            if (what[0] == 'd') {
                EXPECT_TRUE(mode & S_ISGID) << path << " " << what;
            }
            if (keptToWriters(path)) {
                EXPECT_EQ(mode & 0007u, 0u) << path << " " << what;
            }
            EXPECT_EQ(what.find("OTHER"), std::string::npos) << path << " " << what;
        }
    }
}

// The same installation with folders that do not hand their group on (the sharing's last step
// left out), the group's users of another primary group: what each makes is the group's all the
// same, SQLite's files beside a store too, so that the other user works on it, also while the first
// one's web server holds the stores open.
TEST_F(SharedInstallation, FoldersThatDoNotHandTheirGroupOnServeEachUserAlike)
{
    const Users& u = *users;
    from = "nogroupbit@example.com";
    install(temp.sub("nogroupbit"), false);
    if (HasFatalFailure())
        return;
    batchRun(u.a, 022, 0);
    {
        SCOPED_TRACE("while " + u.a.name + "'s web server holds the stores");
        const WebServer web = startWebLogin(u.a, 022);
        batchRun(u.b, 022, 1);
        siteOpen(u.b, 022);
        saveList(u.b, 022, "Fontos", klv::lists::ListReplace::No);
        saveList(u.a, 022, "Fontos", klv::lists::ListReplace::Yes);
        deleteList(u.b, 022, "Fontos");
        stop(web);
    }
    batchRun(u.a, 022, 2);
    for (const auto& [path, what] : madeByTheUsers())
        EXPECT_EQ(what.find("OTHER"), std::string::npos) << path << " " << what;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
