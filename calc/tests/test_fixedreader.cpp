// The fixed-position reader: a raw file per layout with rejected lines, and the work-table rows
// it yields; the rules of "Kapsch+Pin", "A4200" and "PKXTDA".

#include "calc/import/fixedreader.h"
#include "calc/tests/importfixture.h"
#include "platform/text/codepage.h"

#include <gmock/gmock.h>

using namespace calctest;
using namespace klv::calc;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// One record of the test layout; the columns are those of FixedLayout below.
struct Rec {
    std::string kind = "C", ext = "00123";
    std::string yy = "24", mo = "03", dd = "05", hh = "10", mi = "20", ss = "30", dh = "00", dm = "01", ds = "30";
    std::string called = "  0612345678", co = "12", imp = "00042", dir = " ", pin, acc, v24 = " ", name, cc;
    std::string off = " ", rm, rs, extIn, calledIn, nod = "01", trf;

    std::string line() const
    {
        return place({{1, kind}, {2, ext},  {8, yy},      {10, mo},        {12, dd},     {15, hh},  {17, mi},
                      {19, ss},  {22, dh},  {24, dm},     {26, ds},        {29, called}, {46, co},  {50, imp},
                      {56, dir}, {58, pin}, {65, acc},    {70, v24},       {72, name},   {89, cc},  {96, off},
                      {98, rm},  {100, rs}, {102, extIn}, {108, calledIn}, {125, nod},   {128, trf}});
    }
};

class FixedReader : public ImportFixture {
protected:
    FixedReader()
    {
        for (const char* type : {"FIX", "Kapsch+Pin", "A4200 ext", "pkxtda-1"})
            layout(type, columns);
    }

    ReadResult run(const std::string& input, const std::string& type = "FIX", const std::vector<std::string>& pins = {})
    {
        return read(type, ImportFixedColumns, input, pins);
    }

    std::map<std::string, klv::Value> columns{
        {"IDP1", 1},      {"IDC1", "C"},   {"EXTP", 2},      {"EXTL", 5},   {"YYP", 8},     {"MOP", 10},
        {"DAP", 12},      {"HOP", 15},     {"MIP", 17},      {"SEP", 19},   {"DHOP", 22},   {"DMIP", 24},
        {"DSEP", 26},     {"CALLP", 29},   {"CALLL", 16},    {"COP", 46},   {"COL", 3},     {"IMPP", 50},
        {"IMPL", 5},      {"INCP", 56},    {"Incom", "I"},   {"PINP", 58},  {"PINL", 6},    {"ACCP", 65},
        {"ACCL", 4},      {"V24P", 70},    {"V24C", "D"},    {"NevP", 72},  {"NevL", 16},   {"KTGHP", 89},
        {"KTGHL", 6},     {"OFFIP", 96},   {"OFFIC", "P"},   {"RINGM", 98}, {"RINGS", 100}, {"EXTIP", 102},
        {"CALLIP", 108},  {"CALLIL", 16},  {"NODP", 125},    {"TRFP", 128}, {"TRFL", 8},    {"CALLDEL", 2},
        {"ImpTip", true}, {"Start", true}, {"Mellnev", true}};
};

}  // namespace

