// The meaning of the exchange record layout: identification, direction, private mark, date,
// time and duration, pulses or charge, read from a real kozpont.db row.

#include "calc/import/exchangelayout.h"
#include "calc/import/layoutfields.h"
#include "calc/tests/importfixture.h"

#include <gtest/gtest.h>

using namespace calctest;
using namespace klv::calc;
using klv::Date;

namespace {

// Fixed positions past the end of the text must read as blanks, so each test line is padded to 255
// columns; the 300-column case below shows that a longer line keeps its length.
RecordLine padded(const std::string& text)
{
    RecordLine line = RecordLine::fromRaw(text);
    line.padTo(255);
    return line;
}

// Each test here writes a layout row with the fixture's layout() and reads it back at once through
// readExchangeLayout, so every column's name and type are checked the way the import sees them.
class LayoutRow : public ImportFixture {
protected:
    ExchangeLayout row(const std::string& type)
    {
        // A fresh Database on the fixture's shared store for each call, so a row written by
        // layout() just before is the one read.
        klv::Database db(shared);
        return readExchangeLayout(db, type);
    }
};

}  // namespace

TEST_F(LayoutRow, ReadsEveryColumnAndDefaultsWithoutARow)
{
    layout("L1",
           {{"Start", true},
            {"Dur", "3"},
            {"Incom", "E,GG"},
            {"EXTP", 2},
            {"IDC1", "C"},
            {"CSV", true},
            {"CSEP", ";"},
            {"RINGS", 9},
            {"OFFIC", "PRIV"},
            {"HoTip", true}});
    const ExchangeLayout l = row("L1");
    EXPECT_TRUE(l.found);
    EXPECT_TRUE(l.start && l.csv && l.hoTip);
    EXPECT_EQ(l.durationMode(), '3');
    EXPECT_EQ(l.extp, 2);
    EXPECT_EQ(l.rings, 9);
    EXPECT_EQ(l.idc1, "C");
    EXPECT_EQ(l.offic, "PRIV");
    EXPECT_EQ(l.separator(), ';');

    // A type without a row: switches off, texts empty, numbers 0; the names are compared exactly.
    const ExchangeLayout none = row("l1");
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.extp, 0);
    EXPECT_EQ(none.durationMode(), '0');
    // A blank separator is kept by the table as nothing at all.
    layout("L2", {{"CSV", true}, {"CSEP", " "}});
    // separator() turns the empty stored value back into a blank, so a layout separated by spaces
    // still works.
    EXPECT_EQ(row("L2").separator(), ' ');
}

TEST(LayoutMeaning, RecordIdentification)
{
    ExchangeLayout l;
    // With IDP1, IDP2 and IDP3 all 0 there is nothing to compare, so every line counts as a
    // record.
    EXPECT_TRUE(CheckRecordIdentFixed(padded("anything"), l)) << "all three positions 0";
    l.idp1 = 1;
    l.idc1 = "C";
    l.idp2 = 5;  // an empty identification character means a blank
    l.idp3 = 300;
    l.idc3 = "X";
    struct Case {
        std::string line;
        bool isRecord;
    } cases[] = {
        {"C   Z", false},                            // column 5 must be blank
        {"C    ", false},                            // column 300 is beyond the padded line
        {"C" + std::string(298, ' ') + "X", true},   // longer than the padding
        {"c" + std::string(298, ' ') + "X", false},  // exact comparison
    };
    // Every position that is set must match: column 1 must be "C", column 5 blank and column 300
    // "X"; one mismatch rejects the line.
    for (const Case& c : cases)
        EXPECT_EQ(CheckRecordIdentFixed(padded(c.line), l), c.isRecord) << c.line;
}

TEST(LayoutMeaning, DirectionByTheIncomingCodes)
{
    ExchangeLayout l;
    // INCP 3 reads the direction text at column 3. Its width is that of the longest incoming code,
    // so "E,GG" takes two characters.
    l.incp = 3;
    struct Case {
        const char* incom;
        std::string text;  // at INCP
        std::string out;
        bool incoming;
    } cases[] = {
        {"E,GG", "E ", "E", true},  // two characters taken, trimmed
        {"E,GG", "EX", "EX", false}, {"E,GG", "GG", "GG", true},
        {"E, G", " G", "G", false},  // the blank after the comma belongs to the code " G"
        {" E ", "E", "E", true},     // the whole list is trimmed
        {"", "E", "", false},        // no codes: nothing is incoming
        {"E,,G", " ", "", false},    // an empty code marks nothing
    };
    for (const Case& c : cases) {
        l.incom = c.incom;
        // The "xx" prefix puts each case's text at column 3.
        const Direction d = ReadDirection(padded("xx" + c.text), l, IncomingCodes(l.incom));
        EXPECT_EQ(d.out, c.out) << c.incom << " / " << c.text;
        EXPECT_EQ(d.incoming, c.incoming) << c.incom << " / " << c.text;
    }
    // With INCP 0 nothing is read. The direction falls back to "A", or to the default passed as
    // the fourth argument, here an empty one.
    l.incp = 0;
    EXPECT_EQ(ReadDirection(padded("E"), l, IncomingCodes("E")).out, "A");
    EXPECT_EQ(ReadDirection(padded("E"), l, IncomingCodes("E"), "").out, "");
}

