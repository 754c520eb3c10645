// tele.wrk read forward in place: where a reading ends (the last complete line, whatever ends
// the lines), a last line left for a later reading and read once it stayed as it was left, a
// two-line record whose lines fall into two readings, a name that leads out of the site's
// folders, and a backup that cannot be written.

#include "calc/import/rawreading.h"
#include "calc/import/textimp.h"
#include "calc/tests/importfixture.h"
#include "common/crashpoint.h"
#include "platform/fs/fswords.h"
#include "platform/security/sha256.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace calctest;
using namespace klv::calc;
using klv::observeCrashPoints;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

TEST(CompleteLinesEnd, AfterTheLastLineEndThatNothingCanStillComplete)
{
    const struct {
        std::string bytes;
        size_t end;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"abc\n", 4},
        {"abc\r\n", 5},
        {"abc\r", 0},       // its line feed may follow
        {"abc\r\r", 0},     // CR CR LF is one line end
        {"abc\rdef", 4},    // a carriage return alone ended it
        {"abc\ndef\r", 4},  //
        {"abc\r\ndef\r\nxy", 10},
        {"abc\n\r", 4},  // a stray carriage return after the line feed belongs to it: read next time
    };
    for (const auto& c : cases)
        EXPECT_EQ(completeLinesEnd(c.bytes), c.end) << ::testing::PrintToString(c.bytes);
}

class CollectionFile : public ImportFixture {
protected:
    CollectionFile()
    {
        layout("TESTPBX", kFixedLayout);
        request.sysId = 1;
        request.programFolder = bin;
        request.quietTime = std::chrono::milliseconds(0);
    }
    int textImp() { return TextImp(request); }
    std::string call(int i) { return fixedCallLine("100", "066212345" + std::to_string(i), "05"); }
    int64_t filed()
    {
        return hasTable(dat(), "TO240300.dbf") ? std::stoll(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\"")) : 0;
    }
    void append(const std::string& bytes)
    {
        std::ofstream(collection + "tele.wrk", std::ios::binary | std::ios::app) << bytes;
    }

    TextImpRequest request;
};

// A last line without its line end may be a record still being written: it is left, and read
// once a later import finds the file as this one left it. Whole by then, it is a call; cut, it
// goes to hibas.txt by its line.
TEST_F(CollectionFile, ALastLineWithoutItsEndIsReadOnceItStayedAsItWasLeft)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n" + call(2).substr(0, 30));
    EXPECT_EQ(textImp(), 1);
    append(call(2).substr(30));
    EXPECT_EQ(textImp(), 0) << "grown since, but still without its end";
    EXPECT_EQ(textImp(), 1) << "as the last import left it";
    EXPECT_EQ(filed(), 2);
    EXPECT_EQ(readFile(collection + "hibas.txt"), "");

    append("\r\n" + call(3).substr(0, 20));
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(readFile(collection + "hibas.txt"), call(3).substr(0, 20) + "\r\n") << "a cut record, by its line";
    EXPECT_EQ(filed(), 2);
    EXPECT_EQ(readFile(collection + "tele.wrk"), call(1) + "\r\n" + call(2) + "\r\n" + call(3).substr(0, 20))
        << "the file is where it was, whole";
}

// A collection folder whose time stamps come from another clock (a file server's that lags, a
// writer's own) makes a file look older than it is: how long the file stayed as it is is told by
// this machine's clock, between the looks of the imports. Each writer here writes once more while
// the import waits for the quiet time.
class QuietTime : public CollectionFile {
protected:
    QuietTime() { request.quietTime = std::chrono::minutes(1); }
    void stampAnHourBack()
    {
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, (collection + "tele.wrk").c_str(), times, 0), 0);
    }
    // An import that runs `write` once it waits for the file to stay as it is; after the import
    // when it never does.
    int importWriting(const std::function<void()>& write)
    {
        bool written = false;
        observeCrashPoints([&](const char* point) {
            if (!written && std::string(point) == "watching") {
                written = true;
                write();
            }
        });
        const int calls = textImp();
        observeCrashPoints({});
        if (!written)
            write();
        return calls;
    }
};

