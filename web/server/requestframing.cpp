/*
 * Decides, from the bytes of one connection received so far, where a request's head ends and
 * whether the body the server reads has arrived whole, or refuses the request with a status. The
 * caller calls advance again with the grown buffer each time more bytes come, and the object keeps
 * its place between calls. readHead runs while the state is Head, and its search for the blank
 * line resumes near where the last call stopped. Then either the end given by Content-Length is
 * awaited, or readChunks steps through the chunk framing from chunkPos_. Offsets kept are into
 * that buffer, so it must start with the request and only grow; once Complete or Refused, advance
 * returns that state unchanged.
 */
#include "web/server/requestframing.h"

#include "platform/text/ascii.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>

namespace klv::web {

namespace {

// A chunk-size line longer than this is no framing a client sends.
constexpr size_t kMaxChunkLine = 1024;

// Lines are split on "\n" alone, so the "\r" of a line end is stripped here at the back only, with
// spaces and tabs at both ends.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A whole decimal number; a number too large for size_t counts as the largest.
std::optional<size_t> decimal(std::string_view text)
{
    size_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (p != text.data() + text.size() || text.empty())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        return std::numeric_limits<size_t>::max();
    if (ec != std::errc())
        return std::nullopt;
    return v;
}

}  // namespace

// Allows an eighth more plus 4096 bytes for size lines and line ends; e.g. maxBodyBytes 1048576
// gives 1048576 + 131072 + 4096 = 1183744.
size_t framedBodyLimit(const ListenerLimits& limits) { return limits.maxBodyBytes + limits.maxBodyBytes / 8 + 4096; }

std::string_view requestLineOf(std::string_view arrived)
{
    // With no '\n' yet, find gives npos and substr takes everything that has arrived.
    std::string_view line = arrived.substr(0, arrived.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Returns Refused, so that each check in readHead and readChunks can end with return refuse(...).
RequestFraming::State RequestFraming::refuse(int status, std::string reason)
{
    refusal_ = status;
    reason_ = std::move(reason);
    return state_ = State::Refused;
}

RequestFraming::State RequestFraming::advance(std::string_view arrived, const ListenerLimits& limits,
                                              const ReadsBody& readsBody)
{
    // A head and its whole body arriving together complete in this one call, since the body check
    // below follows at once.
    if (state_ == State::Head)
        state_ = readHead(arrived, limits, readsBody);
    if (state_ != State::Body)
        return state_;
    if (chunked_)
        return state_ = readChunks(arrived, limits);
    // end_ is headEnd + Content-Length here; any bytes past it belong to the next request.
    if (arrived.size() >= end_)
        state_ = State::Complete;
    return state_;
}

RequestFraming::State RequestFraming::readHead(std::string_view a, const ListenerLimits& limits,
                                               const ReadsBody& readsBody)
{
    // Backs up three bytes so a terminator split across arrivals is still found: a buffer that
    // ended in "\r\n\r" is searched again from that "\r" when the "\n" comes.
    const size_t from = scanned_ > 3 ? scanned_ - 3 : 0;
    const size_t crlf = a.find("\r\n\r\n", from);
    const size_t lf = a.find("\n\n", from);
    scanned_ = a.size();
    // npos is the largest size_t, so min picks whichever terminator was found, and the earlier
    // when both were; e.g. "GET / HTTP/1.1\n\n" has "\n\n" at 14, giving headEnd 16.
    const size_t headEnd =
        std::min(crlf == std::string_view::npos ? crlf : crlf + 4, lf == std::string_view::npos ? lf : lf + 2);
    if (headEnd == std::string_view::npos) {
        // Without a head end the request waits only while within the header limit; past it,
        // everything arrived is handed on.
        if (a.size() <= limits.maxHeaderBytes)
            return State::Head;
        // Served as it stands: the parser refuses a head beyond its limit.
        bodyUnread_ = true;
        headTooLong_ = true;
        end_ = a.size();
        return State::Complete;
    }
    // A request whose body is not awaited ends at its head.
    headEnd_ = end_ = headEnd;
    if (headEnd > limits.maxHeaderBytes) {
        bodyUnread_ = true;
        headTooLong_ = true;
        return State::Complete;
    }

    const std::string_view head = a.substr(0, headEnd);
    const size_t lineEnd = head.find('\n');
    const std::string_view requestLine = trimmed(head.substr(0, lineEnd));
    const size_t sp1 = requestLine.find(' ');
    const std::string_view method = requestLine.substr(0, sp1);
    // With no space, target and path are empty.
    const std::string_view target = sp1 == std::string_view::npos ? std::string_view() : requestLine.substr(sp1 + 1);
    // "POST /login.html?x=1 HTTP/1.1" gives the path "/login.html".
    const std::string_view path = target.substr(0, target.find_first_of(" ?"));

    std::optional<size_t> length;
    std::optional<std::string_view> coding;
    size_t pos = lineEnd + 1;
    while (pos < head.size()) {
        size_t next = head.find('\n', pos);
        if (next == std::string_view::npos)
            next = head.size();
        const std::string_view line = head.substr(pos, next - pos);
        pos = next + 1;
        // The blank closing line and any line without a colon are skipped.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        // A later Transfer-Encoding replaces an earlier one, and the last Expect decides
        // expectsContinue_.
        if (equalsNoCase(name, "Transfer-Encoding")) {
            coding = value;
        } else if (equalsNoCase(name, "Expect")) {
            expectsContinue_ = equalsNoCase(value, "100-continue");
        } else if (equalsNoCase(name, "Content-Length")) {
            // Two lengths that differ leave the body's end in doubt.
            const std::optional<size_t> v = decimal(value);
            // A repeated equal Content-Length is taken; two that differ, or one that is not a
            // number, are refused.
            if (!v || (length && *length != *v))
                return refuse(400, "its Content-Length cannot be read");
            length = v;
        }
    }
    // A Content-Length of 0 is no body.
    const bool hasBody = coding || (length && *length > 0);
    // A body the server does not read is not awaited and its framing is not checked; the request
    // ends at its head.
    if (!readsBody(method, path)) {
        bodyUnread_ = hasBody;
        return State::Complete;
    }
    // Transfer-Encoding goes before Content-Length when both are given.
    if (coding) {
        // The parser reads "chunked" alone; any other coding leaves the body's end unknown.
        if (!equalsNoCase(*coding, "chunked"))
            return refuse(400, "a Transfer-Encoding other than chunked");
        chunked_ = true;
        chunkPos_ = headEnd;
        return State::Body;
    }
    // A body the server reads with neither header cannot be measured.
    if (!length)
        return refuse(411, "a form without its length");
    if (*length > limits.maxBodyBytes)
        return refuse(413,
                      "a body of " + std::to_string(*length) + " bytes announced, more than "
                          + std::to_string(limits.maxBodyBytes));
    // E.g. a 120-byte head and Content-Length 30 end the request at byte 150.
    end_ = headEnd + *length;
    return State::Body;
}

// Follows the chunks as far as they have arrived: a size line in hexadecimal (an extension after
// ";" is allowed), that many bytes and a line end, until the chunk of size 0 and an empty line.
// Trailer fields are not taken, as the parser does not take them either.
RequestFraming::State RequestFraming::readChunks(std::string_view a, const ListenerLimits& limits)
{
    // Checked on every call before any parsing, so the framing bytes, which bodyBytes_ does not
    // count, are bounded too.
    if (a.size() - headEnd_ > framedBodyLimit(limits))
        return refuse(413, "a chunked body longer than " + std::to_string(framedBodyLimit(limits)) + " bytes");
    while (true) {
        if (chunkStep_ == Chunk::Data) {
            // E.g. a 5-byte chunk whose data starts at 200 waits until 207 bytes, data and its
            // "\r\n", have arrived.
            if (a.size() - chunkPos_ < chunkLeft_ + 2)
                return State::Body;
            if (a.substr(chunkPos_ + chunkLeft_, 2) != "\r\n")
                return refuse(400, "its chunks cannot be read");
            chunkPos_ += chunkLeft_ + 2;
            chunkStep_ = Chunk::Size;
            continue;
        }
        const size_t nl = a.find('\n', chunkPos_);
        if (nl == std::string_view::npos)
            return a.size() - chunkPos_ > kMaxChunkLine ? refuse(400, "its chunks cannot be read") : State::Body;
        const std::string_view line = a.substr(chunkPos_, nl + 1 - chunkPos_);
        // Every size line and the closing line must end in "\r\n"; a bare "\n" is refused.
        if (line.size() > kMaxChunkLine || line.size() < 2 || line[line.size() - 2] != '\r')
            return refuse(400, "its chunks cannot be read");
        chunkPos_ = nl + 1;
        // After the zero-size chunk only an empty line may follow, so a trailer field is refused.
        if (chunkStep_ == Chunk::Last) {
            if (line != "\r\n")
                return refuse(400, "its chunks cannot be read");
            end_ = chunkPos_;
            return State::Complete;
        }
        const std::string_view text = line.substr(0, line.size() - 2);
        size_t digits = 0;
        while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        // One to eight hex digits, then only an extension after ';', space or tab; e.g. "1a;x=y"
        // reads as 26.
        if (digits == 0 || digits > 8
            || (digits < text.size() && text[digits] != ';' && text[digits] != ' ' && text[digits] != '\t'))
            return refuse(400, "its chunks cannot be read");
        size_t size = 0;
        // The digits were checked as hex and at most eight, so the value is at most 0xFFFFFFFF and
        // the result is not checked.
        std::from_chars(text.data(), text.data() + digits, size, 16);
        if (size == 0) {
            chunkStep_ = Chunk::Last;
            continue;
        }
        // The limit is checked when the size line is read, before the data itself arrives.
        bodyBytes_ += size;
        if (bodyBytes_ > limits.maxBodyBytes)
            return refuse(413, "a chunked body of more than " + std::to_string(limits.maxBodyBytes) + " bytes");
        chunkLeft_ = size;
        chunkStep_ = Chunk::Data;
    }
}

}  // namespace klv::web