TEST(LayoutMeaning, PrivateMarkOfficialLetterAndDataCall)
{
    ExchangeLayout l;
    l.offip = 2;
    l.offic = "PR";
    EXPECT_TRUE(HasPrivateMark(padded("xPR"), l));
    EXPECT_FALSE(HasPrivateMark(padded("xpr"), l));
    l.offic.clear();
    EXPECT_FALSE(HasPrivateMark(padded("x  "), l)) << "an empty mark marks nothing";
    // A private call is "M" in every mode. Otherwise only modes 1 and 2 give "H", and modes 0, 3
    // and 7 give "I".
    for (int mode : {0, 1, 2, 3, 7}) {
        EXPECT_EQ(OfficialLetter(true, mode), "M");
        EXPECT_EQ(OfficialLetter(false, mode), mode == 1 || mode == 2 ? "H" : "I");
    }
    l.v24p = 1;
    l.v24c = "D";
    EXPECT_TRUE(IsDataCall(padded("D"), l));
    EXPECT_FALSE(IsDataCall(padded("d"), l));
    l.v24p = 0;
    EXPECT_FALSE(IsDataCall(padded("D"), l));
}

TEST(LayoutMeaning, CalledNumberYearAndMonthNames)
{
    // Leading blanks are trimmed before CALLDEL digits are dropped: "0612345678" loses "06". At
    // most 16 characters are kept, and a number shorter than the cut gives an empty text.
    EXPECT_EQ(CutCalledNumber("   0612345678  ", 2), "12345678") << "leading blanks do not count";
    EXPECT_EQ(CutCalledNumber("1234567890123456789", 0), "1234567890123456");
    EXPECT_EQ(CutCalledNumber("12", 5), "");
    // Of the tested two-digit years only "99" falls in the 1900s; "98" and "00" both go to the
    // 2000s.
    EXPECT_EQ(CenturyYear("99"), "1999");
    EXPECT_EQ(CenturyYear("98"), "2098");
    EXPECT_EQ(CenturyYear("00"), "2000");
    // Case is ignored ("dec" is 12). Any name not in the reader's list, a blank or an empty text
    // gives month 1 rather than an error.
    for (auto [name, month] : {std::pair{"MAJ", 5}, {"dec", 12}, {"Jan", 1}, {"MAY", 1}, {"   ", 1}, {"", 1}})
        EXPECT_EQ(MonthFromName(name), month) << name;
}

// The mode decides how the three duration fields are read. '0' is h:m:s (01:02:03 is 3723
// seconds), '1' joins the digits into seconds (12345), and '2' treats them as an end time, so
// 09:00 minus a 10:00 start gives -3600. With start false the time is the end: 00:00:30 less 60
// seconds is 86370 on the day before. An impossible date (February 30) falls back to 1990-01-01
// but keeps its time. Digits before rubbish still count, so "1x" and "2" give 3720.
TEST(LayoutMeaning, DateTimeAndDuration)
{
    struct Case {
        const char* what;
        MomentTexts t;
        char mode;
        bool start;
        Date date;
        int64_t startSecs, duration;
    } cases[] = {
        {"plain", {"2024", "03", "05", "10", "20", "30", "01", "02", "03"}, '0', true, {2024, 3, 5}, 37230, 3723},
        {"seconds count",
         {"2024", "03", "05", "10", "00", "00", "01", "23", "45"},
         '1',
         true,
         {2024, 3, 5},
         36000,
         12345},
        {"end time before start",
         {"2024", "03", "05", "10", "00", "00", "09", "00", "00"},
         '2',
         true,
         {2024, 3, 5},
         36000,
         -3600},
        {"tenths of a minute",
         {"2024", "03", "05", "10", "00", "00", "00", "01", "25"},
         '3',
         true,
         {2024, 3, 5},
         36000,
         72},
        {"ends after midnight",
         {"2024", "03", "05", "00", "00", "30", "00", "01", "00"},
         '0',
         false,
         {2024, 3, 4},
         86370,
         60},
        {"no date", {"2024", "02", "30", "10", "00", "00", "00", "00", "00"}, '0', true, {1990, 1, 1}, 36000, 0},
        {"digits then rubbish", {"2024", "03", "05", "1x", "2", "", "0a", "", ""}, '0', true, {2024, 3, 5}, 3720, 0},
    };
    for (const Case& c : cases) {
        const CallMoment m = BuildMoment(c.t, c.mode, c.start);
        EXPECT_EQ(m.date, c.date) << c.what;
        EXPECT_EQ(m.start, c.startSecs) << c.what;
        EXPECT_EQ(m.duration, c.duration) << c.what;
    }

    // The 12-hour marker works on the hour text as written.
    struct Marker {
        const char* hour;
        char32_t marker;
        int64_t start;
    } markers[] = {{"01", U'P', 13 * 3600}, {"12", U'P', 12 * 3600}, {"12", U'A', 0},    {"11", U'A', 11 * 3600},
                   {"03", U'u', 15 * 3600}, {"12", U'e', 0},         {"01", U'p', 3600}, {"01", 0, 3600}};
    for (const Marker& m : markers) {
        MomentTexts t{"2024", "1", "1", m.hour, "0", "0", "0", "0", "0"};
        t.ampm = m.marker;
        EXPECT_EQ(BuildMoment(t, '0', true).start, m.start) << m.hour << " " << static_cast<char>(m.marker);
    }
}

