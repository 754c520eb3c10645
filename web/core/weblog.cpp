/*
 * Keeps the server's log as a queue of lines for the window and, while it is open, a rotating
 * mirror file, all under one mutex. Each logging entry point locks, lets tickLocked report what
 * the throttle held back, then hands each line to writeLocked. writeLocked queues the line for the
 * memo and appends it to the file, counting the lines the file refuses until it takes one again.
 * Client lines pass through logField and the throttle first. The wake callback is copied under the
 * lock and called after it, and takeLines drains the queue on the window's thread.
 */
#include "web/core/weblog.h"

#include "common/clock.h"
#include "platform/text/textform.h"

#include <algorithm>
#include <cstdio>

namespace klv::web {

namespace {

// "HH:NN:SS".
std::string timeOfDay(const DateTime& when)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", when.time.hour(), when.time.minute(), when.time.second());
    return buf;
}

// "[HH:NN:SS YYYY/MM/DD " as the mirror file's own lines start.
std::string fileStamp()
{
    const DateTime now = Clock::now();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", now.date.year, now.date.month, now.date.day);
    return "[" + timeOfDay(now) + " " + buf + " ";
}

// The length of the valid UTF-8 character at text[i] and its code point; 0 for a byte that
// starts none (a lone continuation, an overlong form, a surrogate, a sequence cut short).
size_t utf8CharAt(std::string_view text, size_t i, char32_t& cp)
{
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4.
    // Anything else, or a sequence that runs past the end, gives 0.
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size())
        return 0;
    // The lead byte's payload bits start the code point, and each continuation byte must be
    // 10xxxxxx and adds six more bits. For C3 A9 this gives 0x03, then (0x03<<6)|0x29 = 0xE9.
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) {
        const auto n = static_cast<unsigned char>(text[i + k]);
        if ((n & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (n & 0x3F);
    }
    // kLeast is indexed by length. A value below the least that needs that many bytes is an
    // overlong form and is refused: C0 80 decodes to 0, which is below 0x80.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// What a log line never holds as it came: a control character, one that shows nothing or turns
// the text's direction, and the line and paragraph separators a window or an editor breaks at.
bool escapedInLog(char32_t cp) { return inChars(cp, controlChars()) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

std::string logField(std::string_view text, size_t most)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(std::min(text.size(), most) + 16);
    // Escaping stops once the output passes most, so a huge input is not escaped beyond what is
    // kept; the output can overrun by the last character or escape added.
    for (size_t i = 0; i < text.size() && out.size() <= most;) {
        char32_t cp = 0;
        const size_t len = utf8CharAt(text, i, cp);
        // For "a\x01b", 'a' and 'b' are copied as they are and 0x01 is escaped, giving "a%01b".
        if (len > 0 && !escapedInLog(cp)) {
            out.append(text, i, len);
            i += len;
            continue;
        }
        // Bytes that are no character, and the character escaped, written byte by byte as %XX.
        for (const size_t end = i + std::max<size_t>(len, 1); i < end; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out.size() <= most)
        return out;
    // Cut at the start of a character, never inside one.
    size_t cut = most;
    // With most 256, if out[256] continues a character that starts at 255, out is cut to 255 bytes
    // and that whole character is dropped.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
        --cut;
    out.resize(cut);
    return out + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string requestStamp(std::string_view peer)
{
    return "[" + timeOfDay(Clock::now()) + " " + std::string(peer) + "]";
}

WebLog::WebLog(LogThrottle::Bounds throttle, RotatingLogFile::Bounds file) : fileBounds_(file), throttle_(throttle) {}

// Past kMaxWaitingLines the oldest line goes first, so the queue keeps the newest 2000.
void WebLog::queueLocked(std::string_view line)
{
    waiting_.emplace_back(line);
    while (waiting_.size() > kMaxWaitingLines)
        waiting_.pop_front();
}

void WebLog::tellLostLocked(bool closing)
{
    const std::string notice = "*** " + std::to_string(lost_) + " lines could not be written to the log file from "
        + timeOfDay(lostSince_) + (closing ? " until it was closed" : " to " + timeOfDay(Clock::now())) + ": "
        + lostWhy_ + " ***";
    // When closing, the notice is queued without another try at the file. Otherwise it is queued,
    // and the count cleared, only after the file takes it, so a failed try keeps lost_ counting.
    if (closing || file_->append(notice)) {
        queueLocked(notice);
        lost_ = 0;
    }
}

void WebLog::writeLocked(std::string_view line)
{
    // Every line reaches the memo queue, whatever the file does.
    queueLocked(line);
    if (!file_)
        return;
    // While lines are being lost, the notice is tried before the line itself. If the notice fails,
    // the line is not tried and is only counted.
    if (lost_ > 0)
        tellLostLocked(false);
    std::string error;
    if (lost_ == 0 && file_->append(line, &error))
        return;
    // Only the first failure of a run stamps its start and reports to the memo. An empty error
    // text keeps the earlier reason.
    if (lost_ == 0) {
        lostSince_ = Clock::now();
        lostWhy_ = error.empty() ? lostWhy_ : error;
        queueLocked("*** Exception: " + lostWhy_ + " writing to log file ***");
    }
    ++lost_;
}

void WebLog::log(std::string_view text)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        tickLocked();
        size_t start = 0;
        while (true) {
            const size_t nl = text.find('\n', start);
            std::string_view line =
                text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
            // A trailing CR is dropped, so "a\r\nb" gives the two lines "a" and "b".
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            writeLocked(line);
            if (nl == std::string_view::npos)
                break;
            start = nl + 1;
        }
        // The callback runs after the lock is released; a wake that calls takeLines would
        // otherwise block on the same non-recursive mutex.
        wake = wake_;
    }
    if (wake)
        wake();
}

void WebLog::logFrom(std::string_view address, std::string_view kind, std::string_view line)
{
    const std::string text = logField(line, kMaxLineBytes);
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        tickLocked();
        // The throttle is charged the size of the cut line plus one. A refused line is neither
        // queued nor woken for; tickLocked reports it later as a count.
        if (!throttle_.admit(address, kind, text.size() + 1, Clock::tickMs()))
            return;
        writeLocked(text);
        wake = wake_;
    }
    if (wake)
        wake();
}

void WebLog::logRefusal(std::string_view address, int status, std::string_view why, std::string_view request)
{
    std::string line = requestStamp(address) + (status ? " Refused with " + std::to_string(status) : " Ended") + ": ";
    line.append(why);
    if (!request.empty())
        line += ": " + logField(request);
    logFrom(address, "refusal " + std::to_string(status), line);
}

void WebLog::tickLocked()
{
    const int64_t nowMs = Clock::tickMs();
    const LogThrottle::Summary left = throttle_.summary(nowMs);
    if (left.empty())
        return;
    const DateTime now = Clock::now();
    // Tick times are turned back into clock times by their distance from now: a fromMs 65000 ms
    // ago gives the time 65 seconds before now.
    const std::string span = " from " + timeOfDay(now.addSeconds(-(nowMs - left.fromMs) / 1000)) + " to "
        + timeOfDay(now.addSeconds(-(nowMs - left.toMs) / 1000));
    const size_t apart = throttle_.bounds().namedInSummary;
    std::string packed;
    for (size_t i = 0; i < left.named.size(); ++i) {
        const LogThrottle::LeftOut& l = left.named[i];
        std::string kinds;
        for (const auto& [kind, lines] : l.kinds)
            kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(lines);
        if (i < apart) {
            writeLocked(requestStamp(l.address) + " " + std::to_string(l.lines) + " lines (" + std::to_string(l.bytes)
                        + " bytes) left out of the log" + span + ": " + kinds);
            continue;
        }
        // Beyond those told one by one, the addresses whose login lines were left out, several
        // to a line.
        packed += (packed.empty() ? "" : ", ") + l.address + " (" + kinds + ")";
        // A packed line is written once it passes half of kMaxLineBytes, and at the last address,
        // so no entry is left unwritten.
        if (packed.size() > kMaxLineBytes / 2 || i + 1 == left.named.size()) {
            writeLocked("[" + timeOfDay(now) + "] Login lines left out of the log" + span + ": " + packed);
            packed.clear();
        }
    }
    if (left.otherLines > 0)
        writeLocked("[" + timeOfDay(now) + "] " + std::to_string(left.otherLines) + " lines of "
                    + std::to_string(left.otherAddresses) + " more addresses left out of the log" + span);
    if (left.untrackedLines > 0)
        writeLocked("[" + timeOfDay(now) + "] " + std::to_string(left.untrackedLines)
                    + " lines of addresses and kinds beyond those counted apart left out of the log" + span);
}

void WebLog::tick()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        const size_t before = waiting_.size();
        tickLocked();
        if (waiting_.size() != before)
            wake = wake_;
    }
    if (wake)
        wake();
}

std::vector<std::string> WebLog::takeLines()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
    waiting_.clear();
    return out;
}

void WebLog::setWake(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

bool WebLog::openFile(const std::string& path)
{
    {
        // The lock is scoped so that log() below, which locks the same mutex, runs after it is
        // released.
        std::lock_guard lock(mutex_);
        if (file_)
            return true;
        RotatingLogFile file(path, fileBounds_);
        // The file is kept only if it opens and takes its first line.
        if (file.open() && file.append(fileStamp() + "Log file opened.]")) {
            file_.emplace(std::move(file));
            lost_ = 0;
            return true;
        }
    }
    log("*** Unable to open log file ***");
    return false;
}

void WebLog::closeFile()
{
    std::lock_guard lock(mutex_);
    if (!file_)
        return;
    if (lost_ > 0)
        tellLostLocked(true);
    file_->append(fileStamp() + "Log file Closed.]");
    file_.reset();
}

bool WebLog::fileOpen() const
{
    std::lock_guard lock(mutex_);
    return file_.has_value();
}

// Needs no lock, because fileBounds_ is const.
uint64_t WebLog::mostFileBytes() const { return fileBounds_.mostBytes(); }

}  // namespace klv::web
