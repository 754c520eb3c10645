/*
 * Drives one fuzz input through an import reader and checks what comes out. Bytes are used in a
 * fixed order: one chooses the reader, one sets the site, then the layout takes its fields, and
 * the rest is the file. Text readers get the rest as a stream and buffer readers as bytes; the
 * last choice runs the TELESIS preparation instead. Every call reaches a CheckingSink, which
 * aborts on an invalid date or non-UTF-8 text. After reading, the collected names and PIN state
 * lines are checked the same way.
 */
#include "calc/fuzz/fuzzreaders.h"

#include "calc/calcprogress.h"
#include "calc/import/bufferrecords.h"
#include "calc/import/defr6reader.h"
#include "calc/import/fixedreader.h"
#include "calc/import/positionalreader.h"
#include "calc/import/rawlines.h"
#include "calc/import/readercontext.h"
#include "calc/import/separatedreader.h"
#include "calc/import/telesis.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/text/codepage.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace klv::calc::fuzz {

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail)
{
    // Aborting makes the fuzzer keep this input as a crash; the message names the field and its
    // text.
    std::fprintf(stderr, "broken promise: %s: %s\n", what, detail.c_str());
    std::abort();
}

void checkText(const char* field, const std::string& text)
{
    if (!isValidUtf8(text))
        broken(field, text);
}

// Takes the calls instead of a work table and checks what the readers promise of them.
class CheckingSink : public CallSink {
public:
    // The row kind is ignored: every call is checked whatever kind it is.
    void append(const ImportCall& c, RowKind) override
    {
        if (!c.date.isValid())
            broken("date", c.date.toIso());
        for (const auto& [name, text] : {std::pair{"ext", &c.ext},
                                         {"called", &c.called},
                                         {"co", &c.co},
                                         {"trf", &c.trf},
                                         {"pin", &c.pin},
                                         {"acc", &c.acc},
                                         {"official", &c.official},
                                         {"extClass", &c.extClass},
                                         {"out", &c.out},
                                         {"nod", &c.nod}})
            checkText(name, *text);
        ++calls;
    }
    size_t calls = 0;
};

class NullLines : public LineSink {
public:
    void writeLine(std::string_view) override {}
};

// Bytes of the input, 0 once it is used up.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Past the end every byte reads as 0, so even an empty input builds a full layout and reaches
    // pick 0, "FIX".
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::string rest() const
    {
        // These are the bytes not consumed by the choice, site and layout, passed on whole as the
        // raw file.
        return at_ < size_ ? std::string(reinterpret_cast<const char*>(data_ + at_), size_ - at_) : std::string();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

std::string character(uint8_t b)
{
    static const char* const kChars[] = {"",  " ", "C",  "D", "E", "G", "I", "A",
                                         ";", ",", "\t", "*", "7", "0", "ő", "\x7f"};
    // b % 16 selects one of 16 texts, among them the empty text, separators, a two-byte UTF-8
    // letter and a control character.
    return kChars[b % 16];
}

ExchangeLayout makeLayout(Bytes& in)
{
    static const char* const kIncom[] = {"I", "E,GG", "E, G", "", "A,B,C", ",", "I,", "G,E,I"};
    ExchangeLayout l;
    l.found = true;
    // Bits 0 to 4 switch on five layout options: 0x11, for example, sets start and csv.
    const uint8_t flags = in.next();
    l.start = flags & 1;
    l.mellnev = flags & 2;
    l.hoTip = flags & 4;
    l.impTip = flags & 8;
    l.csv = flags & 16;
    // The duration mode is one digit from '0' to '4'.
    l.dur = std::string(1, static_cast<char>('0' + in.next() % 5));
    l.incom = kIncom[in.next() % 8];
    int* positions[] = {&l.extp,   &l.cop,   &l.callp, &l.yyp,   &l.mop,   &l.dap,  &l.hop,  &l.mip,
                        &l.sep,    &l.ampmp, &l.dhop,  &l.dmip,  &l.dsep,  &l.impp, &l.pinp, &l.accp,
                        &l.trfp,   &l.incp,  &l.v24p,  &l.idp1,  &l.idp2,  &l.idp3, &l.nodp, &l.nevp,
                        &l.callip, &l.offip, &l.extip, &l.ktghp, &l.ringm, &l.rings};
    for (int* p : positions)
        *p = static_cast<int8_t>(in.next()) < -100 ? -static_cast<int>(in.next()) : in.next();
    int* lengths[] = {&l.extl, &l.col,  &l.calll, &l.impl,   &l.pinl, &l.accl,
                      &l.trfl, &l.nodl, &l.nevl,  &l.callil, &l.ktghl};
    for (int* p : lengths)
        *p = static_cast<int8_t>(in.next()) % 40;
    // The called-number cut lies between -23 and 23.
    l.callDel = static_cast<int8_t>(in.next()) % 24;
    l.idc1 = character(in.next());
    l.idc2 = character(in.next());
    l.idc3 = character(in.next());
    l.v24c = character(in.next());
    l.offic = character(in.next()) + character(in.next());
    l.csep = character(in.next());
    return l;
}

using TextReader = void (*)(ReaderContext&, std::istream&, uint64_t, LineSink&);

void separated(ReaderContext& ctx, std::istream& in, uint64_t size, LineSink&) { ImportSeparatedFile(ctx, in, size); }

void telesisPreparation(const std::string& raw, uint8_t extLen)
{
    TelesisSettings s;
    // extLen is kept between 0 and 7.
    s.extLen = extLen % 8;
    TelesisPreparation prep(s, {});
    LineReader reader(raw, kRecordLines);
    std::vector<telesis::Line> out;
    std::string line;
    // Each raw line is taken to UTF-8, then to a TELESIS line. Both the lines produced and those
    // still waiting at the end are checked.
    while (reader.next(line))
        prep.process(telesis::fromUtf8(toUtf8Text(line)), out);
    for (const telesis::Line& l : out)
        checkText("telesis", telesis::toUtf8(l));
    for (const telesis::Line& l : prep.waitingToKeep())
        checkText("telesis waiting", telesis::toUtf8(l));
}

}  // namespace

