// The separator reader: fields by number, the skipped lines, the AVAYA rules and the constant
// columns of its rows.

#include "calc/import/separatedreader.h"
#include "calc/tests/importfixture.h"

#include <gmock/gmock.h>

using namespace calctest;
using namespace klv::calc;
using ::testing::ElementsAre;

namespace {

// Each test starts from a CSVPBX layout built from columns; run reads the input through the
// fixture's read with ImportSeparatedFile as the reader, the line sink unused, and tests that need
// other settings call layout again before it.
class SeparatedReader : public ImportFixture {
protected:
    SeparatedReader() { layout("CSVPBX", columns); }

    ReadResult run(const std::string& input, const std::string& type = "CSVPBX")
    {
        return read(
            type,
            [](ReaderContext& ctx, std::istream& in, uint64_t size, LineSink&) { ImportSeparatedFile(ctx, in, size); },
            input);
    }

    // 17 fields: kind, ext, called, when, duration, port, PIN, transfer, account, node, direction,
    // data, incoming ext, calling number, name, ring, pulses.
    std::map<std::string, klv::Value> columns{
        {"CSV", true}, {"CSEP", ";"},     {"IDP1", 1},  {"EXTP", 2},    {"CALLP", 3},     {"YYP", 4},
        {"DHOP", 5},   {"COP", 6},        {"PINP", 7},  {"TRFP", 8},    {"ACCP", 9},      {"NODP", 10},
        {"INCP", 11},  {"Incom", "IN,E"}, {"V24P", 12}, {"V24C", "DX"}, {"EXTIP", 13},    {"CALLIP", 14},
        {"NevP", 15},  {"RINGM", 16},     {"IMPP", 17}, {"CALLDEL", 2}, {"Mellnev", true}};
};

}  // namespace

TEST_F(SeparatedReader, ReadsFieldsByNumber)
{
    // Fields of the first call: 1 C, 2 100, 3 called, 4 date, 5 duration, 6 port, 7 PIN, 8 T1, 9
    // 77, 10 node, 11 empty direction, 12 D, 15 Kovács, 17 42x; only the four C lines are expected
    // as rows.
    const std::string input =
        "\"kind\";\"ext\";\"called\"\n"
        "\n"
        "C; 100 ;  0612345678;2024-03-05 10:20:30;00:01:30; 12 ; 4711 ; T1 ; 77 ; 03 ;;D;;;Kovács;;42x\r\n"
        "C;;;2024-02-30 23:59:59;01:00:00;5;;;;;IN;;200;06301234567;;125;\r\n"
        "C;;;garbage;x;;;;;;N;;;;;;\n"
        "C;101;;;;;;;;;E;\n";
    const ReadResult r = run(input);
    // The empty direction counts as outgoing; IN, N and E all fall in the code list IN,E, so three
    // are incoming.
    EXPECT_EQ(r.outgoing, 1);
    EXPECT_EQ(r.incoming, 3);
    ASSERT_EQ(r.rows.size(), 4u);

    const Row& a = r.rows[0];
    EXPECT_EQ(a["EXT"], "100");
    // Expected as the field trimmed and without its first two characters, which matches CALLDEL of
    // 2; the incoming row b keeps its number whole.
    EXPECT_EQ(a["CALLED"], "12345678");
    EXPECT_EQ(a["DDATE"], "2024-03-05");
    // 10:20:30 gives 10*3600 + 20*60 + 30 = 37230 seconds.
    EXPECT_EQ(a["START"], "37230");
    // 00:01:30 gives 90 seconds.
    EXPECT_EQ(a["DUR"], "90");
    EXPECT_EQ(a["CO"], "01000000 12") << "the port field as it stands, blanks and all";
    EXPECT_EQ(a["PIN"], "4711");
    EXPECT_EQ(a["TRF"], "T1");
    EXPECT_EQ(a["ACC"], "77");
    EXPECT_EQ(a["NOD"], "03");
    EXPECT_EQ(a["OUT"], "A");
    EXPECT_EQ(a["IN_"], "0");
    EXPECT_EQ(a["DT"], "1") << "D occurs in DX";
    // Of 42x only the leading digits are kept.
    EXPECT_EQ(a["IMP"], "42");
    EXPECT_EQ(a["RING"], "0");
    // The constant columns of this reader's rows.
    EXPECT_EQ(a["AREA"], "area");
    EXPECT_EQ(a["OFFICIAL"], "I");
    EXPECT_EQ(a["DK"], "????");
    EXPECT_EQ(a["N_VAL"], "0");
    EXPECT_EQ(a["K_DIJ"], "0");
    EXPECT_EQ(a["CALLID"], "0");
    EXPECT_EQ(a["ZONA"], "NULL");
    EXPECT_EQ(a["EXTCLASS"], "NULL");

    const Row& b = r.rows[1];
    EXPECT_EQ(b["IN_"], "1");
    EXPECT_EQ(b["OUT"], "E");
    EXPECT_EQ(b["EXT"], "200") << "incoming: EXTIP";
    EXPECT_EQ(b["CALLED"], "06301234567");
    EXPECT_EQ(b["DDATE"], "1990-01-01") << "no such date";
    // The time is still read when the date on the line is not a real day: 23:59:59 gives 86399.
    EXPECT_EQ(b["START"], std::to_string(23 * 3600 + 59 * 60 + 59));
    EXPECT_EQ(b["DUR"], "3600");
    EXPECT_EQ(b["RING"], "12") << "the first two characters";
    EXPECT_EQ(b["DT"], "0");
    EXPECT_EQ(b["CO"], "010000000005");
    EXPECT_EQ(b["NOD"], "NULL") << "an empty node field stays empty";

    EXPECT_EQ(r.rows[2]["IN_"], "1") << "N occurs within the code list IN,E";
    EXPECT_EQ(r.rows[2]["DDATE"], "1990-01-01");
    EXPECT_EQ(r.rows[3]["IN_"], "1");
    EXPECT_EQ(r.rows[3]["EXT"], "NULL") << "field 13 is beyond this line";

    // Only the first call has a name in field 15, so it alone gives a name entry, keyed by its
    // extension.
    ASSERT_EQ(r.names.size(), 1u);
    EXPECT_EQ(r.names[0].key, "100");
    EXPECT_EQ(r.names[0].name, "Kovács");
    EXPECT_EQ(r.names[0].group, "");
}