TEST_F(QuietTime, ALastLineWithoutItsEndWaitsForItsWriter)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n" + call(2).substr(0, 30));
    stampAnHourBack();
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(importWriting([&] { append(call(2).substr(30) + "\r\n"); }), 0) << "the record was being written";
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(filed(), 2);
    EXPECT_EQ(one(dat(), "SELECT MAX(CALLED) FROM \"TO240300.dbf\""), "0662123452");
    EXPECT_EQ(readFile(collection + "hibas.txt"), "");
}

TEST_F(QuietTime, AFileWrittenOnIsNotMovedAside)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n");
    writeFile(collection + "tele.dat", "");
    stampAnHourBack();
    const int held = ::open((collection + "tele.wrk").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_EQ(importWriting([&] {
                  const std::string late = call(2) + "\r\n";
                  EXPECT_EQ(::write(held, late.data(), late.size()), static_cast<ssize_t>(late.size()));
              }),
              1);
    ::close(held);
    EXPECT_EQ(readFile(collection + "tele.wrk"), call(1) + "\r\n" + call(2) + "\r\n") << "still written";
    request.quietTime = std::chrono::milliseconds(0);
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(filed(), 2);
    EXPECT_EQ(readFile(site + "tele.bak"), call(1) + "\r\n" + call(2) + "\r\n");
}

// A store whose record of how far files were read was made by an earlier version (one row per
// path, with the digest of all bytes read): the file that still begins with those bytes is read
// on from where it was, and its row becomes one of this version.
TEST_F(CollectionFile, ARecordOfAnEarlierVersionIsReadOn)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n");
    EXPECT_EQ(textImp(), 1);
    exec(dat(), "DROP TABLE rawprogress");
    exec(dat(),
         "CREATE TABLE rawreads (NAME TEXT PRIMARY KEY NOT NULL, SIZE DECIMAL(20) NOT NULL, DIGEST CHAR(64) "
         "NOT NULL, SEENSIZE DECIMAL(20), SEENTIME DECIMAL(20), CARRY TEXT, ERRFILE TEXT, ERRSIZE DECIMAL(20), "
         "DT TIMESTAMP)");
    // As the earlier version's last look left it: the file as it is now.
    struct stat st {};
    ASSERT_EQ(::stat((collection + "tele.wrk").c_str(), &st), 0);
    const int64_t modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    exec(dat(),
         "INSERT INTO rawreads (NAME, SIZE, DIGEST, SEENSIZE, SEENTIME) VALUES ('" + collection + "tele.wrk', "
             + std::to_string(call(1).size() + 2) + ", '" + klv::sha256Hex(call(1) + "\r\n") + "', "
             + std::to_string(st.st_size) + ", " + std::to_string(modified) + ")");
    // Found so by an import with nothing new, the file gets a row of this version at once: the
    // next import does not read all it read once more.
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM rawprogress"), "1");
    append(call(2) + "\r\n");
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(filed(), 2);
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM rawreads"), "0") << "the old row made way for a new one";
    append(call(3) + "\r\n");
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(filed(), 3);
}

// A two-line record (a header and its detail lines) whose lines reach the file across imports:
// the header read by one reading pairs with the details read by the next.
TEST_F(CollectionFile, ATwoLineRecordSplitBetweenReadingsIsOneRecord)
{
    layout("A4400 text", {{"IDP1", 6}, {"IDC1", "D"}, {"EXTP", 2}, {"EXTL", 3}, {"CALLP", 7}, {"CALLL", 10}});
    siteType("A4400 text");
    writeFile(collection + "tele.wrk", "H100 \nD0662123451\n");
    EXPECT_EQ(textImp(), 1);
    append("D0662123452\n");
    EXPECT_EQ(textImp(), 1);
    append("H200 \nD0662123453\n");
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(readFile(collection + "hibas.txt"), "\r\n") << "only the empty pending line of the file's start";
    EXPECT_THAT(rows(dat(), "SELECT EXT, CALLED FROM \"TO900100.dbf\" ORDER BY CALLED"),
                ElementsAre(ElementsAre("100", "0662123451"), ElementsAre("100", "0662123452"),
                            ElementsAre("200", "0662123453")));
}

