/*
 * Reads DEFR6 call records, one fixed-column line each, into the reader context. Each line is
 * first cut to 255 bytes. Lines that are cut, hold NUL bytes, fail the call-line test, or end
 * inside a field at the end of the file go to the error sink. The other lines are padded and read
 * by the exchange layout's positions into an ImportCall that is appended. Long lines are counted
 * while reading and told once at the end.
 */
#include "calc/import/defr6reader.h"

#include "calc/calchelpers.h"
#include "calc/import/layoutfields.h"
#include "calc/import/rawlines.h"
#include "platform/text/codepage.h"

namespace klv::calc {

namespace {

// The first 255 characters of a raw line, in its own bytes.
// The columns are the line's bytes.
std::string first255(const std::string& raw) { return raw.substr(0, 255); }

}  // namespace

bool IsDefr6CallLine(const RecordLine& line)
{
    // A line shorter than 130 characters, or one with 'E' or 'F' at index 11, is no call.
    return line.size() >= 130 && line.at(11) != U'E' && line.at(11) != U'F';
}

void ImportDefr6Text(ReaderContext& ctx, std::istream& in, uint64_t size, LineSink& errors)
{
    const ExchangeLayout& l = ctx.layout;
    const MomentRules momentRules{"1990", false, true};
    ctx.resetCounts();

    LineReader reader(in, kRecordLines);
    std::string raw;
    while (reader.next(raw)) {
        // The cut comes before every test, so the error sink also gets at most these 255 bytes.
        raw = first255(raw);
        RecordLine line = RecordLine::fromRaw(raw);
        // A cut line is both counted for the long-line notice and rejected below.
        if (reader.lineCut())
            ctx.noteLongLine(reader.lineNumber());
        // A line the file's end cut inside a field is no call either.
        if (reader.lineCut() || reader.heldNul() || !IsDefr6CallLine(line)
            || (!reader.lineEnded() && EndsInsideField(line.size(), ctx.layout, false))) {
            errors.writeLine(raw);
            continue;
        }
        // The padding lets each column up to 255 be read on a short line.
        line.padTo(255);

        ImportCall c;
        c.ext = TrimmedField(line, l.extp, l.extl);
        // When the layout's node position is not usable, the site's own node is taken.
        c.nod = line.usable(l.nodp) ? line.text(l.nodp, 2) : ctx.site.node;
        // With '7' at 14, the port is the 3 characters at 14; otherwise it is the 3 at 19. Either
        // way the 2 at 82 follow.
        const std::string port = (line.at(14) == U'7' ? line.text(14, 3) : line.text(19, 3)) + line.text(82, 2);
        c.co = MakeTrunkPort(c.nod, port);
        c.called = line.text(l.callp, l.calll);
        c.pin = TrimmedField(line, l.pinp, l.pinl);
        c.acc = line.text(l.accp, l.accl);
        // Only the first 5 characters of the pulse field are read; "0" is used when its position
        // is not usable.
        c.pulses = ReadWholeNumber(LeftChars(line.usable(l.impp) ? line.text(l.impp, l.impl) : "0", 5));
        c.trf = LeftChars(line.text(l.trfp, l.trfl), 6);

        const CallMoment m = ReadMoment(line, l, momentRules);
        c.date = m.date;
        c.start = m.start;
        c.duration = m.duration;
        const Direction d = ReadDirection(line, l, ctx.codes, "");
        c.out = d.out;
        c.incoming = d.incoming;
        if (c.incoming)
            c.ring = ReadWholeNumber(line.text(l.ringm, 2)) * 60 + ReadWholeNumber(line.text(l.rings, 2));
        ctx.countCall(c.incoming);
        ctx.showPosition(reader.position(), size);
        c.data = IsDataCall(line, l);
        // Every DEFR6 call gets "I".
        c.official = "I";
        ctx.append(c, RowKind::Appended);
        ctx.keepAliveEvery10();
    }
    ctx.tellLongLines();
}

}  // namespace klv::calc
