// The record readers of buffer read-out files: packed digits and the 29-, 31- and 53-byte
// records.

#include "calc/import/bufferrecords.h"
#include "calc/tests/importfixture.h"

#include <gmock/gmock.h>

#include <iterator>
#include <string>

using namespace std::string_literals;

using namespace calctest;
using namespace klv::calc;

namespace {

// Maps a test character to a half-byte: digits give their own value, a blank gives 15 and a star
// gives 11. Any other character gives its code minus 48, so ':' to '>' give 10 to 14.
unsigned nibble(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c == ' ')
        return 15;
    if (c == '*')
        return 11;
    return static_cast<unsigned>(c - 48);  // ":" to ">"
}

// A record of `size` bytes, all 0xFF (blank digits) until set.
struct Record {
    // Every byte starts as 0xFF, which reads as two blank half-bytes.
    explicit Record(size_t size) : bytes(size, '\xFF') {}
    // Packed digits from byte `at` on, two per byte.
    Record& digits(size_t at, const std::string& text)
    {
        // The loop runs for each even i below the text's size and packs two characters per byte.
        // An odd final character gets a blank low half-byte, so "123" becomes 0x12 and 0x3F.
        for (size_t i = 0; i + 1 < text.size() + 1; i += 2) {
            const char hi = text[i], lo = i + 1 < text.size() ? text[i + 1] : ' ';
            bytes[at + i / 2] = static_cast<char>(nibble(hi) << 4 | nibble(lo));
        }
        return *this;
    }
    Record& byte(size_t at, unsigned value)
    {
        bytes[at] = static_cast<char>(value);
        return *this;
    }
    Record& text(size_t at, const std::string& t)
    {
        EXPECT_LE(at + t.size(), bytes.size());
        bytes.replace(at, t.size(), t);
        return *this;
    }
    std::string bytes;
};

class BufferRecords : public ImportFixture {
protected:
    BufferRecords()
    {
        // Each of the four buffer types gets the same layout, with "I,G" as Incom and a CALLDEL of
        // 2.
        for (const char* type : {"A5200", "ALCA5200BCN", "BCD31", "A4400 buf"})
            layout(type, {{"Incom", "I,G"}, {"Start", true}, {"CALLDEL", 2}, {"Mellnev", true}});
    }

    ReadResult run(const std::string& type, const std::vector<Record>& records)
    {
        // Adds one header before the records: a record-sized block of zero bytes whose first byte
        // is 0xBC. The reader then receives the whole stream as one string.
        std::string bytes(RecordSize(BufferFormatFor(type)), '\0');
        bytes[0] = static_cast<char>(0xBC);
        for (const Record& r : records)
            bytes += r.bytes;
        return read(
            type,
            [type](ReaderContext& ctx, std::istream& in, uint64_t, LineSink&) {
                const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                ImportBufferRecords(ctx, BufferFormatFor(type), all);
            },
            bytes);
    }
};

}  // namespace

// The record's half-bytes read as digits, with 15 read as a blank. With the flag set, 11 reads as
// '*' instead of ';'. Reading from byte 4 yields only the last two bytes, however large the count.
TEST(PackedDigits, HalfBytes)
{
    const std::string record = "\x00\x12\xF9\xAB\xCD\xE0"s;
    EXPECT_EQ(PackedDigits(record, 1, 5, false), "12 9:;<=>0");
    EXPECT_EQ(PackedDigits(record, 1, 5, true), "12 9:*<=>0");
    EXPECT_EQ(PackedDigits(record, 4, 99, false), "<=>0") << "never beyond the record";
}

// Format names are matched as the expectations show: "A5200" alone gives A5200, "A5200X" and
// "ALCA5200BCN" give Bcd31, and "A4400 x" gives A4400.
TEST(BufferFormats, SizesAndHeaders)
{
    EXPECT_EQ(BufferFormatFor("A5200"), BufferFormat::A5200);
    EXPECT_EQ(BufferFormatFor("A5200X"), BufferFormat::Bcd31);
    EXPECT_EQ(BufferFormatFor("A4400 x"), BufferFormat::A4400);
    EXPECT_EQ(BufferFormatFor("ALCA5200BCN"), BufferFormat::Bcd31);
    EXPECT_EQ(RecordSize(BufferFormat::A5200), 29u);
    EXPECT_EQ(RecordSize(BufferFormat::Bcd31), 31u);
    EXPECT_EQ(RecordSize(BufferFormat::A4400), 53u);
    EXPECT_TRUE(IsHeaderMarker(BufferFormat::Bcd31, 0xB2));
    EXPECT_FALSE(IsHeaderMarker(BufferFormat::A5200, 0xB2));
    EXPECT_TRUE(IsHeaderMarker(BufferFormat::A4400, 0xBC));
}