TEST_F(FixedReader, ReadsCallsAndRejectsOtherLines)
{
    Rec out;
    out.pin = "1234..";
    out.acc = "77";
    out.name = "Kovács János";
    out.cc = "KK2";
    out.trf = "  TR123456";
    Rec in;
    in.ext = "";
    in.dir = "I";
    in.extIn = "00200";
    in.calledIn = "  06301234567";
    in.rm = "01";
    in.rs = "05";
    in.nod = "02";
    in.v24 = "D";
    Rec priv;
    priv.off = "P";
    priv.yy = "99";
    const std::string input =
        "HEADER\r\n" + out.line() + "\r\n" + in.line() + "\n\x01rejected\x02 line\r\n" + priv.line() + "\nC";
    ini("MAIN", "HivTip", "1");
    const ReadResult r = run(input);

    EXPECT_EQ(r.errors, "HEADER\r\nrejected line\r\nC\r\n")
        << "rejected lines as read, without control characters; a record that ends after its identification is "
           "no call";
    EXPECT_EQ(r.outgoing, 2);
    EXPECT_EQ(r.incoming, 1);
    ASSERT_EQ(r.rows.size(), 3u);

    Row a = r.rows[0];
    EXPECT_EQ(a["EXT"], "123") << "leading zeros go";
    EXPECT_EQ(a["DDATE"], "2024-03-05");
    EXPECT_EQ(a["START"], "37230");
    EXPECT_EQ(a["DUR"], "90");
    EXPECT_EQ(a["CALLED"], "12345678") << "CALLDEL counts after trimming";
    EXPECT_EQ(a["CO"], "010000000012");
    EXPECT_EQ(a["IMP"], "42");
    EXPECT_EQ(a["PIN"], "1234");
    EXPECT_EQ(a["ACC"], "77");
    EXPECT_EQ(a["TRF"], "TR1234") << "at most six characters";
    EXPECT_EQ(a["EXTCLASS"], "KK2");
    EXPECT_EQ(a["OUT"], "NULL") << "a blank record kind";
    EXPECT_EQ(a["IN_"], "0");
    EXPECT_EQ(a["OFFICIAL"], "H");
    EXPECT_EQ(a["NOD"], "01");
    EXPECT_EQ(a["AREA"], "??");
    EXPECT_EQ(a["DK"], "??");
    EXPECT_EQ(a["ZONA"], "NULL");
    EXPECT_EQ(a["RING"], "0");

    Row b = r.rows[1];
    EXPECT_EQ(b["EXT"], "200") << "incoming: EXTIP";
    EXPECT_EQ(b["CALLED"], "  06301234567") << "the calling number as it stands";
    EXPECT_EQ(b["IN_"], "1");
    EXPECT_EQ(b["OUT"], "I");
    EXPECT_EQ(b["RING"], "65");
    EXPECT_EQ(b["NOD"], "02");
    EXPECT_EQ(b["CO"], "020000000012");
    EXPECT_EQ(b["DT"], "1");

    EXPECT_EQ(r.rows[2]["OFFICIAL"], "M");
    EXPECT_EQ(r.rows[2]["DDATE"], "1999-03-05");

    ASSERT_EQ(r.names.size(), 1u) << "names of outgoing calls only";
    EXPECT_EQ(r.names[0].key, "123");
    EXPECT_EQ(r.names[0].name, "Kovács János  ") << "as read, untrimmed: the 16 bytes of the field";
    EXPECT_EQ(r.names[0].group, "KK2");
}

