/*
 * Reads binary buffer read-out files, whose records hold digits packed two to a byte.
 * ImportBufferRecords skips the header record and cuts the bytes into records of the format's
 * size. It hands each record to the format's reader, counts the call, marks it official "I" and
 * appends it. Each reader unpacks the record into digit text through Digits and picks fields by
 * 1-based character positions. Raw bytes give pulses and flags, and BuildMoment turns the
 * two-digit date, time and duration texts into the call's moment.
 */
#include "calc/import/bufferrecords.h"

#include "calc/calchelpers.h"
#include "calc/import/layoutfields.h"
#include "platform/text/codepage.h"

#include <stdexcept>

namespace klv::calc {

namespace {

// 1-based character positions of a record's digit text.
class Digits {
public:
    // Byte 0 is left out, so character 1 is the high half of byte 1: A5200's toByte of 28 gives 56
    // characters.
    Digits(std::string_view record, size_t toByte, bool starForEleven)
        : d_(PackedDigits(record, 1, toByte, starForEleven))
    {
    }
    std::string operator()(size_t from, size_t to) const { return d_.substr(from - 1, to - from + 1); }
    char at(size_t pos) const { return d_[pos - 1]; }

private:
    std::string d_;
};

unsigned char byteAt(std::string_view record, size_t i) { return static_cast<unsigned char>(record[i]); }

// Text of raw bytes (a name, a record kind): control bytes read as blanks.
std::string bytesText(std::string_view bytes)
{
    // Bytes below 32 become blanks before the conversion, so a name padded with zero bytes reads
    // as trailing spaces.
    std::string s(bytes);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return toUtf8Text(s);
}

// Date, start and duration of the two-digit texts.
CallMoment moment(const ReaderContext& ctx, const std::string& yy, const std::string& mm, const std::string& dd,
                  const std::string& h, const std::string& mi, const std::string& s, const std::string& dh,
                  const std::string& dmi, const std::string& ds)
{
    MomentTexts t;
    // Every part is padded to two digits, and the year then goes through CenturyYear.
    t.year = CenturyYear(PadTwoDigits(yy));
    t.month = PadTwoDigits(mm);
    t.day = PadTwoDigits(dd);
    t.hour = PadTwoDigits(h);
    t.minute = PadTwoDigits(mi);
    t.second = PadTwoDigits(s);
    t.durHours = PadTwoDigits(dh);
    t.durMinutes = PadTwoDigits(dmi);
    t.durSeconds = PadTwoDigits(ds);
    return BuildMoment(t, ctx.layout.durationMode(), ctx.layout.start);
}

void setMoment(ImportCall& c, const CallMoment& m)
{
    c.date = m.date;
    c.start = m.start;
    c.duration = m.duration;
}

ImportCall readA5200(const ReaderContext& ctx, std::string_view r)
{
    const Digits d(r, 28, false);
    ImportCall c;
    c.ext = Trim(d(1, 6));
    c.co = Trim(d(7, 10));
    // Bytes 6 and 7 form a big-endian count: 0x01 0x2C gives 300 pulses.
    c.pulses = byteAt(r, 6) << 8 | byteAt(r, 7);
    c.incoming = byteAt(r, 8) == 0xA0 || byteAt(r, 8) == 0xA1;
    if (c.incoming)
        c.called = std::string(d.at(16) == '1' ? "I Ab." : "I    ") + d(17, 18) + ":" + d(19, 20) + ":" + d(21, 22);
    else
        c.called = d(15, 30);
    setMoment(
        c, moment(ctx, d(41, 42), d(43, 44), d(45, 46), d(31, 32), d(33, 34), "00", d(35, 36), d(37, 38), d(39, 40)));
    c.trf = Trim(d(47, 52));
    c.out = c.incoming ? "E" : "A";
    return c;
}

ImportCall readBcd31(const ReaderContext& ctx, std::string_view r)
{
    const Digits d(r, 29, false);
    ImportCall c;
    c.ext = Trim(d(1, 6));
    c.co = Trim(d(7, 12));
    try {
        c.pulses = ParseInteger(d(13, 16));
    } catch (const std::invalid_argument&) {
        c.pulses = 0;  // a pulse field that is not wholly digits counts no pulses
    }
    c.called = CutCalledNumber(d(17, 32), ctx.layout.callDel);
    std::string durHours = d(39, 40);
    // For this type, the first duration-hour digit is forced to '0': "19" becomes "09".
    if (ctx.site.type == "ALCA5200BCN")
        durHours[0] = '0';
    setMoment(
        c,
        moment(ctx, d(45, 46), d(47, 48), d(49, 50), d(33, 34), d(35, 36), d(37, 38), durHours, d(41, 42), d(43, 44)));
    c.pin = d(51, 58);
    // Byte 30 holds flags: 0x80 incoming, 0x40 a "*" transfer mark, 0x20 data. For example, 0xC0
    // gives an incoming call marked "*".
    const unsigned char flags = byteAt(r, 30);
    c.incoming = flags & 0x80;
    c.trf = flags & 0x40 ? "*" : " ";
    c.data = flags & 0x20;
    c.out = c.incoming ? "E" : "A";
    return c;
}

ImportCall readA4400(ReaderContext& ctx, std::string_view r)
{
    // With starForEleven, a half-byte of 11 reads as "*" rather than ";".
    const Digits d(r, 34, true);
    ImportCall c;
    c.ext = Trim(d(1, 6));
    c.co = Trim(d(7, 10));
    c.pulses = ReadWholeNumber(Trim(d(11, 14)));
    c.called = d(15, 30);
    const CallMoment m =
        moment(ctx, d(41, 42), d(43, 44), d(45, 46), d(31, 32), d(33, 34), "00", d(35, 36), d(37, 38), d(39, 40));
    setMoment(c, m);
    c.pin = Trim(d(47, 54));
    c.acc = d(55, 58);
    c.trf = Trim(d(59, 64));
    // A blank two-character node field takes the site's node instead.
    c.nod = Trim(d(65, 66)).empty() ? ctx.site.node : d(65, 66);
    c.data = byteAt(r, 34) == 0x44;
    c.out = bytesText(r.substr(35, 1));
    // The call counts as incoming when its one-byte kind text is among the context's codes.
    c.incoming = ctx.codes.contains(c.out);
    if (c.incoming && (c.called.empty() || c.called[0] < '0' || c.called[0] > '9'))
        c.called = "Incoming call";
    // Gateway records name the extension in the transfer field.
    if (c.out == "G" && !c.trf.empty()) {
        c.ext = c.trf;
        c.trf = "FS000";
    }
    const std::string name = bytesText(r.substr(37, 16));
    // A name is recorded only when it is not blank and either the date was valid or the layout's
    // start option is off.
    if (!Trim(name).empty() && (m.dateValid || !ctx.layout.start))
        ctx.recordName(c.ext, c.pin, name, std::string());
    return c;
}

}  // namespace

BufferFormat BufferFormatFor(const std::string& type)
{
    if (type == "A5200")
        return BufferFormat::A5200;
    // Any type that begins with "A4400", such as "A4400 b", uses 53-byte records.
    if (type.compare(0, 5, "A4400") == 0)
        return BufferFormat::A4400;
    return BufferFormat::Bcd31;
}

size_t RecordSize(BufferFormat format)
{
    switch (format) {
    case BufferFormat::A5200:
        return 29;
    case BufferFormat::A4400:
        return 53;
    case BufferFormat::Bcd31:
        break;
    }
    return 31;
}

bool IsHeaderMarker(BufferFormat format, unsigned char byte)
{
    // 0xBC marks a header in every format; 0xB2 does so only for the 31-byte records.
    return byte == 0xBC || (format == BufferFormat::Bcd31 && byte == 0xB2);
}

std::string PackedDigits(std::string_view record, size_t fromByte, size_t toByte, bool starForEleven)
{
    auto digit = [starForEleven](unsigned v) -> char {
        if (v <= 9)
            return static_cast<char>('0' + v);
        if (v == 15)
            return ' ';
        if (v == 11 && starForEleven)
            return '*';
        // Values 10 to 14 become '0' + v, that is ":" to ">": 0xAC gives ":<".
        return static_cast<char>(48 + v);
    };
    std::string out;
    // Stopping at the record's end means a short record yields fewer characters, never bytes read
    // from beyond it.
    for (size_t i = fromByte; i <= toByte && i < record.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(record[i]);
        out += digit(b >> 4);
        out += digit(b & 0x0F);
    }
    return out;
}

void ImportBufferRecords(ReaderContext& ctx, BufferFormat format, std::string_view bytes)
{
    const size_t size = RecordSize(format);
    // Integer division drops a trailing part-record: 100 bytes of 29-byte records give 3.
    const size_t records = bytes.size() / size;
    ctx.resetCounts();
    // Record 0 is the header, so reading starts at 1. With 3 records, records 1 and 2 are read,
    // and progress runs 1 of 2, then 2 of 2.
    for (size_t i = 1; i < records; ++i) {
        const std::string_view r = bytes.substr(i * size, size);
        ctx.progress.setImportPosition(static_cast<int64_t>(i), static_cast<int64_t>(records - 1));
        ImportCall c = format == BufferFormat::A5200 ? readA5200(ctx, r)
            : format == BufferFormat::A4400          ? readA4400(ctx, r)
                                                     : readBcd31(ctx, r);
        ctx.countCall(c.incoming);
        // Every buffer call is marked official "I", whatever its reader set.
        c.official = "I";
        ctx.append(c, RowKind::Appended);
        ctx.keepAlive();
    }
}

}  // namespace klv::calc