TEST_F(BufferRecords, A5200Records)
{
    Record out(29), in(29);
    // Bytes 6 and 7 (0x01, 0x2C) hold the charge as a binary number: 1*256+44 = 300. "1020" is
    // 10:20, which is 37200 s. "000130" is 90 s, and "240305" is 2024-03-05.
    out.digits(1, "000100").digits(4, "0012").byte(6, 0x01).byte(7, 0x2C).digits(8, "0612345678      ");
    out.digits(16, "1020").digits(18, "000130").digits(21, "240305").digits(24, "  47  ");
    // Leading blanks are trimmed from the digits, so "   200" is read as "200". The year 99 of
    // "991231" reads as 1999, while the year 24 above reads as 2024.
    in.digits(1, "   200").digits(4, "   3").byte(8, 0xA1).digits(9, "123456").digits(16, "2359").digits(18, "000005");
    in.digits(21, "991231");
    // Record(10) is a trailing piece shorter than a record.
    const ReadResult r = run("A5200", {out, in, Record(10)});
    ASSERT_EQ(r.rows.size(), 2u) << "a trailing piece shorter than a record is left out";
    const Row& a = r.rows[0];
    EXPECT_EQ(a["EXT"], "000100");
    EXPECT_EQ(a["CO"], "0012");
    EXPECT_EQ(a["IMP"], "300");
    EXPECT_EQ(a["CALLED"], "0612345678");
    EXPECT_EQ(a["START"], "37200");
    EXPECT_EQ(a["DUR"], "90");
    EXPECT_EQ(a["DDATE"], "2024-03-05");
    EXPECT_EQ(a["TRF"], "47");
    EXPECT_EQ(a["OUT"], "A");
    EXPECT_EQ(a["OFFICIAL"], "I");
    EXPECT_EQ(a["PIN"], "NULL");
    const Row& b = r.rows[1];
    EXPECT_EQ(b["IN_"], "1");
    EXPECT_EQ(b["OUT"], "E");
    EXPECT_EQ(b["CALLED"], "I Ab.12:34:56") << "0xA1: character 16 is 1";
    EXPECT_EQ(b["DDATE"], "1999-12-31");
    EXPECT_EQ(b["EXT"], "200");
}

TEST_F(BufferRecords, Bcd31Records)
{
    Record call(31);
    // The start "102030" is 10*3600+20*60+30 = 37230. The duration takes its hours from byte 20
    // and its minutes and seconds from "0130". The called number "  0612345678" is trimmed, and a
    // CALLDEL of 2 then removes "06".
    call.digits(1, "000100").digits(4, "000012").digits(7, "0042").digits(9, "  0612345678").digits(17, "102030");
    call.digits(20, "12").digits(21, "0130").digits(23, "240305").digits(26, "12345678").byte(30, 0xE0);
    // plain is a copy of call with only the charge digits and byte 30 changed.
    Record plain = call;
    plain.digits(7, "4:2 ").byte(30, 0x00);

    ReadResult r = run("BCD31", {call, plain});
    ASSERT_EQ(r.rows.size(), 2u);
    const Row& a = r.rows[0];
    EXPECT_EQ(a["IN_"], "1");
    EXPECT_EQ(a["DT"], "1");
    EXPECT_EQ(a["TRF"], "*");
    EXPECT_EQ(a["OUT"], "E");
    EXPECT_EQ(a["IMP"], "42");
    EXPECT_EQ(a["CALLED"], "12345678") << "CALLDEL after trimming";
    EXPECT_EQ(a["START"], "37230");
    EXPECT_EQ(a["DUR"], std::to_string(12 * 3600 + 90));
    EXPECT_EQ(a["PIN"], "12345678");
    EXPECT_EQ(r.rows[1]["IMP"], "0") << "not wholly a number";
    EXPECT_EQ(r.rows[1]["IN_"], "0");
    EXPECT_EQ(r.rows[1]["TRF"], "NULL") << "a blank";

    // The same record read under ALCA5200BCN, which also maps to Bcd31, gives 2 hours instead of
    // 12 in its duration.
    r = run("ALCA5200BCN", {call});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0]["DUR"], std::to_string(2 * 3600 + 90)) << "the first hour digit reads as 0";
}

TEST_F(BufferRecords, A4400Records)
{
    // Builds 53-byte records that differ only in the kind letter at byte 35, the called digits and
    // the digits at byte 30; the name text starts at byte 37.
    auto record = [](const std::string& kind, const std::string& called, const std::string& trf) {
        Record r(53);
        r.digits(1, "000100").digits(4, "0012").digits(6, "  42").digits(8, called).digits(16, "1020");
        r.digits(18, "000130").digits(21, "240305").digits(24, "  1234  ").digits(28, "7 *1").digits(30, trf);
        r.byte(34, 0x44).text(35, kind).byte(36, 0).text(37,
                                                         "Kov\xE1"
                                                         "cs J.    \x01  ");
        return r;
    };
    // node differs from the first record only in the digits "07" at byte 33, which show up as its
    // NOD.
    Record node = record("A", "06 1*23", "      ");
    node.digits(33, "07");
    const ReadResult r = run(
        "A4400 buf", {record("A", "06 1*23", "      "), record("G", "0612", "004711"), record("I", "*12", "  "), node});
    ASSERT_EQ(r.rows.size(), 4u);
    const Row& a = r.rows[0];
    EXPECT_EQ(a["CALLED"], "06 1*23") << "blanks and stars as they stand";
    EXPECT_EQ(a["IMP"], "42");
    EXPECT_EQ(a["PIN"], "1234");
    EXPECT_EQ(a["ACC"], "7 *1");
    EXPECT_EQ(a["DT"], "1");
    EXPECT_EQ(a["OUT"], "A");
    EXPECT_EQ(a["NOD"], "01") << "blank: the site's node";
    // 10:20 gives 37200 s.
    EXPECT_EQ(a["START"], "37200");
    // For the G record the expected extension is the digits written at byte 30, not the "000100"
    // written at byte 1.
    EXPECT_EQ(r.rows[1]["EXT"], "004711") << "a gateway call keeps the leading zeros";
    EXPECT_EQ(r.rows[1]["TRF"], "FS000");
    EXPECT_EQ(r.rows[1]["IN_"], "1");
    EXPECT_EQ(r.rows[2]["CALLED"], "Incoming call");
    EXPECT_EQ(r.rows[2]["IN_"], "1");
    EXPECT_EQ(r.rows[3]["NOD"], "07");
    ASSERT_FALSE(r.names.empty());
    EXPECT_EQ(r.names[0].key, "000100");
    EXPECT_EQ(r.names[0].name, "Kovács J.       ") << "Windows-1250, the control byte a blank";
    EXPECT_EQ(r.names[0].group, "");
}
