// Collectors written the ways real ones are (writerharness.h): one that keeps tele.dat open and
// writes a record every few milliseconds, one that opens the file for each record, one that
// rewrites it and renames the new file over tele.dat, one that cuts the file it holds and writes
// on, one that renames a file of its own over tele.wrk while it is read, one whose record reaches
// the file in two writes cut at any column around an import, and one whose file grows while it is
// read. Each writer is a thread writing the real file. With KLV_WRITERS_ALL_CLOSEAFTER=1 the
// writers that write beside the runs write for a minute each.

#include "batch/tests/writerharness.h"
#include "calc/tests/importfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using calctest::readFile;
using calctest::writeFile;
using namespace writertest;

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

// A record split across the hand-over by a writer that closes tele.dat between its two pieces and
// opens it again by its name: the first piece ends the file taken over, inside a field or before
// its trunk or its direction, and the second begins the next file. Neither is a call: both go to
// hibas.txt by their lines, and no call is filed with a cut number, nor as an outgoing call on no
// trunk.
TEST_F(RecordInTwoPieces, SplitAcrossTheHandOverByAWriterThatReopens)
{
    const std::string whole = recordText(1);
    for (const Runner runner : {Runner::InProcess, Runner::CloseAfter})
        for (const size_t cut : {size_t{28}, size_t{31}, size_t{34}, size_t{44}, size_t{46}}) {
            if (runner == Runner::CloseAfter && cut != 31 && !allCloseAfter())
                continue;
            SCOPED_TRACE(std::to_string(cut) + (runner == Runner::CloseAfter ? " closeafter" : ""));
            startAfresh();
            appendByName(dataFile(), 0, 1);
            writeFile(dataFile(), readFile(dataFile()) + whole.substr(0, cut));
            cycle(runner);
            writeFile(dataFile(), whole.substr(cut) + "\r\n" + record(2));
            drain(runner, 3);
            const Outcome o = outcome(3);
            EXPECT_EQ(o.filedOnce, 2) << o.text();
            EXPECT_EQ(o.filedWrong + o.doubled, 0) << o.text();
            EXPECT_EQ(readFile(collection + "hibas.txt"), whole.substr(0, cut) + "\r\n" + whole.substr(cut) + "\r\n");
        }
}

}  // namespace