// A record cut short (a file that ended inside it, a NUL byte that would move its later columns)
// goes to the error file by its line; one whose number field ends early, as records whose
// trailing blanks were cut do, is a call.
TEST_F(FixedReader, ARecordThatEndsBeforeItsCallFieldsOrHoldsANulIsNoCall)
{
    Rec whole;
    whole.called = "  0612345678";  // ends at column 40 of a 16-wide field
    const std::string line = whole.line();
    Rec incoming;
    incoming.dir = "I";
    incoming.extIn = "00200";
    incoming.calledIn = "  0630";
    const struct {
        const char* what;
        std::string raw;
        bool call;
    } cases[] = {
        {"cut inside the seconds", line.substr(0, 19), false},
        {"cut inside the duration", line.substr(0, 25), false},
        {"cut before the number", line.substr(0, 28), false},
        {"the number begun", line.substr(0, 29), true},
        {"trailing blanks cut", line.substr(0, 40), true},
        {"incoming, cut before its caller", incoming.line().substr(0, 107), false},
        {"incoming, with its caller", incoming.line().substr(0, 113), true},
        {"a NUL byte", line.substr(0, 5) + std::string(1, '\0') + line.substr(5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = run(c.raw + "\r\n" + line + "\r\n");
        ASSERT_EQ(r.rows.size(), c.call ? 2u : 1u);
        std::string asRead = c.raw;
        std::erase(asRead, '\0');
        EXPECT_EQ(r.errors, c.call ? "" : asRead + "\r\n") << "by its line, as read";
        EXPECT_EQ(r.rows.back()["START"], "37230") << "the whole record after it is read as ever";
    }
}

// The file's last line without its line end, cut inside a field or before its direction (a writer
// that wrote the rest of the record into the next file): no call is filed with a cut number, nor
// as an outgoing call without its pulses; the line goes to hibas.txt as read. Cut after its
// direction, between fields, or with its line end, it is a call as ever.
TEST_F(FixedReader, ALastLineThatEndsInsideAFieldIsNoCall)
{
    Rec whole;
    whole.called = "  0611299123";  // columns 29 to 40 of the 16-wide field at 29
    const std::string line = whole.line();
    for (const size_t cut : {size_t{31}, size_t{34}, size_t{37}, size_t{52}}) {
        SCOPED_TRACE(cut);
        const ReadResult unended = run(line + "\r\n" + line.substr(0, cut));
        EXPECT_EQ(unended.rows.size(), 1u);
        EXPECT_EQ(unended.errors, line.substr(0, cut) + "\r\n");
        const ReadResult ended = run(line + "\r\n" + line.substr(0, cut) + "\r\n");
        EXPECT_EQ(ended.rows.size(), 2u) << "with its line end, a record whose trailing blanks were cut";
    }
    const ReadResult beforeDirection = run(line.substr(0, 49));
    EXPECT_EQ(beforeDirection.rows.size(), 0u) << "ends where the pulses begin, after the port";
    EXPECT_EQ(beforeDirection.errors, line.substr(0, 49) + "\r\n");
    const ReadResult betweenFields = run(line.substr(0, 57));
    EXPECT_EQ(betweenFields.rows.size(), 1u) << "ends where the PIN code begins, after the direction";
}

TEST_F(FixedReader, LineEndsAndCodePages)
{
    Rec a, b;
    b.ext = "00456";
    const std::string expectedCalls = "123,456";
    // CR LF, LF and CR alone each end a line; a CR that strays beside a line end makes no line.
    for (const std::string& input :
         {a.line() + "\r\n" + b.line() + "\r\n", a.line() + "\n" + b.line() + "\n", a.line() + "\n" + b.line(),
          a.line() + "\r" + b.line() + "\r", a.line() + "\r" + b.line(), a.line() + "\r\r\n" + b.line() + "\r\r\n",
          a.line() + "\n\r" + b.line() + "\n\r", a.line() + "\r\n" + b.line() + "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(input));
        const ReadResult r = run(input);
        ASSERT_EQ(r.rows.size(), 2u);
        EXPECT_EQ(r.rows[0]["EXT"] + "," + r.rows[1]["EXT"], expectedCalls);
        EXPECT_THAT(r.errors, IsEmpty());
    }

    // Windows-1250 text becomes UTF-8, field by field. The columns are the file's bytes, also
    // where a line happens to be valid UTF-8 as a whole (a Windows-1250 "Ă" before a "ˇ"): read as
    // characters, its later columns would move and its call be filed at another time.
    Rec u;
    u.name = klv::encodeWindows1250("Tőzsér Árpád");
    const std::string windows1250 = u.line();
    Rec looksUtf8;
    looksUtf8.ext = "00124";
    looksUtf8.name = klv::encodeWindows1250("KĂˇlmĂˇn");
    const std::string bytes = looksUtf8.line();
    ASSERT_TRUE(klv::isValidUtf8(bytes));
    const ReadResult r = run(windows1250 + "\n" + bytes + "\n");
    ASSERT_EQ(r.rows.size(), 2u);
    for (const char* column : {"DDATE", "START", "DUR", "CALLED", "CO", "IMP", "NOD"})
        EXPECT_EQ(r.rows[1][column], r.rows[0][column]) << column;
    ASSERT_EQ(r.names.size(), 2u);
    EXPECT_EQ(r.names[0].name, "Tőzsér Árpád    ");
    EXPECT_EQ(r.names[1].name, "Kálmán        ") << "the field's 16 bytes, valid UTF-8 as they are";
}

TEST_F(FixedReader, ALineLongerThanTheReaderKeepsIsNoCallAndIsTold)
{
    // A record whose line runs on past 64 KiB (its line end lost): only its start would be read.
    Rec a, b, c;
    b.ext = "00456";
    c.ext = "00789";
    const std::string runOn = b.line() + std::string(70000, 'z');
    const ReadResult r = run(a.line() + "\r\n" + runOn + "\r\n" + c.line() + "\r\n" + runOn + "\r\n");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0]["EXT"] + "," + r.rows[1]["EXT"], "123,789");
    const std::string kept = runOn.substr(0, 65536) + "\r\n";
    EXPECT_EQ(r.errors, kept + kept) << "the start the reader kept, in the error file";
    EXPECT_THAT(messages(),
                ElementsAre("2 sor hosszabb 65536 bájtnál (az első a(z) 2. sor): nem hívás, nem lett "
                            "feldolgozva."));
}

TEST_F(FixedReader, ChargeInsteadOfPulses)
{
    columns["ImpTip"] = false;
    layout("FIX", columns);
    Rec good, bad;
    good.imp = "12,50";
    bad.imp = "1x,5";
    const ReadResult r = run(good.line() + "\n" + bad.line() + "\n");
    ASSERT_EQ(r.rows.size(), 2u) << "a bad value is reported, the call is imported";
    EXPECT_EQ(r.rows[0]["N_VAL"], "12.5");
    EXPECT_EQ(r.rows[0]["IMP"], "0");
    EXPECT_EQ(r.rows[1]["N_VAL"], "0");
    EXPECT_THAT(messages(), ElementsAre("Hiba a hívás értékadatában\n(Nem numerikus érték.): 1x,5 "));
}

TEST_F(FixedReader, EveryPositionOffAcceptsEveryLine)
{
    layout("NONE", {});
    const ReadResult r = read("NONE", ImportFixedColumns, "anything\n\nmore\n");
    ASSERT_EQ(r.rows.size(), 3u);
    for (Row row : r.rows) {
        EXPECT_EQ(row["EXT"], "NULL");
        EXPECT_EQ(row["CALLED"], "NULL");
        EXPECT_EQ(row["DDATE"], "2024-01-01") << "the current year, month and day 1";
        EXPECT_EQ(row["DUR"], "0");
        EXPECT_EQ(row["OUT"], "A");
        EXPECT_EQ(row["CO"], "010000000000");
    }
}

TEST_F(FixedReader, MonthNamesAndEndTimes)
{
    columns["HoTip"] = true;
    columns["DAP"] = 13;
    columns["Start"] = false;
    layout("FIX", columns);
    const std::string line = place({{1, "C"},
                                    {2, "00123"},
                                    {8, "24"},
                                    {10, "DEC"},
                                    {13, "01"},
                                    {15, "00"},
                                    {17, "00"},
                                    {19, "30"},
                                    {22, "00"},
                                    {24, "01"},
                                    {26, "00"},
                                    {29, "  0612345678"}});
    const ReadResult r = run(line + "\n");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0]["DDATE"], "2024-11-30") << "ended 30 seconds into 1 December, a minute long";
    EXPECT_EQ(r.rows[0]["START"], "86370");
}