// A raw file laid as a link is not read, whether it leads out of the site's folders or stays in
// them: nothing of it is filed or copied into hibas.txt, and the run names the link.
TEST_F(CollectionFile, ALinkIsRefusedByItsName)
{
    const std::string secret = temp.sub("elsewhere") + "secret.txt";
    writeFile(secret, call(1) + "\r\nnot a call\r\n");
    ::chmod(secret.c_str(), 0600);
    writeFile(collection + "tele.1", call(2) + "\r\n");
    for (const std::string& target : {secret, collection + "tele.1"}) {
        SCOPED_TRACE(target);
        fs::remove(collection + "tele.wrk");
        fs::create_symlink(target, collection + "tele.wrk");
        notifier.clear();
        EXPECT_EQ(textImp(), 0);
        const std::string said = collection + "tele.wrk: " + klv::fsText("@cIsLink") + ", ezért nem lett beolvasva.";
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(said)));
        EXPECT_THAT(calcLog(), Contains(HasSubstr(said)));
        EXPECT_EQ(filed(), 0);
        EXPECT_FALSE(fs::exists(collection + "hibas.txt") && !readFile(collection + "hibas.txt").empty());
    }
}

// hibas.txt laid as a link to tele.wrk: the import refuses it, and the lines an unfinished
// reading wrote are never taken back through it (it would cut tele.wrk, which grew meanwhile).
TEST_F(CollectionFile, AnErrorFileThatIsALinkCutsNothing)
{
    writeFile(collection + "tele.wrk", "not a call\r\n" + call(1) + "\r\n");
    fs::create_symlink(collection + "tele.wrk", collection + "hibas.txt");
    EXPECT_EQ(textImp(), 0);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr(collection + "hibas.txt")));
    append(call(2) + "\r\n");
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(readFile(collection + "tele.wrk"), "not a call\r\n" + call(1) + "\r\n" + call(2) + "\r\n");
    fs::remove(collection + "hibas.txt");
    EXPECT_EQ(textImp(), 2);
}

// The site's tele.bak cannot be written (a folder took its name): the run says so and keeps the
// file read to its end in the collection folder instead, so that the next hand-over finds the
// name free. When that cannot be written either, tele.wrk stays and the next import tries again.
TEST_F(CollectionFile, ABackupThatCannotBeWrittenNeverHoldsTheNextHandOver)
{
    fs::create_directories(site + "tele.bak/x");
    writeFile(collection + "tele.wrk", call(1) + "\r\n");
    writeFile(collection + "tele.dat", "");
    EXPECT_EQ(textImp(), 1);
    EXPECT_THAT(messages(),
                ElementsAre(AllOf(HasSubstr(site + "tele.bak"),
                                  HasSubstr("a fájl itt maradt meg helyette: " + collection + "tele.bak"))));
    EXPECT_FALSE(fs::exists(collection + "tele.wrk"));
    EXPECT_EQ(readFile(collection + "tele.bak"), call(1) + "\r\n");

    fs::remove(collection + "tele.bak");
    fs::create_directories(collection + "tele.bak/x");
    writeFile(collection + "tele.wrk", call(2) + "\r\n");
    notifier.clear();
    EXPECT_EQ(textImp(), 1);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr(collection + "tele.bak")));
    EXPECT_EQ(readFile(collection + "tele.wrk"), call(2) + "\r\n") << "stays for the next import";
    fs::remove_all(site + "tele.bak");
    notifier.clear();
    EXPECT_EQ(textImp(), 0);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(readFile(site + "tele.bak"), call(2) + "\r\n");
    EXPECT_EQ(filed(), 2);
}

// A collector that let go of tele.wrk (a new tele.dat, two quiet seconds) opens it once more and
// writes a record just as the import moves the file aside: the record reached the file that
// became tele.bak, and is filed all the same.
TEST_F(CollectionFile, ARecordWrittenAsTheFileIsMovedIsFiled)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n");
    writeFile(collection + "tele.dat", "");
    const std::string late = call(2) + "\r\n";
    observeCrashPoints([&](const char* point) {
        if (std::string(point) == "moving")
            append(late);
    });
    EXPECT_EQ(textImp(), 2);
    observeCrashPoints({});
    EXPECT_EQ(filed(), 2);
    EXPECT_EQ(readFile(site + "tele.bak"), call(1) + "\r\n" + late);
    EXPECT_FALSE(fs::exists(collection + "tele.wrk"));
}

