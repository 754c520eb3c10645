/*
 * Implements the state that every reader of one import works through. append reports any codes
 * that the call table's columns would cut and then hands the call to the sink. The counters feed
 * the progress display, and keepAlive commits the sink's batch before letting the window process
 * events. Warnings are held or shown at once depending on whether held is set. Long lines are only
 * counted while a file is read, then told once by tellLongLines, which resets the count for the
 * next file.
 */
#include "calc/import/readercontext.h"

#include "calc/calcwords.h"
#include "calc/import/importedcalls.h"
#include "calc/import/rawlines.h"
#include "common/displaytext.h"
#include "common/textreplace.h"
#include "common/timetext.h"
#include "platform/notify/notifier.h"
#include "platform/store/textclean.h"

namespace klv::calc {

namespace {

// The window is kept alive this often at most; committing and processing events after every
// tenth row of a large file would cost more than the reading.
constexpr std::chrono::milliseconds kEventInterval{20};

// The characters a name found in a record keeps.
constexpr int kNameChars = 16;

// Fills %1 with the call's date and start time, %2 with its extension and %3 with its called
// number, using the incoming or outgoing template.
std::string callText(const ImportCall& c, int lang)
{
    std::string text = calcWords().text(c.incoming ? "@cIncomingCallOf" : "@cCallOf", lang);
    text = ReplaceAllStr(text, "%1", DateToStr(c.date) + " " + SecToTimeStr(static_cast<int>(c.start)));
    return ReplaceAllStr(ReplaceAllStr(text, "%2", c.ext), "%3", c.called);
}

}  // namespace

// The four column widths are read once here, so append does not look them up for every call.
ReaderContext::ReaderContext(const ExchangeLayout& l, ReaderSite s, CallSink& k, CalcProgress& p, PinStateList& pinList)
    : layout(l),
      codes(l.incom),
      site(std::move(s)),
      sink(k),
      progress(p),
      pins(pinList),
      extWidth_(callColumnWidth("EXT")),
      pinWidth_(callColumnWidth("PIN")),
      accWidth_(callColumnWidth("ACC")),
      extClassWidth_(callColumnWidth("EXTCLASS"))
{
}

void ReaderContext::append(const ImportCall& call, RowKind kind, std::string_view nameRead)
{
    if (tellCut) {
        // In the program's language, as the lines of klvcalc.log around it.
        const int lang = site.language;
        const auto tell = [&](const char* what, std::string_view text, int width) {
            // Most texts are shorter than their column in bytes already: nothing to clean.
            if (text.size() <= static_cast<size_t>(width))
                return;
            // The text is cleaned whole first and then cut to the width; a cut is told only when
            // the kept part is really shorter than the cleaned whole.
            const std::string_view whole = cleanColumnText(text, 0);
            const std::string_view kept = cleanColumnText(whole, width);
            if (kept.size() >= whole.size())
                return;
            std::string line = calcWords().text("@cCutValue", lang);
            line = ReplaceAllStr(line, "%1", calcWords().text(what, lang));
            line = ReplaceAllStr(line, "%2", whole);
            line = ReplaceAllStr(line, "%3", std::to_string(width));
            line = ReplaceAllStr(line, "%4", kept);
            tellCut(ReplaceAllStr(line, "%5", callText(call, lang)));
        };
        tell("@cCutExt", call.ext, extWidth_);
        tell("@cCutPin", call.pin, pinWidth_);
        tell("@cCutAcc", call.acc, accWidth_);
        tell("@cCutCentre", call.extClass, extClassWidth_);
        tell("@cCutName", nameRead, kNameChars);
    }
    // The call goes to the sink whether or not tellCut is set, and its fields are never changed
    // here.
    sink.append(call, kind);
}

void ReaderContext::resetCounts()
{
    outgoing = 0;
    incoming = 0;
}

void ReaderContext::countCall(bool isIncoming)
{
    // Only one counter moves, but the progress display always receives both.
    ++(isIncoming ? incoming : outgoing);
    progress.setImportCounts(outgoing, incoming);
}

void ReaderContext::keepAliveEvery10()
{
    // Depends on countCall having already counted this call; with no calls yet, 0 % 10 is also 0,
    // so it runs then too.
    if (calls() % 10 == 0)
        keepAlive();
}

void ReaderContext::keepAlive()
{
    if (!eventLoopOnThisThread())
        return;
    const auto now = std::chrono::steady_clock::now();
    // Throttled to one pass per 20 ms, however often it is called.
    if (now - lastEvents_ < kEventInterval)
        return;
    sink.commit();
    progress.processEvents();
    // The time is taken after the events have run, so the next interval starts when processing
    // ends.
    lastEvents_ = std::chrono::steady_clock::now();
}

void ReaderContext::showPosition(uint64_t position, uint64_t size)
{
    // Each percent is size/100 bytes; for a size of 1000 and a position of 250, 250 / 10 gives 25.
    // Below 100 bytes nothing is shown, which also keeps the divisor from being 0.
    if (size >= 100)
        progress.setImportPosition(static_cast<int64_t>(position / (size / 100)), 100);
}

std::string ReaderContext::word(std::string_view key) const { return calcWords().text(key, site.language); }

void ReaderContext::reportWrongValue(const std::string& text) const
{
    warn(word("@cWrongValue") + "\n(" + word("@cNAN") + "): " + text);
}

void ReaderContext::warn(std::string text) const
{
    if (held)
        held->add(std::move(text));
    else
        showWarning(text);
}

void ReaderContext::reportWrongType() const { showError(word("@cWrongType")); }

void ReaderContext::noteLongLine(uint64_t lineNumber)
{
    // The post-increment records the line number only for the first long line of a file.
    if (longLines_++ == 0)
        firstLongLine_ = lineNumber;
}

void ReaderContext::tellLongLines()
{
    if (longLines_ == 0)
        return;
    std::string text = ReplaceAllStr(word("@cLongLines"), "%1", std::to_string(longLines_));
    text = ReplaceAllStr(text, "%2", std::to_string(kRecordLines.maxLineBytes));
    warn(ReplaceAllStr(text, "%3", std::to_string(firstLongLine_)));
    // Reset so that the next file reports only its own long lines.
    longLines_ = 0;
}

void ReaderContext::recordName(const std::string& extension, const std::string& pin, const std::string& name,
                               const std::string& group)
{
    // The PIN becomes the key only when the site watches PINs and the layout does not name
    // extensions.
    names.record(site.pinFigyel && !layout.mellnev ? pin : extension, name, group);
}

}  // namespace klv::calc
