#include "calc/import/fixedreader.h"

#include "calc/calchelpers.h"
#include "calc/import/layoutfields.h"
#include "calc/import/rawlines.h"
#include "common/clock.h"
#include "platform/text/ascii.h"

#include <cstdio>

namespace klv::calc {

namespace {

struct TypeRules {
    bool kapsch = false;  // "Kapsch+Pin": PINs come from PIN lines
    bool a4200 = false;   // trailing dots of the number and the name dropped
    bool pkxtda = false;  // a PIN written "*1234" belongs to no extension
};

TypeRules typeRules(const std::string& type)
{
    return TypeRules{type == "Kapsch+Pin", startsWithNoCase(type, "A4200"), startsWithNoCase(type, "PKXTDA")};
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string withoutTrailingDots(std::string text)
{
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string yearText(int year)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", year);
    return buf;
}

// A "Kapsch+Pin" PIN line: the PIN of the extension's next call.
void applyPinLine(ReaderContext& ctx, const RecordLine& line)
{
    const ExchangeLayout& l = ctx.layout;
    if (!line.usable(l.extp) || !line.usable(l.pinp))
        return;
    ctx.pins.setPin(TrimmedField(line, l.extp, l.extl), TrimmedField(line, l.pinp, l.pinl));
}

// The moment the record gives: its start, or its end where the layout's time is the end.
DateTime writtenAt(const CallMoment& m, bool timeIsStart)
{
    return DateTime{m.date, Time{}}.addSeconds(m.start + (timeIsStart ? 0 : m.duration));
}

}  // namespace

std::string StripLeadingZeros(const std::string& text)
{
    const size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

void ImportFixedColumns(ReaderContext& ctx, std::istream& in, uint64_t size, LineSink& errors)
{
    const ExchangeLayout& l = ctx.layout;
    const TypeRules rules = typeRules(ctx.site.type);
    // A record without its year is of this year, unless this year would put it after the import
    // itself: then it is of the year before (the calls of December 31st imported on January 1st).
    const DateTime importMoment = Clock::now();
    const MomentRules momentRules{yearText(importMoment.date.year), l.hoTip, true};
    const MomentRules yearBefore{yearText(importMoment.date.year - 1), l.hoTip, true};
    ctx.resetCounts();

    LineReader reader(in, kRecordLines);
    std::string raw;
    while (reader.next(raw)) {
        if (reader.lineCut()) {
            ctx.noteLongLine(reader.lineNumber());
            errors.writeLine(raw);
            continue;
        }
        if (reader.heldNul()) {
            errors.writeLine(raw);
            continue;
        }
        RecordLine line = RecordLine::fromRaw(raw);
        const size_t length = line.size();
        line.padTo(255);
        if (!CheckRecordIdentFixed(line, l)) {
            if (rules.kapsch && !raw.empty() && raw[0] == 'A')
                applyPinLine(ctx, line);
            else
                errors.writeLine(raw);
            continue;
        }

        const Direction d = ReadDirection(line, l, ctx.codes);
        // Padding would make the rest of a record cut short read as blanks: a call at 00:00 of
        // no length to no number. The file's end inside a field cut the record too.
        if (EndsBeforeCallFields(length, l, d.incoming)
            || (!reader.lineEnded() && EndsInsideField(length, l, d.incoming))) {
            errors.writeLine(raw);
            continue;
        }
        ImportCall c;
        c.out = d.out;
        c.incoming = d.incoming;
        const bool marked = HasPrivateMark(line, l);
        if (l.ktghl >= 1)
            c.extClass = TrimmedField(line, l.ktghp, l.ktghl);
        std::string nameRead, name;
        if (c.incoming) {
            c.ext = TrimmedField(line, l.extip, l.extl);
        } else {
            c.ext = TrimmedField(line, l.extp, l.extl);
            nameRead = line.text(l.nevp, l.nevl);
            name = LeftChars(nameRead, 16);
        }
        c.ext = StripLeadingZeros(c.ext);
        c.nod = line.usable(l.nodp) ? line.text(l.nodp, 2) : ctx.site.node;
        c.co = MakeTrunkPort(c.nod, TrimmedField(line, l.cop, l.col));
        c.called = c.incoming ? line.text(l.callip, l.callil) : CutCalledNumber(line.text(l.callp, l.calll), l.callDel);

        if (rules.kapsch)
            c.pin = ctx.pins.takePin(c.ext);
        else
            c.pin = withoutTrailingDots(TrimmedField(line, l.pinp, l.pinl));
        if (rules.a4200) {
            c.called = withoutTrailingDots(c.called);
            // The exchange fills its name field with dots before the blanks.
            name = withoutTrailingDots(TrimRight(name));
        }
        if (rules.pkxtda) {
            const std::string pin = Trim(c.pin);
            if (!pin.empty() && pin[0] == '*') {
                c.ext = "---";
                c.pin = LeftChars(pin.substr(1), 8);
            } else {
                c.pin.clear();
            }
        }
        if (!c.incoming && !Trim(name).empty())
            ctx.recordName(c.ext, c.pin, name, c.extClass);

        c.acc = line.text(l.accp, l.accl);
        const CallValue value = ReadCallValue(line, l);
        if (!value.valid)
            ctx.reportWrongValue(value.chargeText);
        c.pulses = value.pulses;
        c.netValue = value.charge;
        c.trf = LeftChars(TrimmedField(line, l.trfp, l.trfl), 6);

        CallMoment m = ReadMoment(line, l, momentRules);
        // Of the year before also when this year has no such day (February 29th, read in the year
        // after).
        if (!line.usable(l.yyp) && (!m.dateValid || writtenAt(m, l.start) > importMoment))
            m = ReadMoment(line, l, yearBefore);
        c.date = m.date;
        c.start = m.start;
        c.duration = m.duration;
        if (c.incoming)
            c.ring = ReadWholeNumber(line.text(l.ringm, 2)) * 60 + ReadWholeNumber(line.text(l.rings, 2));
        ctx.countCall(c.incoming);
        c.official = OfficialLetter(marked, ctx.site.hivTip);
        ctx.showPosition(reader.position(), size);
        c.data = IsDataCall(line, l);
        ctx.append(c, RowKind::Appended, nameRead);
        ctx.keepAliveEvery10();
    }
    ctx.tellLongLines();
}

}  // namespace klv::calc