// A writer that lays its file out at its full size (NUL bytes) and writes its records over them in
// place: the room left is no line, read only once filled, however long it stays so.
TEST_F(CollectionFile, RoomOfNulBytesLaidOutByItsWriterIsReadOnceFilled)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n" + std::string(8192, '\0'));
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(textImp(), 0);
    {
        std::fstream file(collection + "tele.wrk", std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(call(1).size() + 2));
        file << call(2) << "\r\n";
    }
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(filed(), 2);
    EXPECT_EQ(readFile(collection + "hibas.txt"), "");
}

// A collector that still holds the file open for writing, while another makes a new tele.dat:
// the file is never moved aside while it is held, however long it stays unchanged, and
// klvcalc.log names the process that holds the new tele.dat up.
TEST_F(CollectionFile, AFileHeldForWritingIsNotMovedAside)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n");
    writeFile(collection + "tele.dat", "");
    const int held = ::open((collection + "tele.wrk").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(textImp(), 0);
    EXPECT_TRUE(fs::exists(collection + "tele.wrk")) << "held";
    EXPECT_THAT(calcLog(),
                Contains(AllOf(HasSubstr(collection + "tele.wrk: a(z) " + std::to_string(::getpid()) + " ("),
                               HasSubstr("írásra nyitva tartja, így a(z) " + collection + "tele.dat addig vár"))));
    const std::string late = call(2) + "\r\n";
    EXPECT_EQ(::write(held, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    ::close(held);
    EXPECT_EQ(textImp(), 1);
    EXPECT_FALSE(fs::exists(collection + "tele.wrk")) << "let go";
    EXPECT_EQ(readFile(site + "tele.bak"), call(1) + "\r\n" + late);
    EXPECT_EQ(filed(), 2);
}

// A collector that held tele.wrk when it was moved aside (one of another user, whom this machine
// does not show) writes into tele.bak: what reached the backup is read before anything replaces
// it, and a backup written since the last look makes the next tele.wrk wait for the next import.
TEST_F(CollectionFile, ABackupWrittenAfterItsMoveIsReadBeforeItIsReplaced)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n");
    writeFile(collection + "tele.dat", "");
    EXPECT_EQ(textImp(), 1);
    ASSERT_EQ(readFile(site + "tele.bak"), call(1) + "\r\n");
    std::ofstream(site + "tele.bak", std::ios::binary | std::ios::app) << call(2) << "\r\n";
    writeFile(collection + "tele.wrk", call(3) + "\r\n");
    EXPECT_EQ(textImp(), 2) << "the new file, and what reached the backup";
    EXPECT_TRUE(fs::exists(collection + "tele.wrk")) << "the backup was written since the last look";
    EXPECT_EQ(textImp(), 0);
    EXPECT_FALSE(fs::exists(collection + "tele.wrk"));
    EXPECT_EQ(readFile(site + "tele.bak"), call(3) + "\r\n");
    EXPECT_EQ(filed(), 3);
}

// A reading of tele.bak cut short after it wrote its rejected lines (a killed import), then a
// reading of tele.wrk that filed its calls and rejected lines of its own: the backup's next
// reading takes back only what is its own. Each rejected line is in hibas.txt once.
TEST_F(CollectionFile, AReadingCutShortTakesBackOnlyItsOwnRejectedLines)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n");
    writeFile(collection + "tele.dat", "");
    EXPECT_EQ(textImp(), 1);
    std::ofstream(site + "tele.bak", std::ios::binary | std::ios::app) << "BACKUP'S\r\n" << call(2) << "\r\n";
    writeFile(collection + "tele.wrk", "");
    observeCrashPoints([](const char* point) {
        if (std::string(point) == "read")
            throw std::runtime_error("killed");
    });
    textImp();
    observeCrashPoints({});
    ASSERT_EQ(readFile(collection + "hibas.txt"), "BACKUP'S\r\n");
    append("WORK FILE'S\r\n" + call(3) + "\r\n");
    EXPECT_EQ(textImp(), 2);
    EXPECT_EQ(filed(), 3);
    const std::string rejected = readFile(collection + "hibas.txt");
    EXPECT_THAT(rejected, HasSubstr("WORK FILE'S\r\n"));
    EXPECT_EQ(rejected.size(), std::string("BACKUP'S\r\nWORK FILE'S\r\n").size()) << rejected;
}

