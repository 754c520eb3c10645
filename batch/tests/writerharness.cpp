/*
 * Writes numbered call records of a fixed layout, runs the import on them and checks that each
 * written record was filed exactly once. The import runs either in process through timed_.Felfuz
 * or as a spawned klvbatch /closeafter. Every field of record i follows from i, so outcome() can
 * match filed rows back to their records and sort them into filed once, doubled, cut, in hibas.txt
 * or lost. cycle() lets a test act once at a named point, either through the in-process
 * crash-point observer or by stopping the child there and resuming it with SIGCONT. HeldFile,
 * appendByName and Writer model writers that hold a descriptor, reopen by name each time, or write
 * from a thread at a steady pace.
 */
#include "batch/tests/writerharness.h"

#include "calc/import/textimp.h"
#include "common/crashpoint.h"
#include "common/textlines.h"
#include "platform/fs/fswords.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "testsupport/childprocess.h"
#include "testsupport/programenvironment.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace writertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using calctest::fixedCallLine;
using calctest::rows;

std::string recordText(int i)
{
    // The start time is 08:00:00 plus i seconds, formatted as HHMMSS: i=5 gives 28805 seconds and
    // "080005". The extension is 100 + i % 50, so i=5 and i=55 both use extension 105 but differ
    // in their called number.
    const int second = 8 * 3600 + i;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", second / 3600, second / 60 % 60, second % 60);
    return fixedCallLine(std::to_string(100 + i % 50), calledOf(i), "05", "", " ", time);
}

std::string record(int i) { return recordText(i) + "\r\n"; }

std::string records(int from, int to)
{
    std::string out;
    for (int i = from; i < to; ++i)
        out += record(i);
    return out;
}

// A 7-digit i after "063" makes the called number unique for i below 10^7 (i=5 gives
// "0630000005"), which lets outcome() use it as the key.
std::string calledOf(int i)
{
    char called[16];
    std::snprintf(called, sizeof called, "063%07d", i);
    return called;
}

void writeAll(int fd, std::string_view bytes)
{
    // write() may take only part of the bytes, so the loop writes the rest. A result of 0 or -1
    // fails the assertion, which returns from this function.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ASSERT_GT(n, 0) << std::strerror(errno);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::string Outcome::text() const
{
    return std::to_string(written) + " written: " + std::to_string(filedOnce) + " filed once, "
        + std::to_string(inErrorFile) + " in hibas.txt, " + std::to_string(lost) + " in no file, "
        + std::to_string(doubled) + " filed more than once, " + std::to_string(filedWrong) + " calls filed cut";
}

// Each import that timed_ makes reads the given site with no quiet time, so records just written
// are not held back for the site to settle.
WriterModels::WriterModels()
    : timed_{shared, log_, view_, [this](int sysId) {
                 klv::calc::TextImpRequest r;
                 r.sysId = sysId;
                 r.programFolder = bin;
                 r.quietTime = 0ms;
                 return klv::calc::TextImp(r);
             }}
{
    layout("TESTPBX", calctest::kFixedLayout);
    klv::setUnattended(true);
}

// Clears the crash-point observer and the unattended flag so that neither carries over into the
// next test in the process.
WriterModels::~WriterModels()
{
    klv::observeCrashPoints({});
    klv::setUnattended(false);
}

// Drops the month table and the import's progress tables and removes every file the import reads
// or leaves behind, so the next trial starts with nothing filed and nothing pending.
void WriterModels::startAfresh()
{
    for (const char* table : {"TO240300.dbf", "rawprogress", "rawfiles"})
        if (hasTable(dat(), table))
            exec(dat(), std::string("DROP TABLE ") + klv::quoteIdent(table));
    for (const std::string& file :
         {dataFile(), collection + "tele.wrk", collection + "hibas.txt", collection + "tele.bak", site + "tele.bak"})
        fs::remove(file);
}

bool WriterModels::allCloseAfter() { return std::getenv("KLV_WRITERS_ALL_CLOSEAFTER") != nullptr; }

void WriterModels::cycle(Runner runner, const std::string& point, const std::function<void()>& act)
{
    bool acted = false;
    // The act runs at most once per cycle. The call after the run makes it happen even when the
    // point was never reached, or when point is "after".
    const auto actOnce = [&] {
        if (act && !acted) {
            acted = true;
            act();
        }
    };
    if (runner == Runner::InProcess) {
        klv::observeCrashPoints([&](const char* name) {
            if (point == name)
                actOnce();
        });
        ++cycles_;
        timed_.Felfuz(klv::batch::ImportMode::Interval, "00:00:00",
                      klv::DateTime{klv::Date{2024, 6, 1}, klv::Time::fromHms(12, 0, 0)});
        klv::observeCrashPoints({});
    } else {
        // "after" is not a stop point: the child runs without stopping and the act follows it.
        closeAfter(point == "after" ? std::string() : point, actOnce);
    }
    actOnce();
}

void WriterModels::crashedRun(const std::string& point) { closeAfter(point, {}, "KLV_TEST_CRASH_AT"); }

void WriterModels::drain(Runner runner, int expected)
{
    int64_t before = -1;
    // Runs at most 6 cycles and stops early once a cycle files nothing new. before starts at -1,
    // so the first round always runs.
    for (int round = 0; round < 6 && filed() < expected; ++round) {
        cycle(runner);
        if (filed() == before)
            return;
        before = filed();
    }
}

int64_t WriterModels::filed()
{
    // Counts only the outgoing month table, and 0 while it does not exist.
    return hasTable(dat(), "TO240300.dbf") ? std::stoll(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\"")) : 0;
}