TEST(LayoutMeaning, MomentFromAFixedLine)
{
    ExchangeLayout l;
    l.yyp = 1, l.mop = 3, l.dap = 6, l.hop = 8, l.mip = 10, l.sep = 12, l.dhop = 14, l.dmip = 16, l.dsep = 18;
    l.start = true;
    const MomentRules generic{"2024", false, true};
    const std::string text =
        place({{1, "99"}, {3, " 3"}, {6, " 5"}, {8, "10"}, {10, "20"}, {12, "30"}, {14, "00"}, {16, "01"}, {18, "5 "}});
    // Year "99" passes through CenturyYear to 1999, and " 3" and " 5" read as 3 and 5 despite
    // their leading blanks.
    CallMoment m = ReadMoment(padded(text), l, generic);
    EXPECT_EQ(m.date, (Date{1999, 3, 5}));
    EXPECT_EQ(m.start, 37230);
    // With the third rule set, the seconds text "5 " reads as 50, so the duration is 60 + 50. With
    // it cleared the blank is dropped, which gives 60 + 5 = 65.
    EXPECT_EQ(m.duration, 110) << "a blank after the first seconds digit counts as 0";
    EXPECT_EQ(ReadMoment(padded(text), l, {"2024", false, false}).duration, 65);

    // With month names on, "MAJ" at column 4 is read as month 5 and the day moves to column 7.
    l.hoTip = true;
    l.mop = 4;
    l.dap = 7;
    EXPECT_EQ(ReadMoment(padded("24 MAJ05"), l, {"2024", true, true}).date, (Date{2024, 5, 5}));
    // Positions switched off: the reader's year, month and day 1, time 0.
    ExchangeLayout none;
    m = ReadMoment(padded("whatever"), none, {"1990", false, false});
    EXPECT_EQ(m.date, (Date{1990, 1, 1}));
    EXPECT_EQ(m.start, 0);
    EXPECT_EQ(m.duration, 0);
    // Even an empty line takes its year from the rules.
    EXPECT_EQ(ReadMoment(padded(""), none, {"2023", false, true}).date, (Date{2023, 1, 1}));
}

TEST(LayoutMeaning, PulsesOrCharge)
{
    ExchangeLayout l;
    l.impp = 1;
    l.impl = 8;
    l.impTip = true;
    // With pulses on, only the first five characters of the 8-wide field are read: "  123" gives
    // 123.
    EXPECT_EQ(ReadCallValue(padded("  1234567"), l).pulses, 123) << "at most five characters";
    l.impTip = false;
    struct Case {
        const char* text;
        bool valid;
        double charge;
    } cases[] = {{"12,50", true, 12.5}, {" 3.25 ", true, 3.25}, {"1,2,3", false, 0}, {"abc", false, 0},
                 {"", false, 0},        {"-4", true, -4},       {"inf", false, 0},   {"+1", true, 1}};
    // A charge accepts a comma or a dot, surrounding blanks and a sign. Empty text, "inf" or more
    // than one separator is invalid with charge 0, and pulses stay 0 in every case.
    for (const Case& c : cases) {
        const CallValue v = ReadCallValue(padded(c.text), l);
        EXPECT_EQ(v.valid, c.valid) << c.text;
        EXPECT_DOUBLE_EQ(v.charge, c.charge) << c.text;
        EXPECT_EQ(v.pulses, 0);
    }
    // With IMPP 0 no field is read, so the value is valid whatever the line holds.
    l.impp = 0;
    EXPECT_TRUE(ReadCallValue(padded("abc"), l).valid) << "unusable: \"0\"";
}
