// The DEFR6 reader: its own call-line test and trunk-port columns, untrimmed transfer marks,
// no record kind when the layout has none.

#include "calc/import/defr6reader.h"
#include "calc/tests/importfixture.h"

#include <gmock/gmock.h>

using namespace calctest;
using namespace klv::calc;

namespace {

struct Line {
    std::string ext = "  300", c11 = " ", c14 = "1", p14 = "123", p19 = "456", p82 = "89";
    std::string when = "240305103000", dur = "00015 ", called = "0612345678", pin = " 99 ", acc = " 12 ";
    std::string imp = "00012", trf = " T1", dir = " ", v24 = " ";
    // Builds a 130-character line by placing each field at its 1-based column, with a closing bar
    // at column 130; when c14 is "7", the 7 overwrites the first character of p14, so the default
    // gives "723" at columns 14-16.
    std::string text() const
    {
        return place({{1, ext},
                      {11, c11},
                      {14, c14 == "7" ? "7" + p14.substr(1) : p14},
                      {19, p19},
                      {30, when},
                      {42, dur},
                      {50, called},
                      {70, pin},
                      {82, p82},
                      {90, acc},
                      {95, imp},
                      {100, trf},
                      {110, dir},
                      {112, v24},
                      {130, "|"}});
    }
};

class Defr6Reader : public ImportFixture {
protected:
    Defr6Reader() { layout("DEFR6", columns); }
    ReadResult run(const std::string& input) { return read("DEFR6", ImportDefr6Text, input); }

    // Positions are 1-based columns that match Line::text(); a test that changes this map must
    // pass it to layout() again before it takes effect.
    std::map<std::string, klv::Value> columns{
        {"EXTP", 1},   {"EXTL", 5},    {"YYP", 30},   {"MOP", 32},   {"DAP", 34},     {"HOP", 36},    {"MIP", 38},
        {"SEP", 40},   {"DHOP", 42},   {"DMIP", 44},  {"DSEP", 46},  {"CALLP", 50},   {"CALLL", 16},  {"PINP", 70},
        {"PINL", 6},   {"ACCP", 90},   {"ACCL", 4},   {"IMPP", 95},  {"IMPL", 5},     {"TRFP", 100},  {"TRFL", 6},
        {"INCP", 110}, {"Incom", "I"}, {"V24P", 112}, {"V24C", "D"}, {"Start", true}, {"CALLDEL", 4}, {"NODP", 0}};
};

}  // namespace

TEST_F(Defr6Reader, CallLinesAndRejectedLines)
{
    Line call, seven, in, e, f;
    seven.c14 = "7";
    in.dir = "I";
    in.v24 = "D";
    e.c11 = "E";
    f.c11 = "F";
    // Longer than the 130 columns of a whole line, while its 129-character prefix lacks the
    // closing bar.
    const std::string tooLong = call.text() + std::string(200, 'x');
    const std::string input = call.text() + "\n" + seven.text() + "\n" + in.text() + "\n" + e.text() + "\n" + f.text()
        + "\nshort line\n" + tooLong.substr(0, 129) + "\n" + tooLong + "\n";
    const ReadResult r = run(input);

    // Of the eight input lines, the rows expected to be rejected (E and F in column 11, the short
    // line and the prefix of 129) come back joined by CR LF, and the other four become rows.
    EXPECT_EQ(r.errors, e.text() + "\r\n" + f.text() + "\r\nshort line\r\n" + tooLong.substr(0, 129) + "\r\n");
    ASSERT_EQ(r.rows.size(), 4u);
    const Row& a = r.rows[0];
    EXPECT_EQ(a["EXT"], "300");
    EXPECT_EQ(a["CO"], "010000045689") << "columns 19-21 and 82-83";
    EXPECT_EQ(r.rows[1]["CO"], "010000072389") << "columns 14-16 when the 14th is 7";
    EXPECT_EQ(a["DDATE"], "2024-03-05");
    // The time is 10:30:00, so 10*3600 + 30*60 = 37800.
    EXPECT_EQ(a["START"], "37800");
    // The duration "00015 " splits into hours "00", minutes "01" and seconds "5 ", which gives 60
    // + 50 = 110.
    EXPECT_EQ(a["DUR"], "110") << "a blank second seconds digit counts as 0";
    EXPECT_EQ(a["CALLED"], "0612345678") << "no CALLDEL";
    EXPECT_EQ(a["PIN"], "99");
    EXPECT_EQ(a["ACC"], " 12") << "not trimmed";
    EXPECT_EQ(a["IMP"], "12");
    EXPECT_EQ(a["TRF"], " T1") << "not trimmed";
    EXPECT_EQ(a["OFFICIAL"], "I");
    EXPECT_EQ(a["OUT"], "NULL");
    // Only this row has "I" at INCP 110 and "D" at V24P 112, which match Incom and V24C.
    EXPECT_EQ(r.rows[2]["IN_"], "1");
    EXPECT_EQ(r.rows[2]["DT"], "1");
    EXPECT_EQ(r.rows[3]["EXT"], "300") << "a long line is read as its first 255 characters";
    EXPECT_TRUE(r.names.empty());
}

TEST_F(Defr6Reader, WithoutDirectionAndDateColumns)
{
    columns["INCP"] = 0;
    columns["YYP"] = 0;
    columns["MOP"] = 0;
    columns["DAP"] = 0;
    // The map was changed after the constructor's layout() call, so it is set again here.
    layout("DEFR6", columns);
    const ReadResult r = run(Line{}.text() + "\n");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0]["OUT"], "NULL") << "no record kind, an outgoing call";
    EXPECT_EQ(r.rows[0]["IN_"], "0");
    // With no date columns, the date falls back to this fixed day.
    EXPECT_EQ(r.rows[0]["DDATE"], "1990-01-01");
}
