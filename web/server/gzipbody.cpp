/*
 * Decides from an Accept-Encoding value whether gzip may be sent, and compresses a page into a
 * temporary file in gzip framing. Room is reserved through reserve before each piece of output is
 * appended, so the file never grows past what was granted. On any failure, why holds a reason and
 * null is returned.
 */
#include "web/server/gzipbody.h"

#include "platform/text/ascii.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace klv::web {

namespace {

std::string_view codingTrimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The q value of a coding's parameters; 1 without one.
double qualityOf(std::string_view params)
{
    // Parameters are split on semicolons and the first q= found wins; atof yields 0 for text it
    // cannot read, which acceptsGzip takes as a refusal.
    while (!params.empty()) {
        const size_t semi = params.find(';');
        const std::string_view p = codingTrimmed(params.substr(0, semi));
        if (p.size() > 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=')
            return std::atof(std::string(p.substr(2)).c_str());
        if (semi == std::string_view::npos)
            break;
        params.remove_prefix(semi + 1);
    }
    return 1;
}

}  // namespace

bool acceptsGzip(std::string_view acceptEncoding)
{
    // A gzip or x-gzip item decides at once, even after a wildcard; a wildcard decides only when
    // neither is named, and the last one seen counts. Example: "*;q=0.5, gzip;q=0" sets any to
    // true, then returns false at gzip.
    bool any = false;
    while (!acceptEncoding.empty()) {
        const size_t comma = acceptEncoding.find(',');
        const std::string_view item = acceptEncoding.substr(0, comma);
        const size_t semi = item.find(';');
        const std::string_view coding = codingTrimmed(item.substr(0, semi));
        const double q = semi == std::string_view::npos ? 1 : qualityOf(item.substr(semi + 1));
        if (equalsNoCase(coding, "gzip") || equalsNoCase(coding, "x-gzip"))
            return q > 0;
        if (coding == "*")
            any = q > 0;
        if (comma == std::string_view::npos)
            break;
        acceptEncoding.remove_prefix(comma + 1);
    }
    return any;
}

std::shared_ptr<AnswerFile> gzipIntoTemporary(std::string_view bytes, const std::string& folder,
                                              const OutgoingAnswer::Reserve& reserve, std::string& why)
{
    int error = 0;
    std::shared_ptr<AnswerFile> file = AnswerFile::temporary(folder, error);
    if (!file) {
        why = std::string("its temporary file cannot be made: ") + std::strerror(error);
        return nullptr;
    }
    z_stream z{};
    // gzip framing (15 + 16) at the level the smaller answers are compressed with.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        why = "the compressor cannot be made";
        return nullptr;
    }
    std::string out(64 * 1024, '\0');
    // Input goes in pieces of at most kIn bytes: a page of 2.5 MiB goes as 1, 1 and 0.5 MiB, the
    // last with Z_FINISH. An empty page goes in one round, straight to Z_FINISH.
    constexpr size_t kIn = 1 << 20;
    size_t at = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const size_t in = std::min(kIn, bytes.size() - at);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        z.avail_in = static_cast<uInt>(in);
        at += in;
        const int flush = at == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        // Output is drained again while deflate fills the whole buffer, since a full buffer may
        // leave more output pending.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&z, flush);
            const size_t made = out.size() - z.avail_out;
            if (made > 0 && reserve && !reserve(made)) {
                why = "no room for the answer";
                rc = Z_STREAM_ERROR;
            } else if (made > 0 && !file->append(std::string_view(out.data(), made), error)) {
                why = std::string("its temporary file cannot be written: ") + std::strerror(error);
                rc = Z_STREAM_ERROR;
            }
        } while (rc == Z_OK && z.avail_out == 0);
        // Z_BUF_ERROR only means no progress was possible and does not end the loop; a failed
        // reservation or write has set rc to Z_STREAM_ERROR, which ends it here.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            break;
    }
    deflateEnd(&z);
    // why keeps the first specific reason; the general one is only used when deflate itself
    // failed.
    if (rc != Z_STREAM_END) {
        if (why.empty())
            why = "the page cannot be compressed";
        return nullptr;
    }
    return file;
}

}  // namespace klv::web