void RunReadersOnInput(const uint8_t* data, size_t size)
{
    static ScriptedNotifier quiet;  // the readers' messages are not the point here
    // The notifier is static and reused, so it is cleared each input to keep messages from piling
    // up across runs.
    quiet.clear();

    Bytes in(data, size);
    const uint8_t choice = in.next();
    const uint8_t site = in.next();
    const ExchangeLayout layout = makeLayout(in);
    const std::string raw = in.rest();

    struct TextChoice {
        const char* type;
        TextReader reader;
    };
    static const TextChoice kText[] = {
        {"FIX", ImportFixedColumns},
        {"Kapsch+Pin", ImportFixedColumns},
        {"a4200x", ImportFixedColumns},
        {"PKXTDA", ImportFixedColumns},
        {"CSV", separated},
        {"AVAYA CM", separated},
        {"A4400", ImportPositionalText},
        {"MC6500-2", ImportPositionalText},
        {"DEFR6", ImportDefr6Text},
    };
    static const char* const kBinary[] = {"A5200", "A4400 b", "BCD31", "ALCA5200BCN"};
    const size_t textChoices = std::size(kText), binaryChoices = std::size(kBinary);
    // There are 9 text readers, 4 binary types and TELESIS, so 14 choices. A choice of 13 gives
    // TELESIS, and 20 gives 20 % 14 = 6, "A4400" positional text.
    const size_t pick = choice % (textChoices + binaryChoices + 1);

    if (pick == textChoices + binaryChoices) {
        telesisPreparation(raw, site);
        return;
    }
    // For example, a choice of 10 gives pick 10 = kBinary[1], "A4400 b", which BufferFormatFor
    // maps to the 53-byte A4400 format.
    const std::string type = pick < textChoices ? kText[pick].type : kBinary[pick - textChoices];
    CheckingSink sink;
    CalcProgress progress(false, false);
    PinStateList pins;
    pins.setPin("100", "1234");
    // Site bit 0 picks "01" or a non-ASCII letter for the second field, bit 1 the flag, and bits 2
    // and 3 a value from 0 to 3.
    ReaderContext ctx(layout, ReaderSite{type, site & 1 ? "01" : "ő", (site & 2) != 0, (site >> 2) % 4, 0}, sink,
                      progress, pins);
    if (pick < textChoices) {
        std::istringstream stream(raw);
        NullLines errors;
        // Lines the reader sends to errors are thrown away; only the calls and the state left
        // behind are checked.
        kText[pick].reader(ctx, stream, raw.size(), errors);
    } else {
        ImportBufferRecords(ctx, BufferFormatFor(type), raw);
    }
    // The readers also record names and PIN states outside the sink, so those texts must be UTF-8
    // as well.
    for (const NameEntry& e : ctx.names.entries()) {
        checkText("name key", e.key);
        checkText("name", e.name);
        checkText("name group", e.group);
    }
    for (const std::string& p : pins.lines())
        checkText("pin state", p);
}

}  // namespace klv::calc::fuzz