// A record changed in place among the last bytes read (which tell whether the file still holds
// what was read): the file is read again from its start, the calls filed before are passed over,
// said in klvcalc.log, and the record changed is filed as the call it now is.
TEST_F(CollectionFile, ARecordChangedInPlaceAmongTheLastBytesReadIsFiledAsItIsNow)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n" + call(2) + "\r\n");
    EXPECT_EQ(textImp(), 2);
    {
        std::fstream file(collection + "tele.wrk", std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(call(1).size() + 2 + 27 + 9));
        file << '9';
    }
    append(call(3) + "\r\n");
    EXPECT_EQ(textImp(), 2) << "the record as it is now, and the new one";
    EXPECT_EQ(filed(), 4);
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\" WHERE CALLED = '0662123459'"), "1");
    EXPECT_THAT(calcLog(), Contains(HasSubstr("tele.wrk: 1 hívása már korábban fel lett dolgozva")));
}

// A new file whose first record differs from the last one filed only in its PIN code (which the
// duplicate rule leaves aside): another person's call of the same second, filed as its own.
TEST_F(CollectionFile, ARecordThatDiffersOnlyInItsPinCodeIsACallOfItsOwn)
{
    std::map<std::string, klv::Value> withPin = kFixedLayout;
    withPin.erase("NevP");
    withPin.erase("NevL");
    withPin["PINP"] = 49;
    withPin["PINL"] = 4;
    layout("TESTPBX", withPin);
    const auto pinCall = [&](const std::string& pin) { return fixedCallLine("100", "0662123451", "05", pin); };
    writeFile(collection + "tele.wrk", pinCall("") + "\r\n");
    writeFile(collection + "tele.dat", "");
    EXPECT_EQ(textImp(), 1);
    ASSERT_FALSE(fs::exists(collection + "tele.wrk"));
    writeFile(collection + "tele.wrk", pinCall("4711") + "\r\n" + call(2) + "\r\n");
    EXPECT_EQ(textImp(), 2);
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\" WHERE CALLED = '0662123451'"), "2");
    exec(dat(), "DELETE FROM rawprogress");
    EXPECT_EQ(textImp(), 0) << "read again from its start: both records were filed";
    EXPECT_EQ(filed(), 3);
}

// A collector that empties tele.wrk and writes every record of it anew, found by an import midway:
// the records it wrote so far are passed over, and so are the others once they come; only the new
// ones are filed.
TEST_F(CollectionFile, AFileWrittenAnewInPlaceFoundMidwayFilesEachCallOnce)
{
    const auto calls = [&](int from, int to) {
        std::string bytes;
        for (int i = from; i < to; ++i)
            bytes += call(i) + "\r\n";
        return bytes;
    };
    writeFile(collection + "tele.wrk", calls(1, 7));
    EXPECT_EQ(textImp(), 6);
    std::ofstream(collection + "tele.wrk", std::ios::binary | std::ios::trunc) << calls(1, 3);
    EXPECT_EQ(textImp(), 0);
    append(calls(3, 8));
    EXPECT_EQ(textImp(), 1) << "only the record that is new";
    append(calls(8, 9));
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(filed(), 8);
}

// The calls filed before are recognised as many times as they were filed: a file that holds a
// call twice files it twice, and read again from its start (its record deleted) passes both.
TEST_F(CollectionFile, ACallTwiceInAFileIsPassedOverTwice)
{
    writeFile(collection + "tele.wrk", call(1) + "\r\n" + call(1) + "\r\n" + call(2) + "\r\n");
    EXPECT_EQ(textImp(), 3);
    exec(dat(), "DELETE FROM rawprogress");
    append(call(1) + "\r\n");
    EXPECT_EQ(textImp(), 1) << "the third of its kind";
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\" WHERE CALLED = '0662123451'"), "3");
    EXPECT_THAT(calcLog(), Contains(HasSubstr("3 hívása már korábban fel lett dolgozva")));
}

