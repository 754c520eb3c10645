#pragma once
// The writer-model harness: collectors and administrators written the ways real ones are, against
// the timed import's cycle (the hand-over of tele.dat and the import of tele.wrk), which runs in
// this process (the pricing library's own entry) or as real "klvbatch /closeafter" runs. A
// writer writes numbered records; the invariant is checked exactly: every complete record
// written is filed once as the call it is, or is in hibas.txt by its line; nothing is in no
// file, nothing twice, no call is filed cut.
//
// KLV_WRITERS_BIN=<program folder> runs the /closeafter cases with the klvbatch and pricing
// library of another build, and KLV_WRITERS_ALL_CLOSEAFTER=1 runs every case that way; each case
// prints its counts.

#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/timedimport.h"
#include "batch/tests/batchtestkit.h"
#include "calc/tests/importfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace writertest {

using calctest::exec;
using calctest::one;
using calctest::readFile;
using calctest::writeFile;

// Record i: extension 100-149, 08:00:00 + i seconds of March 5th 2024, the number 063 and i.
std::string recordText(int i);
std::string record(int i);  // with its CR LF
std::string records(int from, int to);
// The called number of record i.
std::string calledOf(int i);

void writeAll(int fd, std::string_view bytes);

// What became of the records a writer wrote whole.
struct Outcome {
    int written = 0, filedOnce = 0, inErrorFile = 0, lost = 0, doubled = 0, filedWrong = 0;
    std::string text() const;
};

enum class Runner { InProcess, CloseAfter };

class WriterModels : public calctest::ImportFixture {
protected:
    WriterModels();
    ~WriterModels() override;

    std::string dat() const { return site + "DAT/"; }
    std::string dataFile() const { return collection + "tele.dat"; }

    // No call filed, no raw file, nothing recorded as read.
    void startAfresh();

public:
    static bool allCloseAfter();

protected:
    // One cycle of the timed import; `act` runs once the import reaches `point` (stopped there,
    // for a real program), or after the cycle when the point is "after" or never reached.
    void cycle(Runner runner, const std::string& point = {}, const std::function<void()>& act = {});
    // A klvbatch /closeafter run that kills itself at `point` (KLV_TEST_CRASH_AT).
    void crashedRun(const std::string& point);

    // Cycles, once the writer has ended, until `expected` calls are filed or what is filed stays
    // as it is.
    void drain(Runner runner, int expected);

    int64_t filed();

    // Checks records [0, count) against the monthly table and hibas.txt.
    Outcome outcome(int count);
    void expectEveryRecordFiledOnce(int count, const std::string& what);

    int cycles_ = 0;

private:
    void closeAfter(const std::string& point, const std::function<void()>& act, const char* how = "KLV_TEST_STOP_AT");

    klv::batch::BatchLog log_{bin};
    batchtest::RecordingView view_;
    klv::batch::TimedImport timed_;
    bool programReady_ = false;
};

// A collector that holds its file open and appends numbered records to it.
class HeldFile {
public:
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    int fd() const { return fd_; }
    void write(int from, int to) const;
    void close();

private:
    int fd_;
};

// A collector that opens the file by its name for each batch of records [from, to).
void appendByName(const std::string& path, int from, int to);

// The harness as administrators' and collectors' habits use it: real klvbatch /closeafter runs.
class WriterHabits : public WriterModels {
protected:
    void run() { cycle(Runner::CloseAfter); }
    // A collector that moved on: a new, empty tele.dat beside tele.wrk.
    void movedOn() { appendByName(dataFile(), 0, 0); }
    // The installation's data and collection folders now lie under `root`, the site's route and
    // the program's data folder set to them.
    void useInstallationAt(const std::string& root);
    // The imports that refused the collection folder as a link, as klvcalc.log names them.
    int refusedRuns() const;
    // klvcalc.log says that calls filed before were passed over.
    bool saidPassedOver() const;
    // The collector moved on; the runs go on until records [0, count) are filed, and are checked.
    void finish(int count, const std::string& what);
};

// A writer thread that writes records `from` to `to`, `pause` apart, in its own way.
class Writer {
public:
    Writer(std::function<void(int)> writeRecord, int from, int to, std::chrono::milliseconds pause);
    ~Writer();
    bool done() const { return done_; }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace writertest
