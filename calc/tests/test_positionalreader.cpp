// The two-line reader of A4400 and MC6500-2 exchanges: a header line completed by detail lines,
// the error file of lines that complete nothing, gateway records and MC6500-2 account codes.

#include "calc/import/positionalreader.h"
#include "calc/tests/importfixture.h"

#include <gmock/gmock.h>

using namespace calctest;
using namespace klv::calc;

namespace {

// A header of 30 characters: date and extension. A detail completes it from column 31.
std::string header(const std::string& ext = "  100", const std::string& date = "240305")
{
    // The date at column 2 and the five-character extension at 8 match YYP/MOP/DAP and EXTP. The
    // blank at 30 pads the header so that a detail's first column becomes column 31, where IDP1
    // looks for "D".
    return place({{1, "H"}, {2, date}, {8, ext}, {30, " "}});
}

// With the 30-column shift, the time lands on HOP 32, MIP 34 and SEP 36, and 000130 lands on DHOP
// 38 and reads as 90 s. The called number lands on CALLP 44, the kind on INCP 56, the transfer on
// TRFP 57, the account on ACCP 63, and 0007 on IMPP 67.
std::string detail(const std::string& time, const std::string& called, const std::string& kind = " ",
                   const std::string& trf = "", const std::string& acc = "")
{
    // Columns as they stand in the record text, 30 further on than in the detail line itself.
    return place({{1, "D"}, {2, time}, {8, "000130"}, {14, called}, {26, kind}, {27, trf}, {33, acc}, {37, "0007"}});
}

class PositionalReader : public ImportFixture {
protected:
    PositionalReader()
    {
        // Both exchange types share one layout, so any difference between their results comes from
        // the type, as the account-code test shows.
        for (const char* type : {"A4400 text", "MC6500-2"})
            layout(type, {{"IDP1", 31},    {"IDC1", "D"}, {"YYP", 2},    {"MOP", 4},   {"DAP", 6},     {"EXTP", 8},
                          {"EXTL", 5},     {"HOP", 32},   {"MIP", 34},   {"SEP", 36},  {"DHOP", 38},   {"DMIP", 40},
                          {"DSEP", 42},    {"CALLP", 44}, {"CALLL", 12}, {"INCP", 56}, {"Incom", "E"}, {"TRFP", 57},
                          {"TRFL", 6},     {"ACCP", 63},  {"ACCL", 4},   {"IMPP", 67}, {"IMPL", 4},    {"ImpTip", true},
                          {"Start", true}, {"CALLDEL", 3}});
    }

    ReadResult run(const std::string& input, const std::string& type = "A4400 text")
    {
        return read(type, ImportPositionalText, input);
    }
};

}  // namespace

TEST_F(PositionalReader, HeaderWithThreeDetails)
{
    ini("MAIN", "HivTip", "2");
    // 100000 and 120000 read as 10:00:00 and 12:00:00, that is 36000 and 43200 s. The third
    // detail's kind "E" matches Incom, so it counts as incoming.
    const ReadResult r = run(header() + "\r\n" + detail("100000", "061234") + "\r\n" + detail("110000", "062345")
                             + "\r\n" + detail("120000", "063456", "E") + "\r\n");
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.outgoing, 2);
    EXPECT_EQ(r.incoming, 1);
    for (const Row& row : r.rows) {
        // Every detail takes the header's extension, trimmed from "  100", and its date.
        EXPECT_EQ(row["EXT"], "100");
        EXPECT_EQ(row["DDATE"], "2024-03-05");
        EXPECT_EQ(row["DUR"], "90");
        EXPECT_EQ(row["IMP"], "7");
        EXPECT_EQ(row["OFFICIAL"], "H");
    }
    EXPECT_EQ(r.rows[0]["START"], "36000");
    EXPECT_EQ(r.rows[1]["CALLED"], "062345") << "as it stands: no CALLDEL in this reader";
    EXPECT_EQ(r.rows[2]["START"], "43200");
    EXPECT_EQ(r.rows[2]["IN_"], "1");
    EXPECT_EQ(r.rows[2]["OUT"], "E");
    // The first header was tried after an empty pending line, which is what the error file gets.
    EXPECT_EQ(r.errors, "\r\n");
}

