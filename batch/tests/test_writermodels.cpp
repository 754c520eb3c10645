// Collectors written the ways real ones are, against the timed import's cycle (the hand-over of
// tele.dat and the import of tele.wrk): one that keeps tele.dat open and writes a record every few
// milliseconds, one that opens the file for each record, one that rewrites it and renames the new
// file over tele.dat, one that cuts the file it holds and writes on, one that renames a file of
// its own over tele.wrk while it is read, one whose record reaches the file in two writes cut at
// any column around an import, and one whose file grows while it is read. Each writer is a thread
// writing the real file; the cycles run in this process (the pricing library's own entry) or as
// real "klvbatch /closeafter" runs. Whatever the writer does, every complete record it wrote is
// filed once as the call it is, or is in hibas.txt by its line: nothing is in no file, nothing
// twice, no call is filed cut.
//
// KLV_WRITERS_BIN=<program folder> runs the /closeafter cases with the klvbatch and pricing
// library of another build, and KLV_WRITERS_ALL_CLOSEAFTER=1 runs every case that way, the
// writers that write beside the runs for a minute each; each case prints its counts.

#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/timedimport.h"
#include "batch/tests/batchtestkit.h"
#include "calc/crashpoint.h"
#include "calc/import/textimp.h"
#include "calc/tests/importfixture.h"
#include "common/textlines.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "testsupport/childprocess.h"
#include "testsupport/programenvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using calctest::exec;
using calctest::fixedCallLine;
using calctest::one;
using calctest::readFile;
using calctest::rows;
using calctest::writeFile;