TEST_F(SeparatedReader, WhichLinesAreSkipped)
{
    // change overrides entries of the base columns, and rows is the count expected from the one
    // line.
    struct Case {
        const char* what;
        std::map<std::string, klv::Value> change;
        std::string line;
        size_t rows;
    } cases[] = {
        {"no identification field", {{"IDP1", 0}}, "C;100", 0},
        {"identification beyond the fields", {{"IDP1", 3}}, "C;100", 0},
        {"identification equal", {{"IDC1", "C"}}, "C;100", 1},
        {"identification compares the whole field", {{"IDC1", "C"}}, "CX;100", 0},
        {"tab separator", {{"CSEP", "\t"}, {"IDC1", "C"}}, "C\t100", 1},
        {"blank separator", {{"CSEP", " "}, {"IDC1", "C"}}, "C 100", 1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's change does not carry into the next.
        std::map<std::string, klv::Value> cols = columns;
        for (const auto& [k, v] : c.change)
            cols[k] = v;
        layout("CSVPBX", cols);
        const ReadResult r = run(c.line + "\n");
        EXPECT_EQ(r.rows.size(), c.rows) << c.what;
        if (r.rows.size() == 1) {
            EXPECT_EQ(r.rows[0]["EXT"], "100") << c.what;
        }
    }
}

TEST_F(SeparatedReader, ALineLongerThanTheReaderKeepsIsNoCallAndIsTold)
{
    layout("CSVPBX", {{"CSV", true}, {"CSEP", ";"}, {"IDP1", 1}, {"IDC1", "C"}, {"EXTP", 2}, {"NevP", 3}});
    // The middle line of 70000 characters is over the 65536-byte limit; the lines before and after
    // it are still read.
    const ReadResult r = run("C;100;a\nC;200;" + std::string(70000, 'n') + "\nC;300;c\n");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0]["EXT"] + "," + r.rows[1]["EXT"], "100,300");
    // One message counts the long lines and names the first by its line number.
    EXPECT_THAT(messages(),
                ElementsAre("1 sor hosszabb 65536 bájtnál (az első a(z) 2. sor): nem hívás, nem lett "
                            "feldolgozva."));
}

TEST_F(SeparatedReader, AvayaRules)
{
    layout("Avaya CM", columns);
    // Builds a line of the given number of fields, with C and 100 in the first two, f12 in field
    // 12 and, when there are 14 or more, f14 in field 14.
    auto line = [](const std::string& f12, const std::string& f14, size_t fields) {
        std::vector<std::string> f(fields, "");
        f[0] = "C";
        f[1] = "100";
        f[11] = f12;
        if (fields >= 14)
            f[13] = f14;
        std::string out;
        for (size_t i = 0; i < f.size(); ++i)
            out += (i ? ";" : "") + f[i];
        return out + "\n";
    };
    struct Case {
        std::string line;
        size_t rows;
        const char* in;
    } cases[] = {
        {line("x", "E1", 14), 0, ""},  // an "E" record with field 12 filled is no call
        {line("", "E1", 14), 1, "1"},  // field 12 empty: a call, and incoming (14th not "T")
        {line("", "T1", 14), 1, "0"},  {line("", "", 14), 1, "0"},
        {line("x", "E1", 13), 1, "0"},  // exactly 13 fields: neither rule applies
    };
    // Each case is read under the Avaya CM type, whose layout was set above.
    for (const Case& c : cases) {
        const ReadResult r = run(c.line, "Avaya CM");
        ASSERT_EQ(r.rows.size(), c.rows) << c.line;
        if (c.rows) {
            EXPECT_EQ(r.rows[0]["IN_"], c.in) << c.line;
        }
    }
}

// n separators give n+1 fields, empty ones included, and a quote inside a field does not shield
// the separator.
TEST(SplitFields, EmptyFieldsCount)
{
    EXPECT_THAT(SplitFields("a;;b;", ";"), ElementsAre("a", "", "b", ""));
    EXPECT_THAT(SplitFields("", ";"), ElementsAre(""));
    EXPECT_THAT(SplitFields("\"a;b\"", ";"), ElementsAre("\"a", "b\"")) << "no quoting";
}
