/*
 * Turns fixed-position exchange records into ImportCall rows. ImportPositionalText joins each line
 * to the pending line before it and checks the result against the layout's record identity. If the
 * check passes, the call's fields are taken from layout positions and appended through ctx; if
 * not, the line becomes the new pending line. The pending line and the count of records made from
 * it pass to the file's next reading through ctx.carry. SplitMc6500Account separates the account
 * code that MC6500-2 sites put into the called number.
 */
#include "calc/import/positionalreader.h"

#include <cstdlib>

#include "calc/calchelpers.h"
#include "calc/import/layoutfields.h"
#include "calc/import/rawlines.h"
#include "common/utf8text.h"
#include "platform/text/codepage.h"

namespace klv::calc {

namespace {

// Takes at most count code points from `from`, stopping at the end; a start past the end gives "".
std::string utf8Of(const std::u32string& chars, size_t from, size_t count)
{
    std::string out;
    for (size_t i = from; i < chars.size() && i < from + count; ++i)
        appendUtf8(out, chars[i]);
    return out;
}

}  // namespace

// Example: "0123*7001999" gives account "7001" and number "0123999", and "7001555" gives "7001"
// and "555".
bool SplitMc6500Account(std::string& called, std::string& account)
{
    std::u32string number = toCodePoints(called);
    std::u32string acc;
    const size_t star = number.find(U'*');
    if (star != std::u32string::npos) {
        acc = number.substr(star + 1, 4);
        number.erase(star, 5);
    } else if (!number.empty() && number[0] == U'7') {
        acc = number.substr(0, 4);
        number.erase(0, 4);
    }
    called = utf8Of(number, 0, number.size());
    account = Trim(utf8Of(acc, 0, acc.size()));
    // A code shorter than four or not starting with '7' fails; for example, "*12" gives "12".
    return account.size() >= 4 && account[0] == '7';
}

void ImportPositionalText(ReaderContext& ctx, std::istream& in, uint64_t size, LineSink& errors)
{
    const ExchangeLayout& l = ctx.layout;
    const bool mc6500 = ctx.site.type == "MC6500-2";
    const MomentRules momentRules{"1990", false, false};
    ctx.resetCounts();

    LineReader reader(in, kRecordLines);
    std::string raw, pendingRaw;
    int madeFromPending = 0;
    // The line a reading of the file's earlier part left pending, and the records made from it:
    // "<records>\n<line>\n" (the last line feed keeps the line's trailing blanks in the store).
    if (const size_t end = ctx.carry.find('\n'); end != std::string::npos && ctx.carry.back() == '\n') {
        // atoi stops at the line feed, so it reads only the leading count.
        madeFromPending = std::atoi(ctx.carry.c_str());
        // The -2 drops both line feeds: carry "2\nABC \n" gives the pending line "ABC ".
        pendingRaw = ctx.carry.substr(end + 1, ctx.carry.size() - end - 2);
    }
    while (reader.next(raw)) {
        if (reader.lineCut()) {
            ctx.noteLongLine(reader.lineNumber());
            errors.writeLine(raw);
            continue;
        }
        // A NUL byte would move the rest of the record: no part of a record.
        if (reader.heldNul()) {
            errors.writeLine(raw);
            continue;
        }
        // A header line and the detail line after it form one record; with no pending line, the
        // raw line stands alone.
        RecordLine line = RecordLine::fromRaw(pendingRaw + raw);
        line.cutTo(255);
        if (!CheckRecordIdentFixed(line, l)) {
            // The old pending line counts as an error only if it built no record.
            if (madeFromPending == 0)
                errors.writeLine(pendingRaw);
            madeFromPending = 0;
            pendingRaw = raw;
            continue;
        }
        // The file ends inside a field of the record: the rest of it was never written here.
        if (!reader.lineEnded() && EndsInsideField(line.size(), l, false)) {
            errors.writeLine(raw);
            continue;
        }
        // The pending line stays after a success, so the next detail line is tried with the same
        // header.
        ++madeFromPending;

        ImportCall c;
        const bool marked = HasPrivateMark(line, l);
        // Sites with hivTip 1 or 2 mark calls "M" or "H" by the private mark; all others get "I".
        c.official = ctx.site.hivTip == 1 || ctx.site.hivTip == 2 ? (marked ? "M" : "H") : "I";
        c.ext = TrimmedField(line, l.extp, l.extl);
        const std::string name = line.text(l.nevp, l.nevl);
        if (l.ktghl >= 1)
            c.extClass = TrimmedField(line, l.ktghp, l.ktghl);
        // The node comes from the record when its position is usable, else from the site.
        c.nod = line.usable(l.nodp) ? line.text(l.nodp, 2) : ctx.site.node;
        c.co = MakeTrunkPort(c.nod, TrimmedField(line, l.cop, l.col));

        bool skip = false;
        if (mc6500) {
            const std::u32string number = toCodePoints(TrimmedField(line, l.callp, l.calll));
            // The first code point of the called field is dropped, and the ACCP text is added
            // before the split.
            c.called = utf8Of(number, 1, number.size());
            if (line.usable(l.accp))
                c.called += line.text(l.accp, l.accl);
            // A call without a valid account is still counted below but never appended.
            skip = !SplitMc6500Account(c.called, c.acc);
        } else {
            c.called = line.text(l.callp, l.calll);
            c.acc = line.text(l.accp, l.accl);
        }
        c.pin = TrimmedField(line, l.pinp, l.pinl);
        if (!Trim(name).empty())
            ctx.recordName(c.ext, c.pin, name, c.extClass);

        const CallValue value = ReadCallValue(line, l);
        // A wrong value is reported, but the call is still kept with what was read.
        if (!value.valid)
            ctx.reportWrongValue(value.chargeText);
        c.pulses = value.pulses;
        c.netValue = value.charge;
        c.trf = LeftChars(TrimmedField(line, l.trfp, l.trfl), 6);

        const CallMoment m = ReadMoment(line, l, momentRules);
        c.date = m.date;
        c.start = m.start;
        c.duration = m.duration;
        const Direction d = ReadDirection(line, l, ctx.codes);
        c.out = d.out;
        c.incoming = d.incoming;
        if (c.incoming)
            c.ring = ReadWholeNumber(line.text(l.ringm, 2)) * 60 + ReadWholeNumber(line.text(l.rings, 2));
        ctx.countCall(c.incoming);
        c.data = IsDataCall(line, l);
        // Gateway records name the extension in the transfer field.
        if (c.out == "G" && !Trim(c.trf).empty()) {
            c.ext = c.trf;
            c.trf = "FS000";
        }
        if (!skip)
            ctx.append(c, RowKind::Appended);
        ctx.showPosition(reader.position(), size);
        ctx.keepAliveEvery10();
    }
    // Whatever of the file follows later pairs with the pending line as if read in one go.
    ctx.carry = pendingRaw.empty() && madeFromPending == 0 ? std::string()
                                                           : std::to_string(madeFromPending) + "\n" + pendingRaw + "\n";
    ctx.tellLongLines();
}

}  // namespace klv::calc