TEST_F(FixedReader, KapschPinLines)
{
    auto pinLine = [](const std::string& ext, const std::string& pin) {
        return place({{1, "A"}, {2, ext}, {58, pin}});
    };
    Rec call;
    call.ext = "00200";
    const std::string input = pinLine("200", "4711") + "\n" + call.line() + "\n" + call.line() + "\n"
        + pinLine("0200", "999") + "\n" + call.line() + "\n" + pinLine("300", "5555") + "\n" + "Bnot a call\n";
    const ReadResult r = run(input, "Kapsch+Pin", {"100|1"});
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0]["PIN"], "4711") << "the PIN of the line before";
    EXPECT_EQ(r.rows[1]["PIN"], "NULL") << "one PIN line serves one call";
    EXPECT_EQ(r.rows[2]["PIN"], "NULL") << "0200 is not the extension 200 of a call";
    EXPECT_EQ(r.errors, "Bnot a call\r\n") << "PIN lines do not go to the error file";
    EXPECT_THAT(r.pins, ElementsAre("100|1", "0200|999", "300|5555")) << "kept for the next import";
}

TEST_F(FixedReader, TrailingDotsAndStarPins)
{
    Rec dots;
    dots.called = "0612345..";
    dots.name = "Szoba 12...";
    dots.pin = "77.";
    ReadResult r = run(dots.line() + "\n", "A4200 ext");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0]["CALLED"], "12345");
    EXPECT_EQ(r.rows[0]["PIN"], "77");
    ASSERT_EQ(r.names.size(), 1u);
    EXPECT_EQ(r.names[0].name, "Szoba 12");

    Rec star, plain;
    star.pin = "*1234";
    plain.pin = "1234";
    r = run(star.line() + "\n" + plain.line() + "\n", "pkxtda-1");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0]["EXT"], "---");
    EXPECT_EQ(r.rows[0]["PIN"], "1234");
    EXPECT_EQ(r.rows[1]["EXT"], "123");
    EXPECT_EQ(r.rows[1]["PIN"], "NULL");
}

