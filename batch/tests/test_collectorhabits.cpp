// Collectors' habits (writerharness.h), each against real "klvbatch /closeafter" runs, with the
// invariant checked exactly: a header line and a record changed in place and the whole file
// written anew in place, a file of the same records and more renamed over tele.wrk, the same file
// delivered again, a collector that holds its file beside one that opens it for each record, and
// the batch program killed at each step of the hand-over.

#include "batch/tests/writerharness.h"
#include "calc/tests/importfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace writertest;

// A header line at the file's start rewritten at each append and a record read before changed in
// place: nothing is read again; the file then written anew in place is read from its start, the
// calls filed before passed over and said in klvcalc.log.
TEST_F(WriterHabits, AHeaderAndARecordChangedInPlace)
{
    const auto header = [](int count, size_t width) {
        std::string text = "HEADER records=" + std::to_string(count);
        return text + std::string(width > text.size() ? width - text.size() : 0, ' ') + "\r\n";
    };
    HeldFile collector(dataFile());
    writeAll(collector.fd(), header(0, 40));
    // The same file written in place (the appending descriptor writes at its end whatever it is
    // told).
    const int editor = ::open(("/proc/self/fd/" + std::to_string(collector.fd())).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(editor, 0);
    int next = 0;
    for (const int count : {150, 20, 20}) {
        collector.write(next, next + count);
        next += count;
        const std::string h = header(next, 40);
        ASSERT_EQ(::pwrite(editor, h.data(), h.size(), 0), static_cast<ssize_t>(h.size()));
        if (next == 170) {
            // Record 60's called number, read and filed, changed in place: 0630000060 -> 0690000060.
            const off_t at = static_cast<off_t>(h.size() + 60 * record(0).size() + 27 + 2);
            ASSERT_EQ(::pwrite(editor, "9", 1, at), 1);
        }
        run();
        EXPECT_EQ(filed(), next);
    }
    EXPECT_FALSE(saidPassedOver());
    // Written anew in place: emptied, then the longer header and every record again.
    ::close(editor);
    ASSERT_EQ(::ftruncate(collector.fd(), 0), 0);
    writeAll(collector.fd(), header(next + 20, 60) + records(0, next + 20));
    next += 20;
    run();
    EXPECT_EQ(filed(), next);
    EXPECT_TRUE(saidPassedOver());
    collector.close();
    finish(next, "a header and a record changed in place");
}

// A file of the same records and more renamed over tele.wrk: it is read on from where the file it
// replaced was read, and only the more is filed.
TEST_F(WriterHabits, AFileOfTheSameRecordsAndMoreRenamedOverTeleWrk)
{
    appendByName(dataFile(), 0, 20);
    run();
    for (const int count : {40, 60}) {
        writeFile(collection + "own.tmp", records(0, count));
        fs::rename(collection + "own.tmp", collection + "tele.wrk");
        run();
        EXPECT_EQ(filed(), count);
    }
    EXPECT_FALSE(saidPassedOver());
    finish(60, "the same records and more renamed over tele.wrk");
}

// A file filed and kept as tele.bak delivered again as a new tele.dat with the same records, and
// then once more with more records: none of it is filed twice.
TEST_F(WriterHabits, TheSameFileDeliveredAgain)
{
    appendByName(dataFile(), 0, 20);
    run();
    appendByName(dataFile(), 20, 30);
    run();
    run();
    EXPECT_EQ(readFile(site + "tele.bak"), records(0, 20));
    writeFile(dataFile(), records(0, 20));
    run();
    run();
    EXPECT_EQ(filed(), 30) << "delivered again: nothing new";
    writeFile(dataFile(), records(0, 20) + records(30, 40));
    run();
    run();
    drain(Runner::CloseAfter, 40);
    expectEveryRecordFiledOnce(40, "the same file delivered again");
}

// Two collectors: one holds tele.dat open and writes now and then, one opens it by name for each
// record. The file is not moved aside while it is held, so nothing its holder writes goes where
// nobody reads.
TEST_F(WriterHabits, TwoWritersOneHoldingOneReopening)
{
    // As measured for the figures: a record every three seconds for a minute.
    const bool minute = allCloseAfter();
    const int kHeld = minute ? 20 : 5, kReopened = minute ? 300 : 50;
    auto holder = std::make_unique<HeldFile>(dataFile());
    const int held = holder->fd();
    {
        Writer holding([&](int i) { writeAll(held, record(i)); }, 0, kHeld, minute ? 3000ms : 2500ms);
        Writer reopening([&](int i) { appendByName(dataFile(), i, i + 1); }, kHeld, kHeld + kReopened, 200ms);
        while (!holding.done() || !reopening.done())
            run();
    }
    holder.reset();
    drain(Runner::CloseAfter, kHeld + kReopened);
    expectEveryRecordFiledOnce(kHeld + kReopened, "two writers, one holding, one reopening");
}

// The batch program killed (kill -9) at each step of the hand-over: at the next run every record
// is filed once; the collector is never left locked out.
TEST_F(WriterHabits, KilledAtEachStepOfTheHandOver)
{
    int next = 0;
    for (const char* point : {"handover-stop", "handover-control", "handover-renamed", "handover-released"}) {
        SCOPED_TRACE(point);
        appendByName(dataFile(), next, next + 20);
        next += 20;
        crashedRun(point);
        run();
        EXPECT_EQ(filed(), next);
        EXPECT_FALSE(fs::exists(collection + "stop"));
        EXPECT_EQ(readFile(collection + "klvcoll.ctr").substr(0, 1), std::string(1, '\0'));
    }
    drain(Runner::CloseAfter, next);
    expectEveryRecordFiledOnce(next, "killed at each step of the hand-over");
}

}  // namespace
