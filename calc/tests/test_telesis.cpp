// The TELESIS preparation: line kinds, PIN partners, joined call parts, the waiting list kept
// between imports, and the prepared tele.wrk that a failed pricing leaves behind.

#include "calc/import/telesis.h"
#include "calc/tests/importfixture.h"
#include "platform/fs/fswords.h"
#include "testsupport/childprocess.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace calctest;
using namespace klv::calc;
using namespace klv::calc::telesis;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A raw TELESIS line of 110 characters: "A", a date, the given columns.
Line mk(std::initializer_list<std::pair<int, std::string>> fields, const std::string& date = "20240305")
{
    std::string text = place({{1, "A"}, {3, date}, {110, "|"}});
    for (const auto& [column, value] : fields)
        text.replace(static_cast<size_t>(column) - 1, value.size(), value);
    return fromUtf8(text);
}

std::string at(const Line& line, int column, int length) { return toUtf8(copyAt(line, column, length)); }

}  // namespace

TEST(TelesisLines, ColumnHelpers)
{
    Line l = fromUtf8("A 20240305 x");
    EXPECT_EQ(TelesisDate(l), (klv::Date{2024, 3, 5}));
    EXPECT_EQ(TelesisDayNumber(l), 20240305);
    EXPECT_FALSE(TelesisDate(fromUtf8("A 20240230")));
    EXPECT_EQ(TelesisTimeSeconds(l), 0) << "shorter than 56";

    Line t = mk({{48, "01:0 : 5"}});
    EXPECT_EQ(TelesisTimeSeconds(t), 3605) << "blank digits count as 0";
    SetTelesisTime(t, 7384);
    EXPECT_EQ(at(t, 48, 8), "02:03:04");
    SetTelesisTime(t, -5);
    EXPECT_EQ(at(t, 48, 8), "00:00:00");
    Line shortLine = fromUtf8(std::string(54, ' '));
    SetTelesisTime(shortLine, 60);
    EXPECT_EQ(shortLine.size(), 54u) << "a line of 54 characters has no time";

    // Writes past the end pad the line, reads past the end give less.
    Line s = fromUtf8("abc");
    replaceAt(s, 6, 2, U"XY");
    EXPECT_EQ(toUtf8(s), "abc  XY");
    EXPECT_EQ(toUtf8(copyAt(s, 6, 10)), "XY");
    EXPECT_EQ(toUtf8(endingAt(s, 2, 5)), "ab");
    insertAt(s, 1, U">");
    eraseAt(s, 100, 3);
    EXPECT_EQ(toUtf8(s), ">abc  XY");
}