// A collector that empties the file it holds while it is read and writes it anew, more than a
// block of it before the reading's next block: the reading stops at what it read of the old
// content, and the next import reads the new one from its start. Every call is filed once as
// the call it is; none is made of the old content's end and the new content's middle.
TEST_F(CollectionFile, AFileEmptiedAndWrittenAnewWhileReadIsReadAnewWhole)
{
    const auto calls = [](const char* prefix, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += fixedCallLine("100", prefix + std::to_string(100000 + i), "05") + "\r\n";
        return out;
    };
    constexpr int kCalls = 6000;  // the reading hands its first rows on after 2000 of them
    const int held = ::open((collection + "tele.wrk").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    const std::string old = calls("0661", kCalls), anew = calls("0662", kCalls);
    ASSERT_EQ(::write(held, old.data(), old.size()), static_cast<ssize_t>(old.size()));
    bool emptied = false;
    observeCrashPoints([&](const char* point) {
        if (emptied || std::string(point) != "reading")
            return;
        emptied = true;
        EXPECT_EQ(::ftruncate(held, 0), 0);
        EXPECT_EQ(::write(held, anew.data(), anew.size()), static_cast<ssize_t>(anew.size()));
    });
    textImp();
    observeCrashPoints({});
    ::close(held);
    ASSERT_TRUE(emptied);
    textImp();
    std::map<std::string, int> filedOld, filedNew, other;
    for (const auto& r : rows(dat(), "SELECT CALLED, COUNT(*) FROM \"TO240300.dbf\" GROUP BY CALLED"))
        (r[0].starts_with("0661") ? filedOld : r[0].starts_with("0662") ? filedNew : other)[r[0]] = std::stoi(r[1]);
    EXPECT_EQ(filedNew.size(), size_t{kCalls}) << "the new content, whole";
    EXPECT_GE(filedOld.size(), size_t{2000}) << "what was read of the old content before it went";
    EXPECT_THAT(other, IsEmpty()) << "no call made of two contents";
    EXPECT_THAT(calcLog(), Contains(HasSubstr("tele.wrk: a fájl megrövidült olvasás közben")));
    for (const auto* filed : {&filedOld, &filedNew})
        for (const auto& [called, count] : *filed)
            EXPECT_EQ(count, 1) << called;
    EXPECT_EQ(readFile(collection + "hibas.txt"), "");
}

// The stream of a reading: the line-end bytes that belong to the line read before are passed
// over, so is a byte-order mark at the file's start, and a file shorter than the reading's end
// (cut while read) gives its complete lines only.
TEST_F(CollectionFile, AReadingGivesWholeLinesOnly)
{
    const std::string path = collection + "raw.txt";
    const klv::FolderHandle folder = klv::FolderHandle::open(collection);
    writeFile(path, "one\n\r\ntwo\r\nthr");
    RawReading first(folder, "raw.txt");
    std::ostringstream a;
    a << first.stream(4).rdbuf();
    EXPECT_EQ(a.str(), "one\n");
    std::ostringstream b;
    b << first.stream(100).rdbuf();
    EXPECT_EQ(b.str(), "two\r\n") << "the CR LF after one's line feed passed over, thr not whole";
    EXPECT_TRUE(first.cutWhileRead());
    EXPECT_EQ(first.offset(), 11u);

    writeFile(path + ".bom", "\xEF\xBB\xBFone\n");
    RawReading marked(folder, "raw.txt.bom");
    std::ostringstream c;
    c << marked.stream(7).rdbuf();
    EXPECT_EQ(c.str(), "one\n") << "a UTF-8 byte-order mark is no part of the first line";

    const RawProgressRecord record(dat());
    record.note(first.progress());
    RawReading again(folder, "raw.txt", &record);
    EXPECT_EQ(again.offset(), 11u) << "the file still holds what was read";
    EXPECT_EQ(again.start(), RawReading::Start::ReadOn);
    writeFile(path, "ONE\n\r\ntwo\r\nthree\r\n");
    RawReading rewritten(folder, "raw.txt", &record);
    EXPECT_EQ(rewritten.offset(), 0u) << "a file that no longer holds it is read from its start";
    EXPECT_EQ(rewritten.start(), RawReading::Start::Changed);
    writeFile(collection + "other.txt", "another\n");
    RawReading unknown(folder, "other.txt", &record);
    EXPECT_EQ(unknown.start(), RawReading::Start::New);
}

}  // namespace