TEST_F(PositionalReader, LinesThatCompleteNothing)
{
    struct Case {
        const char* what;
        std::string input;
        std::string errors;
        size_t rows;
    } cases[] = {
        {"two lines completing nothing at the start", "junk1\njunk2\n" + header() + "\n" + detail("100000", "0612"),
         "\r\njunk1\r\njunk2\r\n", 1},
        {"a line that completed a record is not an error", header() + "\n" + detail("100000", "0612") + "\nother\n",
         "\r\n", 1},
        {"the pending line at the end stays out", header() + "\nleftover", "\r\n" + header() + "\r\n", 0},
        {"a line between header and detail parts them",
         header() + "\n" + detail("100000", "0612") + "\nx\n" + detail("100000", "0612") + "\n", "\r\nx\r\n", 1},
    };
    // In every case the error text begins with the CRLF of the empty line pending before the first
    // line.
    for (const Case& c : cases) {
        const ReadResult r = run(c.input);
        EXPECT_EQ(r.errors, c.errors) << c.what;
        EXPECT_EQ(r.rows.size(), c.rows) << c.what;
    }
}

TEST_F(PositionalReader, GatewayRecordsAndDefaults)
{
    // Kind "G" with a transfer field puts that field in EXT and FS000 in TRF. A blank transfer
    // field keeps the header's extension.
    const ReadResult r = run(header() + "\n" + detail("100000", "0612", "G", "4711") + "\n"
                             + detail("100000", "0612", "G", "   ") + "\n");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0]["EXT"], "4711");
    EXPECT_EQ(r.rows[0]["TRF"], "FS000");
    EXPECT_EQ(r.rows[1]["EXT"], "100") << "no transfer mark: no gateway";
    EXPECT_EQ(r.rows[0]["OFFICIAL"], "I") << "call-type mode 0";

    // The date positions beyond this layout's lines: 1990-01-01.
    layout("A4400 short", {{"IDP1", 1}, {"IDC1", "D"}, {"YYP", 200}, {"MOP", 200}, {"DAP", 200}});
    // IDP1 is 1 here, so a lone "D" line is a whole record.
    const ReadResult d = read("A4400 short", ImportPositionalText, "D\n");
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_EQ(d.rows[0]["DDATE"], "1990-01-01");
}

TEST_F(PositionalReader, Mc6500AccountCodes)
{
    // The first two numbers carry an account after the leading 9, with and without a star. The
    // third has none, and the fourth has a star in its account field. The last two are left out of
    // the rows.
    const std::string input = header() + "\n" + detail("100000", "9*7123061234") + "\n"
        + detail("100000", "97777061234") + "\n" + detail("100000", "90612345678") + "\n"
        + detail("100000", "906123", " ", "", "*712") + "\n";
    const ReadResult r = run(input, "MC6500-2");
    EXPECT_EQ(r.outgoing, 4) << "skipped calls still count";
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0]["ACC"], "7123");
    EXPECT_EQ(r.rows[0]["CALLED"], "061234") << "the star and the code leave the number";
    EXPECT_EQ(r.rows[1]["ACC"], "7777");
    EXPECT_EQ(r.rows[1]["CALLED"], "061234");
}

TEST(Mc6500, SplitAccount)
{
    // In the cases, up to four characters after a star are taken as the account and the remaining
    // characters as the number. Only the splits giving 7123 return true, yet a false result can
    // still rewrite both strings, as "*812306" shows.
    struct Case {
        std::string called, number, account;
        bool kept;
    } cases[] = {
        {"*7123061234", "061234", "7123", true},
        {"06*7123", "06", "7123", true},
        {"7123061234", "061234", "7123", true},
        {"0612345678", "0612345678", "", false},
        {"*812306", "06", "8123", false},
        {"*71", "", "71", false},
        {"", "", "", false},
    };
    // number goes in as the called text and is rewritten in place; account starts empty.
    for (Case c : cases) {
        std::string number = c.called, account;
        EXPECT_EQ(SplitMc6500Account(number, account), c.kept) << c.called;
        EXPECT_EQ(number, c.number) << c.called;
        EXPECT_EQ(account, c.account) << c.called;
    }
}