TEST(TelesisPreparation, LineKinds)
{
    TelesisPreparation prep(TelesisSettings{}, {});
    std::vector<Line> out;
    struct Rejected {
        const char* what;
        Line line;
    } rejected[] = {
        {"108 characters", fromUtf8("A 20240305" + std::string(98, ' '))},
        {"not an A line", fromUtf8("B 20240305" + std::string(100, ' '))},
        {"no date", mk({}, "20240230")},
    };
    for (const Rejected& r : rejected)
        EXPECT_FALSE(prep.process(r.line, out)) << r.what;

    // "PlSHot": marked I, the trunk part and the extension change places.
    EXPECT_TRUE(prep.process(mk({{12, "PlSHot"}, {25, "ABCD"}, {34, "WXYZ"}}), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(at(out[0], 72, 1), "I");
    EXPECT_EQ(at(out[0], 25, 4), "WXYZ");
    EXPECT_EQ(at(out[0], 34, 4), "WBCD") << "the three characters that ended at 28 now end at 37";

    // "UCdiv" of the trunk start: four characters at 73 become "0", three blanks go in at 93.
    out.clear();
    EXPECT_TRUE(prep.process(mk({{12, "UCdiv"}, {34, "3"}, {73, "1234"}, {77, "REST"}, {100, "xy"}}), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(at(out[0], 72, 6), "O0REST");
    EXPECT_EQ(at(out[0], 93, 3), "   ");
    EXPECT_EQ(at(out[0], 100, 2), "xy") << "what followed stays in its columns";
    EXPECT_EQ(out[0].size(), 110u);

    // A line of no use is dropped, not rejected.
    out.clear();
    EXPECT_TRUE(prep.process(mk({{12, "Other!"}}), out));
    EXPECT_THAT(out, IsEmpty());
    EXPECT_THAT(prep.waiting(), IsEmpty());
}

TEST(TelesisPreparation, PinLineGivesItsPinToTheCall)
{
    TelesisPreparation prep(TelesisSettings{}, {});
    std::vector<Line> out;
    // A PIN line of extension 201: "7" (PIN_START), the extension, the PIN.
    EXPECT_TRUE(prep.process(mk({{12, "PinLn "}, {26, "201"}, {73, "72014444321"}}), out));
    EXPECT_THAT(out, IsEmpty());
    ASSERT_EQ(prep.waiting().size(), 1u);

    EXPECT_TRUE(prep.process(mk({{12, "Call  "}, {26, "201"}, {91, "*"}, {100, "-------"}}), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(at(out[0], 100, 7), "2014444") << "the seven characters after PIN_START";
    EXPECT_EQ(at(out[0], 26, 3), "201");
    EXPECT_EQ(at(out[0], 72, 1), "O");
    EXPECT_THAT(prep.waiting(), IsEmpty()) << "the PIN line is used up";

    // Without a partner the call is written as it is.
    out.clear();
    EXPECT_TRUE(prep.process(mk({{12, "Call  "}, {26, "202"}, {91, "*"}, {100, "-------"}}), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(at(out[0], 100, 7), "-------");
}

TEST(TelesisPreparation, JoinsTheParts)
{
    // Two earlier parts wait: P names the second part Q through columns 62-65.
    const Line p = mk({{12, "PartP "}, {62, "Q001"}, {96, "C001"}}, "20240304");
    const Line q = mk({{12, "PartQ "}, {34, "QTRK"}, {48, "10:00:00"}, {73, "Q-DATA-16-CHARS!"}, {96, "Q001"}});
    TelesisPreparation prep(TelesisSettings{}, {q, p});
    std::vector<Line> out;
    const Line l = mk({{19, "aaa"}, {26, "bbb"}, {34, "cccc"}, {48, "00:10:00"}, {73, "ccc"}, {96, "C001"}});
    EXPECT_TRUE(prep.process(l, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(at(out[0], 12, 6), "PartQ ") << "Q first";
    EXPECT_EQ(at(out[0], 48, 8), "09:50:00") << "its time less the line's";
    EXPECT_EQ(at(out[1], 19, 3), "bbb");
    EXPECT_EQ(at(out[1], 26, 3), "ccc");
    EXPECT_EQ(at(out[1], 34, 4), "QTRK");
    EXPECT_EQ(at(out[1], 73, 16), "Q-DATA-16-CHARS!");
    EXPECT_THAT(prep.waiting(), IsEmpty());

    // Without the second part the line is not written; its first part is used up all the same.
    TelesisPreparation lonely(TelesisSettings{}, {p});
    out.clear();
    EXPECT_TRUE(lonely.process(l, out));
    EXPECT_THAT(out, IsEmpty());
    EXPECT_THAT(lonely.waiting(), IsEmpty());
}

TEST(TelesisPreparation, WaitingListKeepsTwoDays)
{
    const Line old = mk({{12, "PinLn "}, {73, "7999"}}, "20240301");
    const Line dayBefore = mk({{12, "PinLn "}, {73, "7998"}}, "20240304");
    const Line undated = mk({{12, "PinLn "}, {73, "7997"}}, "2024xx04");
    TelesisPreparation prep(TelesisSettings{}, {old, dayBefore, undated});
    std::vector<Line> out;
    prep.process(mk({{12, "Other!"}}, "20240305"), out);
    EXPECT_THAT(prep.waitingToKeep(), ElementsAre(dayBefore));

    TelesisPreparation idle(TelesisSettings{}, {old});
    EXPECT_THAT(idle.waitingToKeep(), ElementsAre(old)) << "nothing processed: nothing is old";
}

class TelesisFiles : public ImportFixture {};

TEST_F(TelesisFiles, PreparesTeleWrkOnceAndKeepsTheWaitingLines)
{
    writeFile(collection + "kalvora.ini", "[TELESIS]\r\nPIN_START=5\r\nEXT_LEN=3\r\n");
    const Line pin = mk({{12, "PinLn "}, {26, "201"}, {73, "52014444321"}});
    const Line shot = mk({{12, "PlSHot"}, {25, "ABCD"}, {34, "WXYZ"}});
    const std::string raw = toUtf8(pin) + "\r\n" + toUtf8(shot) + "\r\nnot a call\r\n";
    writeFile(collection + "tele.wrk", raw);
    writeFile(collection + "telesis.wrk", "left from before");

    ASSERT_TRUE(PrepareTelesis(klv::FolderHandle::open(collection)));
    EXPECT_EQ(readFile(collection + "telesis.wrk"), raw);
    const std::string prepared = readFile(collection + "tele.wrk");
    EXPECT_EQ(prepared.substr(0, 3), "A 2");
    EXPECT_EQ(prepared.substr(71, 1), "I");
    EXPECT_EQ(prepared.size(), 112u) << "one line and its CR LF";
    EXPECT_EQ(readFile(collection + "hibas_ts.txt"), "not a call\r\n");
    std::string waiting = toUtf8(pin);
    waiting[71] = 'O';
    EXPECT_EQ(readFile(collection + "telesis.wtg"), waiting + "\r\n");

    // The pricing failed: the prepared file is read again as it is, not prepared a second time.
    ASSERT_TRUE(PrepareTelesis(klv::FolderHandle::open(collection)));
    EXPECT_EQ(readFile(collection + "tele.wrk"), prepared);
    EXPECT_EQ(readFile(collection + "telesis.wrk"), raw);

    // Once it has been priced and moved away, the next tele.wrk is raw again.
    ForgetTelesisPreparation(klv::FolderHandle::open(collection));
    writeFile(collection + "tele.wrk", toUtf8(mk({{12, "Call  "}, {26, "201"}, {91, "*"}})) + "\r\n");
    ASSERT_TRUE(PrepareTelesis(klv::FolderHandle::open(collection)));
    const std::string second = readFile(collection + "tele.wrk");
    EXPECT_EQ(second.substr(99, 7), "2014444") << "the PIN line waited for it in telesis.wtg";
    EXPECT_EQ(readFile(collection + "telesis.wtg"), "");
}

TEST_F(TelesisFiles, LinesEndedByCarriageReturnsAloneAreLinesAsWell)
{
    writeFile(collection + "kalvora.ini", "[TELESIS]\r\nPIN_START=5\r\nEXT_LEN=3\r\n");
    const Line pin = mk({{12, "PinLn "}, {26, "201"}, {73, "52014444321"}});
    const Line shot = mk({{12, "PlSHot"}, {25, "ABCD"}, {34, "WXYZ"}});
    writeFile(collection + "tele.wrk", toUtf8(pin) + "\r" + toUtf8(shot) + "\rnot a call\r");

    ASSERT_TRUE(PrepareTelesis(klv::FolderHandle::open(collection)));
    const std::string prepared = readFile(collection + "tele.wrk");
    EXPECT_EQ(prepared.substr(0, 3), "A 2");
    EXPECT_EQ(prepared.size(), 112u) << "one line and its CR LF";
    EXPECT_EQ(readFile(collection + "hibas_ts.txt"), "not a call\r\n");
    std::string waiting = toUtf8(pin);
    waiting[71] = 'O';
    EXPECT_EQ(readFile(collection + "telesis.wtg"), waiting + "\r\n");
}

// hibas_ts.txt laid as a pipe: the preparation ends with the error that names it, never waiting
// for a reader, and the raw lines stay in tele.wrk for the next import. Run in a child with a
// deadline, so that a wait fails the test instead of holding it.
TEST_F(TelesisFiles, AnErrorFileThatIsAPipeLeavesTheRawLinesInPlace)
{
    const std::string raw = toUtf8(mk({{12, "PlSHot"}})) + "\r\nnot a call\r\n";
    writeFile(collection + "tele.wrk", raw);
    writeFile(collection + "telesis.wrk", "left from before");
    ASSERT_EQ(::mkfifo((collection + "hibas_ts.txt").c_str(), 0666), 0);
    const std::string result = temp.path() + "result";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            PrepareTelesis(klv::FolderHandle::open(collection));
            writeFile(result, "prepared");
        } catch (const std::exception& e) {
            writeFile(result, e.what());
        }
        ::_exit(0);
    }
    ASSERT_TRUE(klv::testing::childSucceeded(child)) << "the preparation waited on the pipe";
    const std::string got = readFile(result);
    EXPECT_THAT(got, HasSubstr(collection + "hibas_ts.txt"));
    EXPECT_THAT(got, HasSubstr(klv::fsText("@cIsFifo")));
    EXPECT_EQ(readFile(collection + "tele.wrk"), raw);
    EXPECT_EQ(readFile(collection + "telesis.wrk"), "left from before");
}

TEST_F(TelesisFiles, NoTeleWrkNoPreparation)
{
    writeFile(collection + "telesis.wrk", "raw lines of an earlier import");
    EXPECT_TRUE(PrepareTelesis(klv::FolderHandle::open(collection)));
    EXPECT_EQ(readFile(collection + "telesis.wrk"), "raw lines of an earlier import") << "nothing to take its place";
}