// Record i: extension 100-149, 08:00:00 + i seconds of March 5th 2024, the number 063 and i.
std::string recordText(int i)
{
    const int second = 8 * 3600 + i;
    char time[16], called[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", second / 3600, second / 60 % 60, second % 60);
    std::snprintf(called, sizeof called, "063%07d", i);
    return fixedCallLine(std::to_string(100 + i % 50), called, "05", "", " ", time);
}
std::string record(int i) { return recordText(i) + "\r\n"; }
std::string records(int from, int to)
{
    std::string out;
    for (int i = from; i < to; ++i)
        out += record(i);
    return out;
}

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ASSERT_GT(n, 0) << std::strerror(errno);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// What became of the records a writer wrote whole.
struct Outcome {
    int written = 0, filedOnce = 0, inErrorFile = 0, lost = 0, doubled = 0, filedWrong = 0;
    std::string text() const
    {
        return std::to_string(written) + " written: " + std::to_string(filedOnce) + " filed once, "
            + std::to_string(inErrorFile) + " in hibas.txt, " + std::to_string(lost) + " in no file, "
            + std::to_string(doubled) + " filed more than once, " + std::to_string(filedWrong) + " calls filed cut";
    }
};

enum class Runner { InProcess, CloseAfter };

class WriterModels : public calctest::ImportFixture {
protected:
    WriterModels()
    {
        layout("TESTPBX", calctest::kFixedLayout);
        klv::setUnattended(true);
    }
    ~WriterModels() override
    {
        klv::calc::observeCrashPoints({});
        klv::setUnattended(false);
    }

    std::string dat() const { return site + "DAT/"; }

    // No call filed, no raw file, nothing recorded as read.
    void startAfresh()
    {
        for (const char* table : {"TO240300.dbf", "rawreads", "rawfiles"})
            if (hasTable(dat(), table))
                exec(dat(), std::string("DROP TABLE ") + klv::quoteIdent(table));
        for (const std::string& file : {dataFile(), collection + "tele.wrk", collection + "hibas.txt",
                                        collection + "tele.bak", site + "tele.bak"})
            fs::remove(file);
    }
    std::string dataFile() const { return collection + "tele.dat"; }

public:
    static bool allCloseAfter() { return std::getenv("KLV_WRITERS_ALL_CLOSEAFTER") != nullptr; }

protected:
    // One cycle of the timed import; `act` runs once the import reaches `point` (stopped there,
    // for a real program), or after the cycle when the point is "after" or never reached.
    void cycle(Runner runner, const std::string& point = {}, const std::function<void()>& act = {})
    {
        bool acted = false;
        const auto actOnce = [&] {
            if (act && !acted) {
                acted = true;
                act();
            }
        };
        if (runner == Runner::InProcess) {
            klv::calc::observeCrashPoints([&](const char* name) {
                if (point == name)
                    actOnce();
            });
            ++cycles_;
            timed_.Felfuz(klv::batch::ImportMode::Interval, "00:00:00",
                          klv::DateTime{klv::Date{2024, 6, 1}, klv::Time::fromHms(12, 0, 0)});
            klv::calc::observeCrashPoints({});
        } else {
            closeAfter(point == "after" ? std::string() : point, actOnce);
        }
        actOnce();
    }

    // Cycles, once the writer has ended, until `expected` calls are filed or what is filed stays
    // as it is.
    void drain(Runner runner, int expected)
    {
        int64_t before = -1;
        for (int round = 0; round < 6 && filed() < expected; ++round) {
            cycle(runner);
            if (filed() == before)
                return;
            before = filed();
        }
    }

    int64_t filed()
    {
        return hasTable(dat(), "TO240300.dbf") ? std::stoll(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\"")) : 0;
    }

    // Checks records [0, count) against the monthly table and hibas.txt.
    Outcome outcome(int count)
    {
        std::map<std::string, std::vector<std::pair<std::string, std::string>>> filed;  // called -> (ext, start)
        if (hasTable(dat(), "TO240300.dbf"))
            for (const auto& r : rows(dat(), "SELECT CALLED, EXT, START FROM \"TO240300.dbf\""))
                filed[r[0]].emplace_back(r[1], r[2]);
        std::set<std::string> errorLines;
        for (const std::string& line : klv::splitTextLines(readFile(collection + "hibas.txt")))
            errorLines.insert(line);
        Outcome o;
        o.written = count;
        std::set<std::string> known;
        for (int i = 0; i < count; ++i) {
            char called[16];
            std::snprintf(called, sizeof called, "063%07d", i);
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
        for (const auto& [called, calls] : filed)
            if (!known.count(called))
                o.filedWrong += static_cast<int>(calls.size());
        return o;
    }

    void expectEveryRecordFiledOnce(int count, const std::string& what)
    {
        const Outcome o = outcome(count);
        std::cout << "[writer] " << what << ": " << o.text() << " (" << cycles_ << " cycles)\n";
        EXPECT_EQ(o.filedOnce, count) << what << ": " << o.text();
        EXPECT_EQ(o.lost + o.doubled + o.filedWrong + o.inErrorFile, 0)
            << what << ": " << o.text() << "\nKalvoBat.dbg:\n"
            << readFile(bin + "KalvoBat.dbg");
    }

private:
    // klvbatch /closeafter of the program folder; stopped at `point` (when given and reached)
    // while `act` runs.
    void closeAfter(const std::string& point, const std::function<void()>& act)
    {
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
        env.remove("KLV_TEST_STOP_AT");
        if (!point.empty())
            env.insert("KLV_TEST_STOP_AT", QString::fromStdString(point));
        std::vector<std::string> vars;
        for (const QString& v : env.toStringList())
            vars.push_back(v.toStdString());
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = bin + "klvbatch", option = "/closeafter";
        char* argv[] = {program.data(), option.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        ++cycles_;
        if (!point.empty()) {
            if (klv::testing::waitForChildStop(pid, 120s)) {
                act();
                ::kill(pid, SIGCONT);
            } else {
                return;  // ended without reaching the point (nothing to import)
            }
        }
        const std::optional<int> status = klv::testing::waitForChild(pid, 120s);
        ASSERT_TRUE(status && WIFEXITED(*status)) << "klvbatch /closeafter did not end by itself";
        if (std::getenv("KLV_WRITERS_DEBUG"))
            std::cout << "run " << cycles_ << " exit " << WEXITSTATUS(*status) << " filed " << filed() << "\n";
    }

    klv::batch::BatchLog log_{bin};
    batchtest::RecordingView view_;
    klv::batch::TimedImport timed_{shared, log_, view_, [this](int sysId) {
                                       klv::calc::TextImpRequest r;
                                       r.sysId = sysId;
                                       r.programFolder = bin;
                                       r.quietTime = 0ms;
                                       return klv::calc::TextImp(r);
                                   }};
    bool programReady_ = false;
    int cycles_ = 0;
};

// A writer thread that writes records `from` to `to`, `pause` apart, in its own way.
class Writer {
public:
    Writer(std::function<void(int)> writeRecord, int from, int to, std::chrono::milliseconds pause)
        : thread_([this, writeRecord = std::move(writeRecord), from, to, pause] {
              for (int i = from; i < to; ++i) {
                  writeRecord(i);
                  std::this_thread::sleep_for(pause);
              }
              done_ = true;
          })
    {
    }
    ~Writer() { thread_.join(); }
    bool done() const { return done_; }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The writers that write on while the cycles run.
enum class Habit {
    HoldsOpen,         // keeps tele.dat open across every hand-over and writes on
    ReopensPerRecord,  // opens tele.dat for each record
    RenamesOverDat,    // writes the whole file anew and renames it over tele.dat for each record
    GrowsWhileRead,    // a file of 40,000 records that grows while it is read and priced
};

struct WriterCase {
    const char* name;
    Habit habit;
    Runner runner;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class ConcurrentWriters : public WriterModels, public ::testing::WithParamInterface<WriterCase> {};

// Whatever the habit, all it writes is filed once: a writer that holds the file writes into the
// file that became tele.wrk, which stays where it is and is read on at each import; one that
// opens the file per record makes a new tele.dat with its next record, and tele.wrk, read to its
// end, becomes tele.bak; a rename over tele.dat after a hand-over brings back the records taken
// over with it, which are not filed again.
TEST_P(ConcurrentWriters, EveryRecordIsFiledOnce)
{
    const WriterCase& c = GetParam();
    const int first = c.habit == Habit::GrowsWhileRead ? 40000 : 0;
    // As measured for the figures: a record every 20 ms for a minute, across many runs.
    const bool minute = allCloseAfter();
    const int count = first + (minute ? 3000 : 400);
    if (first > 0)
        writeFile(dataFile(), records(0, first));
    int held = -1;
    if (c.habit == Habit::HoldsOpen || c.habit == Habit::GrowsWhileRead) {
        held = ::open(dataFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(held, 0);
    }
    const auto writeRecord = [&](int i) {
        if (held >= 0) {
            writeAll(held, record(i));
        } else if (c.habit == Habit::ReopensPerRecord) {
            const int fd = ::open(dataFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            writeAll(fd, record(i));
            ::close(fd);
        } else {
            const std::string next = collection + "tele.tmp";
            writeFile(next, readFile(dataFile()) + record(i));
            fs::rename(next, dataFile());
        }
    };
    {
        Writer writer(writeRecord, first, count, minute ? 20ms : 2ms);
        while (!writer.done())
            cycle(c.runner);
    }
    if (held >= 0)
        ::close(held);
    drain(c.runner, count);
    expectEveryRecordFiledOnce(count, c.name);
}

std::vector<WriterCase> writerCases()
{
    std::vector<WriterCase> cases{
        {"HoldsOpen", Habit::HoldsOpen, Runner::InProcess},
        {"ReopensPerRecord", Habit::ReopensPerRecord, Runner::InProcess},
        {"RenamesOverTeleDat", Habit::RenamesOverDat, Runner::InProcess},
        {"GrowsWhileRead", Habit::GrowsWhileRead, Runner::InProcess},
        {"HoldsOpen_CloseAfter", Habit::HoldsOpen, Runner::CloseAfter},
        {"ReopensPerRecord_CloseAfter", Habit::ReopensPerRecord, Runner::CloseAfter},
    };
    if (WriterModels::allCloseAfter()) {
        cases.push_back({"RenamesOverTeleDat_CloseAfter", Habit::RenamesOverDat, Runner::CloseAfter});
        cases.push_back({"GrowsWhileRead_CloseAfter", Habit::GrowsWhileRead, Runner::CloseAfter});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Habits, ConcurrentWriters, ::testing::ValuesIn(writerCases()),
                         [](const ::testing::TestParamInfo<WriterCase>& c) { return std::string(c.param.name); });

// What a writer does to the file once an import has taken it: the import has read it ("read"),
// filed its calls ("committed"), or ended ("after").
struct MomentCase {
    bool cuts;  // empties the file it holds and writes 500 records more; else renames a file of
                // 500 records of its own over tele.wrk
    const char* point;
    Runner runner;
};

std::string momentName(const ::testing::TestParamInfo<MomentCase>& c)
{
    return std::string(c.param.cuts ? "Cuts_" : "RenamesOverTeleWrk_") + c.param.point
        + (c.param.runner == Runner::InProcess ? "" : "_CloseAfter");
}

void PrintTo(const MomentCase& c, std::ostream* os) { *os << momentName(::testing::TestParamInfo<MomentCase>(c, 0)); }

class WriterMoments : public WriterModels, public ::testing::WithParamInterface<MomentCase> {};

// The records before and after are all filed: a file cut and written on, or replaced, no longer
// begins with what was read, and the next import reads it from its start.
TEST_P(WriterMoments, EveryRecordIsFiledOnce)
{
    const MomentCase& c = GetParam();
    constexpr int kFirst = 300, kRecords = 800;
    const int fd = ::open(dataFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    writeAll(fd, records(0, kFirst));
    cycle(c.runner, c.point, [&] {
        if (c.cuts) {
            ASSERT_EQ(::ftruncate(fd, 0), 0);
            for (int i = kFirst; i < kRecords; ++i)
                writeAll(fd, record(i));
        } else {
            writeFile(collection + "own.tmp", records(kFirst, kRecords));
            fs::rename(collection + "own.tmp", collection + "tele.wrk");
        }
    });
    ::close(fd);
    drain(c.runner, kRecords);
    expectEveryRecordFiledOnce(kRecords, momentName(::testing::TestParamInfo<MomentCase>(c, 0)));
}

std::vector<MomentCase> momentCases()
{
    std::vector<MomentCase> cases;
    for (bool cuts : {true, false}) {
        for (const char* point : {"read", "committed", "after"})
            cases.push_back({cuts, point, Runner::InProcess});
        for (const char* point : {"read", "committed", "after"})
            if (std::string(point) == "read" || WriterModels::allCloseAfter())
                cases.push_back({cuts, point, Runner::CloseAfter});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Points, WriterMoments, ::testing::ValuesIn(momentCases()), momentName);

// A record that reaches the file in two writes, cut at a column, with an import between them:
// the writer keeps the file open throughout, or opens it for each record (and so holds it
// between the two pieces). The second piece comes once the import has read the file, once it
// has filed its calls, or after it.
struct CutCase {
    bool holdsOpen;
    const char* point;
    size_t cut;
    Runner runner;
};

class RecordInTwoPieces : public WriterModels {
protected:
    void run(const CutCase& c)
    {
        const std::string whole = record(1);
        int fd = ::open(dataFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        writeAll(fd, record(0));
        writeAll(fd, whole.substr(0, c.cut));
        cycle(c.runner, c.point, [&] { writeAll(fd, whole.substr(c.cut)); });
        if (!c.holdsOpen) {
            ::close(fd);
            fd = ::open(dataFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
        }
        writeAll(fd, record(2));
        ::close(fd);
        drain(c.runner, 3);
        const Outcome o = outcome(3);
        expectEveryRecordFiledOnce(3,
                                   std::string(c.holdsOpen ? "holds its file" : "opens it per record") + ", cut at "
                                       + std::to_string(c.cut) + ", second piece at " + c.point);
        ++cases_;
        right_ += o.filedOnce == 3 && o.filedWrong == 0 ? 1 : 0;
        lost_ += o.lost > 0 || o.inErrorFile > 0 ? 1 : 0;
        wrong_ += o.filedWrong > 0 ? 1 : 0;
        doubled_ += o.doubled > 0 ? 1 : 0;
    }
    ~RecordInTwoPieces() override
    {
        std::cout << "[writer] records in two pieces: " << cases_ << " cases: " << right_ << " right, " << lost_
                  << " with a record never filed, " << wrong_ << " with a call filed cut, " << doubled_
                  << " with a record filed twice\n";
    }
    int cases_ = 0, right_ = 0, lost_ = 0, wrong_ = 0, doubled_ = 0;
};

// Every column of the record and its line end for a writer that keeps its file open, the columns
// where the fields begin for the other habit and moments, in this process.
TEST_F(RecordInTwoPieces, CutAtEveryColumn)
{
    const size_t length = record(1).size();
    const std::vector<size_t> fieldColumns{1, 6, 13, 20, 27, 44, 46, 68, 69};
    std::vector<CutCase> cases;
    for (size_t cut = 1; cut < length; ++cut)
        cases.push_back({true, "after", cut, Runner::InProcess});
    for (size_t cut : fieldColumns) {
        cases.push_back({false, "after", cut, Runner::InProcess});
        cases.push_back({true, "read", cut, Runner::InProcess});
        cases.push_back({false, "committed", cut, Runner::InProcess});
    }
    if (allCloseAfter())
        for (CutCase& c : cases)
            c.runner = Runner::CloseAfter;
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cut) + " " + c.point + (c.holdsOpen ? " holds" : " per record"));
        startAfresh();
        run(c);
        if (HasFailure() && !allCloseAfter())
            return;
    }
}

// A few of them as the batch program runs.
TEST_F(RecordInTwoPieces, UnderTheBatchProgram)
{
    for (const CutCase& c :
         {CutCase{true, "read", 28, Runner::CloseAfter}, CutCase{false, "read", 69, Runner::CloseAfter},
          CutCase{true, "after", 45, Runner::CloseAfter}}) {
        SCOPED_TRACE(std::to_string(c.cut) + " " + c.point + (c.holdsOpen ? " holds" : " per record"));
        startAfresh();
        run(c);
    }
}

}  // namespace