// A layout without the year (YYP 0): a record is of the year of the import, unless that would put
// it after the import's own moment, or this year has no such day (February 29th); then it is of
// the year before. With the time as the end of the call, the end is what is compared.
TEST_F(FixedReader, AYearlessRecordIsNeverAfterTheImport)
{
    struct Case {
        klv::DateTime now;
        std::string mo, dd, hh, mi;
        bool timeIsStart;
        std::string date;
    };
    const klv::DateTime newYear{klv::Date{2025, 1, 1}, klv::Time::fromHms(0, 10, 0)};
    for (const Case& c : {
             Case{newYear, "12", "31", "23", "50", true, "2024-12-31"},
             Case{newYear, "01", "01", "00", "05", true, "2025-01-01"},
             Case{newYear, "01", "01", "00", "15", true, "2024-01-01"},
             Case{newYear, "12", "31", "23", "59", false, "2024-12-31"},
             Case{klv::DateTime{klv::Date{2025, 1, 2}, klv::Time::fromHms(9, 0, 0)}, "02", "29", "10", "20", true,
                  "2024-02-29"},
             Case{klv::DateTime{klv::Date{2024, 6, 1}, klv::Time::fromHms(12, 0, 0)}, "03", "05", "10", "20", true,
                  "2024-03-05"},
         }) {
        SCOPED_TRACE(c.mo + "-" + c.dd + " " + c.hh + ":" + c.mi);
        klv::Clock::setNow(c.now);
        columns["YYP"] = 0;
        columns["Start"] = c.timeIsStart;
        layout("FIX", columns);
        Rec rec;
        rec.yy = "  ";
        rec.mo = c.mo;
        rec.dd = c.dd;
        rec.hh = c.hh;
        rec.mi = c.mi;
        const ReadResult r = run(rec.line() + "\n");
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0]["DDATE"], c.date);
    }
}