Outcome WriterModels::outcome(int count)
{
    // called -> (ext, start); a call of a record that lost its duration or its trunk is wrong, and
    // so is any incoming call: the records are all outgoing, of a minute, on trunk 1.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> filed;
    if (hasTable(dat(), "TO240300.dbf"))
        for (const auto& r : rows(dat(), "SELECT CALLED, EXT, START, DUR, CO FROM \"TO240300.dbf\""))
            filed[r[0]].emplace_back(r[3] == "60" && r[4].ends_with("1") ? r[1] : std::string(), r[2]);
    if (hasTable(dat(), "TI240300.dbf"))
        for (const auto& r : rows(dat(), "SELECT CALLED, START FROM \"TI240300.dbf\""))
            filed[r[0]].emplace_back(std::string(), r[1]);
    std::set<std::string> errorLines;
    for (const std::string& line : klv::splitTextLines(readFile(collection + "hibas.txt")))
        errorLines.insert(line);
    Outcome o;
    o.written = count;
    std::set<std::string> known;
    // Example: i=5 is right only as a row with extension "105" and start "28805". One such row
    // counts as filed once and two as doubled. With none, the record counts as in hibas.txt when
    // its exact line is there, and as lost otherwise.
    for (int i = 0; i < count; ++i) {
        const std::string called = calledOf(i);
        known.insert(called);
        const auto it = filed.find(called);
        int right = 0;
        if (it != filed.end())
            for (const auto& [ext, start] : it->second) {
                if (ext == std::to_string(100 + i % 50) && start == std::to_string(8 * 3600 + i))
                    ++right;
                else
                    ++o.filedWrong;
            }
        if (right == 1)
            ++o.filedOnce;
        else if (right > 1)
            ++o.doubled;
        else if (errorLines.count(recordText(i)))
            ++o.inErrorFile;
        else
            ++o.lost;
    }
    // Rows whose called number belongs to no written record count as cut too, so filedWrong can
    // rise without any record counting as lost.
    for (const auto& [called, calls] : filed)
        if (!known.count(called))
            o.filedWrong += static_cast<int>(calls.size());
    return o;
}

void WriterModels::expectEveryRecordFiledOnce(int count, const std::string& what)
{
    const Outcome o = outcome(count);
    std::cout << "[writer] " << what << ": " << o.text() << " (" << cycles_ << " cycles)\n";
    EXPECT_EQ(o.filedOnce, count) << what << ": " << o.text();
    EXPECT_EQ(o.lost + o.doubled + o.filedWrong + o.inErrorFile, 0) << what << ": " << o.text() << "\nKalvoBat.dbg:\n"
                                                                    << readFile(bin + "KalvoBat.dbg");
}

