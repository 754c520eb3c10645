/*
 * Turns the lines of a separated raw file into calls. Each line is checked for length, a leading
 * quote and its identifying field, then split at a one-character separator. The layout's field
 * numbers map the pieces into an ImportCall, which goes out through the shared context. Progress,
 * counts, names and long-line reports all flow through ReaderContext; nothing is priced here.
 */
#include "calc/import/separatedreader.h"

#include "calc/calchelpers.h"
#include "calc/import/layoutfields.h"
#include "calc/import/rawlines.h"
#include "platform/text/ascii.h"
#include "platform/text/codepage.h"

namespace klv::calc {

namespace {

// Fields are numbered from 1; a number of 0 or past the last field gives a reference to empty_, so
// an unused layout position reads as "".
class Fields {
public:
    explicit Fields(std::vector<std::string> f) : f_(std::move(f)) {}
    size_t count() const { return f_.size(); }
    bool usable(int n) const { return n >= 1 && static_cast<size_t>(n) <= f_.size(); }
    const std::string& operator()(int n) const { return usable(n) ? f_[static_cast<size_t>(n) - 1] : empty_; }

private:
    std::vector<std::string> f_;
    std::string empty_;
};

bool startsWith(const std::string& text, char c) { return !text.empty() && text[0] == c; }

// A part of a date-and-time text by its character positions.
std::string part(const RecordLine& text, int column, int length) { return text.text(column, length); }

}  // namespace

// No quoting is honoured: with ";" as separator, "a;;b" gives "a", "", "b", and a trailing
// separator adds a final empty piece.
std::vector<std::string> SplitFields(const std::string& line, const std::string& separator)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t at = line.find(separator, from);
        if (at == std::string::npos) {
            out.push_back(line.substr(from));
            return out;
        }
        out.push_back(line.substr(from, at - from));
        from = at + separator.size();
    }
}

void ImportSeparatedFile(ReaderContext& ctx, std::istream& in, uint64_t size)
{
    const ExchangeLayout& l = ctx.layout;
    // An empty layout separator means a space; otherwise only its first character separates.
    const std::string separator = l.csep.empty() ? std::string(" ") : LeftChars(l.csep, 1);
    const bool avaya = startsWithNoCase(ctx.site.type, "AVAYA");
    // Only the node's first two characters go into trunk ports.
    const std::string node = LeftChars(ctx.site.node, 2);

    LineReader reader(in, kTextLines);
    std::string raw;
    uint64_t bytes = 0;
    while (reader.next(raw)) {
        // Each line is counted as its bytes plus a two-byte line end, so the position is only
        // approximate when lines end in a single byte.
        bytes += raw.size() + 2;
        if (size >= 100)
            ctx.progress.setImportPosition(static_cast<int64_t>(bytes / (size / 100)), 100);
        if (reader.lineCut()) {
            ctx.noteLongLine(reader.lineNumber());
            continue;
        }
        // Blank lines and lines that begin with a quote are skipped.
        if (raw.empty() || raw[0] == '"')
            continue;
        const Fields f(SplitFields(toUtf8Text(raw), separator));
        // AVAYA: a line whose 14th field begins with "E" and whose 12th is filled is no call.
        if (avaya && f.count() >= 14 && startsWith(f(14), 'E') && !f(12).empty())
            continue;
        // The identifying field must exist, and when idc1 is set it must match that text exactly.
        if (!f.usable(l.idp1) || (!l.idc1.empty() && f(l.idp1) != l.idc1))
            continue;

        ImportCall c;
        // The incp field counts as incoming when it appears anywhere inside l.incom, since find
        // matches substrings.
        c.incoming = f.usable(l.incp) && !f(l.incp).empty() && l.incom.find(f(l.incp)) != std::string::npos;
        // On AVAYA, a filled 14th field that does not start with 'T' forces the call to incoming.
        if (avaya && f.count() >= 14 && !f(14).empty() && !startsWith(f(14), 'T'))
            c.incoming = true;
        std::string name;
        if (c.incoming) {
            c.out = "E";
            c.ext = Trim(f(l.extip));
            c.called = Trim(f(l.callip));
        } else {
            c.out = "A";
            c.ext = Trim(f(l.extp));
            c.called = f.usable(l.callp) ? CutCalledNumber(f(l.callp), l.callDel) : std::string();
            name = Trim(f(l.nevp));
        }
        // Counted before it is appended, so the progress counts include the call being filed.
        ctx.countCall(c.incoming);
        c.pin = Trim(f(l.pinp));
        if (!name.empty())
            ctx.recordName(c.ext, c.pin, name, std::string());
        if (f.usable(l.cop))
            c.co = MakeTrunkPort(node, f(l.cop));
        c.trf = Trim(f(l.trfp));
        c.acc = Trim(f(l.accp));
        c.nod = Trim(f(l.nodp));
        c.data = f.usable(l.v24p) && !f(l.v24p).empty() && l.v24c.find(f(l.v24p)) != std::string::npos;

        if (f.usable(l.yyp)) {
            const RecordLine when = RecordLine::fromUtf8(f(l.yyp));
            // The text is read by character positions in the form YYYY-MM-DD hh:mm:ss: year 1–4,
            // month 6–7, day 9–10, then hours 12–13, minutes 15–16 and seconds 18–19.
            SafeEncodeDate(part(when, 1, 4), part(when, 6, 2), part(when, 9, 2), c.date);
            c.start = HmsToSeconds(part(when, 12, 2), part(when, 15, 2), part(when, 18, 2));
        }
        if (f.usable(l.dhop)) {
            const RecordLine dur = RecordLine::fromUtf8(f(l.dhop));
            // The duration is read as hh:mm:ss, from characters 1, 4 and 7.
            c.duration = HmsToSeconds(part(dur, 1, 2), part(dur, 4, 2), part(dur, 7, 2));
        }
        if (f.usable(l.ringm))
            c.ring = ReadWholeNumber(LeftChars(f(l.ringm), 2));
        if (f.usable(l.impp))
            c.pulses = ReadWholeNumber(f(l.impp));

        ctx.append(c, RowKind::Separated);
        // Called after every line; keepAlive itself limits how often the window actually runs.
        ctx.keepAlive();
    }
    // Any long lines noted in this file are told once here, after its last line.
    ctx.tellLongLines();
}

}  // namespace klv::calc