void WriterModels::closeAfter(const std::string& point, const std::function<void()>& act, const char* how)
{
    // On first use the program and its two libraries are copied over (from KLV_WRITERS_BIN when it
    // is set). The ini is then set so that processing runs at 00:00:00 with Repetition 2.
    if (!programReady_) {
        const char* other = std::getenv("KLV_WRITERS_BIN");
        const std::string from = other ? std::string(other) + "/" : std::string(KLV_BIN_DIR) + "/";
        for (const char* file : {"klvbatch", "libklvcalc.so", "libklvdbstru.so"})
            fs::copy_file(from + file, bin + file, fs::copy_options::overwrite_existing);
        klv::IniFile options(bin + "klvbatch.ini");
        options.writeInteger("PROCESSING", "Repetition", 2);
        options.writeString("PROCESSING", "Time", "00:00:00");
        programReady_ = true;
    }
    QProcessEnvironment env = klv::testing::programEnvironment(temp);
    // Both variables are removed first so that only the one named by `how` is set, and only when
    // there is a point.
    env.remove("KLV_TEST_STOP_AT");
    env.remove("KLV_TEST_CRASH_AT");
    if (!point.empty())
        env.insert(how, QString::fromStdString(point));
    const bool crashes = std::strcmp(how, "KLV_TEST_CRASH_AT") == 0;
    std::vector<std::string> vars;
    for (const QString& v : env.toStringList())
        vars.push_back(v.toStdString());
    // envp points into vars, so vars must outlive posix_spawn.
    std::vector<char*> envp;
    for (std::string& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = bin + "klvbatch", option = "/closeafter";
    char* argv[] = {program.data(), option.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    ++cycles_;
    // For a stop, the child stops itself at the point. The act runs while it is stopped and
    // SIGCONT lets it go on. A child that ends without stopping returns here, before the exit
    // check.
    if (!point.empty() && !crashes) {
        if (klv::testing::waitForChildStop(pid, 120s)) {
            act();
            ::kill(pid, SIGCONT);
        } else {
            return;  // ended without reaching the point (nothing to import)
        }
    }
    const std::optional<int> status = klv::testing::waitForChild(pid, 120s);
    // A crash run may end by SIGKILL. Any other run must exit by itself within 120 seconds.
    ASSERT_TRUE(status && (WIFEXITED(*status) || (crashes && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)))
        << "klvbatch /closeafter did not end by itself";
    if (std::getenv("KLV_WRITERS_DEBUG"))
        std::cout << "run " << cycles_ << " exit " << WEXITSTATUS(*status) << " filed " << filed() << "\n";
}

// The descriptor is opened once and kept. Under O_APPEND every write goes to the end of the same
// file, even after that file has been renamed or replaced at path.
HeldFile::HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644))
{
    EXPECT_GE(fd_, 0) << path;
}

HeldFile::~HeldFile() { close(); }

void HeldFile::write(int from, int to) const { writeAll(fd_, records(from, to)); }

// Setting fd_ to -1 makes a second close, including the one in the destructor, do nothing.
void HeldFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Unlike HeldFile, each call reopens path by name, so the records go to whatever file holds that
// name at the moment.
void appendByName(const std::string& path, int from, int to)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    writeAll(fd, records(from, to));
    ::close(fd);
}

void WriterHabits::useInstallationAt(const std::string& root)
{
    // The site lies in site1/ under the data folder and its collection in site1/ under the route.
    // Path2DB and the site's ROUTE field are pointed there.
    shared = root + "_data/";
    site = shared + "site1/";
    route = root + "coll/";
    collection = route + "site1/";
    ini("MAIN", "Path2DB", shared);
    siteField("ROUTE", route);
}

int WriterHabits::refusedRuns() const
{
    int count = 0;
    // A log line counts once when it holds either message, even if it holds both.
    for (const std::string& line : klv::splitTextLines(readFile(shared + "klvcalc.log")))
        count += line.find(klv::fsText("@cIsLink")) != std::string::npos
                || line.find(klv::invalidSiteFolderText("site1")) != std::string::npos
            ? 1
            : 0;
    return count;
}

bool WriterHabits::saidPassedOver() const
{
    return readFile(shared + "klvcalc.log").find("már korábban fel lett dolgozva") != std::string::npos;
}

void WriterHabits::finish(int count, const std::string& what)
{
    // movedOn() is called first, and then close-after runs drain what is left before every record
    // is checked.
    movedOn();
    drain(Runner::CloseAfter, count);
    expectEveryRecordFiledOnce(count, what);
}

Writer::Writer(std::function<void(int)> writeRecord, int from, int to, std::chrono::milliseconds pause)
    : thread_([this, writeRecord = std::move(writeRecord), from, to, pause] {
          // The pause follows each record, the last included. done_ is set only after all records
          // from..to are written.
          for (int i = from; i < to; ++i) {
              writeRecord(i);
              std::this_thread::sleep_for(pause);
          }
          done_ = true;
      })
{
}

// Joining makes destruction wait until the writer thread has written all its records.
Writer::~Writer() { thread_.join(); }

}  // namespace writertest
