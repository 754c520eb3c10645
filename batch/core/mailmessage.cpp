/*
 * Builds the raw text of a mail message with CRLF line ends. Header values pass through oneLine so
 * a value cannot open a header of its own, and a non-ASCII subject becomes UTF-8 encoded words.
 * The body goes out as quoted-printable text. Attachments are read from disk, base64-encoded and
 * placed in a multipart/mixed body after the text part. isMailAddress is only a shape check on one
 * address.
 */
#include "batch/core/mailmessage.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/fsresult.h"
#include "platform/text/ascii.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace klv::batch {

namespace {

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    std::string out;
    // Encoded output is cut into lines of at most 76 characters, each ending in CRLF: 100 encoded
    // characters give a 76-character line and a 24-character line.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += encoded.mid(at, 76).toStdString() + "\r\n";
    return out;
}

std::string contentType(const std::string& file)
{
    // The extension is lowered first, so ".XLS" and ".xls" get the same type. An unknown or
    // missing extension falls back to application/octet-stream.
    const std::string ext = asciiLowered(std::filesystem::path(file).extension().string());
    if (ext == ".xls")
        return "application/vnd.ms-excel";
    if (ext == ".csv")
        return "text/csv; charset=utf-8";
    if (ext == ".txt")
        return "text/plain; charset=utf-8";
    if (ext == ".html" || ext == ".htm")
        return "text/html";
    if (ext == ".xml")
        return "application/xml";
    return "application/octet-stream";
}

// A file name parameter: plain ASCII as a quoted string, anything else in the RFC 2231 form.
std::string fileNameParameter(const std::string& name)
{
    std::string safe = oneLine(name);
    // In the quoted form only '"' and '\' are escaped, so a"b becomes filename="a\"b". In the
    // other form every byte other than letters, digits, '.', '-' and '_' becomes %XX, so a space
    // is %20.
    if (isAscii(safe)) {
        std::string quoted;
        for (char c : safe)
            quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return "filename=\"" + quoted + "\"";
    }
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : safe) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            encoded += static_cast<char>(c);
        else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return "filename*=UTF-8''" + encoded;
}

std::string normaliseLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    // A lone CR, a lone LF and a CRLF pair each become one CRLF, so "a\rb\n" gives "a\r\nb\r\n"
    // and an existing CRLF is not doubled.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string rfc2822Date(const DateTime& now)
{
    // The moment is read as the system's local time, with the time of day taken from its
    // milliseconds since midnight.
    const QDateTime local(QDate(now.date.year, now.date.month, now.date.day),
                          QTime::fromMSecsSinceStartOfDay(now.time.msecs), QTimeZone::systemTimeZone());
    return local.toString(Qt::RFC2822Date).toStdString();
}

}  // namespace

std::string oneLine(std::string_view text)
{
    std::string out(text);
    // Each CR and LF is swapped for a space, so the length stays the same.
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::string addressList(const std::vector<std::string>& addresses)
{
    std::string out;
    for (const std::string& a : addresses)
        out += (out.empty() ? "" : ", ") + oneLine(a);
    return out;
}

bool isMailAddress(std::string_view address)
{
    // Rejects control characters, space, DEL and the characters that delimit address lists. The
    // last '@' must be neither first nor last, so "a@b" passes and "@b" and "a@" fail.
    if (address.empty() || address.size() > 254)
        return false;
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7F || c == '<' || c == '>' || c == '"' || c == ',' || c == ';' || c == '(' || c == ')')
            return false;
    }
    const size_t at = address.rfind('@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size();
}

std::string encodeHeaderText(const std::string& text)
{
    const std::string line = oneLine(text);
    if (isAscii(line))
        return line;
    // One encoded word per at most 45 bytes of text, never cutting a character.
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
        // A chunk is at most 45 bytes, which is 60 base64 characters and 72 with the "=?UTF-8?B?"
        // and "?=" wrapper. When the cut lands on a UTF-8 continuation byte (10xxxxxx), end steps
        // back to the character's lead byte.
        size_t end = std::min(line.size(), at + 45);
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end;
        const QByteArray part = QByteArray::fromStdString(line.substr(at, end - at)).toBase64();
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + part.toStdString() + "?=";
        at = end;
    }
    return out;
}

std::string quotedPrintable(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    const std::string normal = normaliseLineEnds(text);
    std::string out;
    size_t lineStart = 0;
    // "<=" lets an empty text, or one ending in CRLF, still pass once for its final empty line.
    // That last line gets no CRLF of its own.
    while (lineStart <= normal.size()) {
        size_t lineEnd = normal.find("\r\n", lineStart);
        const bool last = lineEnd == std::string::npos;
        if (last)
            lineEnd = normal.size();
        std::string line;
        size_t width = 0;
        for (size_t i = lineStart; i < lineEnd; ++i) {
            const auto c = static_cast<unsigned char>(normal[i]);
            const bool atEnd = i + 1 == lineEnd;
            std::string piece;
            // Printable ASCII other than '=' stays literal. Space and tab stay literal except as a
            // line's last character, so "a " encodes as "a=20".
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atEnd))
                piece = std::string(1, static_cast<char>(c));
            else
                piece = {'=', hex[c >> 4], hex[c & 15]};
            // The soft break "=" comes before a piece would push the width past 75, so no encoded
            // line exceeds 76 characters. A three-character escape is never split.
            if (width + piece.size() > 75) {
                line += "=\r\n";
                width = 0;
            }
            line += piece;
            width += piece.size();
        }
        out += line;
        if (last)
            break;
        out += "\r\n";
        lineStart = lineEnd + 2;
    }
    return out;
}

std::string buildMessage(const MailHeaders& headers, const std::string& body,
                         const std::vector<std::string>& attachments, const DateTime& now)
{
    std::string to;
    for (const std::string& r : headers.to)
        to += (to.empty() ? "" : ", ") + oneLine(r);
    const std::string from = oneLine(headers.from);
    std::string out;
    out += "From: " + from + "\r\n";
    out += "Sender: " + from + "\r\n";
    // Reply-To and Return-Path are both written only when a reply address is given.
    if (!headers.replyTo.empty()) {
        out += "Reply-To: " + oneLine(headers.replyTo) + "\r\n";
        out += "Return-Path: " + oneLine(headers.replyTo) + "\r\n";
    }
    out += "To: " + to + "\r\n";
    out += "Subject: " + encodeHeaderText(headers.subject) + "\r\n";
    out += "Date: " + rfc2822Date(now) + "\r\n";
    // Every call makes a fresh UUID, so two builds of the same mail carry different IDs.
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + "@KalvoBat>\r\n";
    out += "MIME-Version: 1.0\r\n";

    const std::string text =
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        + quotedPrintable(body) + "\r\n";
    // Without attachments, the text part's own headers follow the top headers directly and form a
    // single-part message.
    if (attachments.empty())
        return out + text;

    // The "=_" prefix cannot occur in the parts. Quoted-printable writes '=' only before hex
    // digits or a line break, and base64 uses '=' only as padding and has no '_'.
    const std::string boundary = "=_KalvoBat_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + text;
    for (const std::string& file : attachments) {
        // A missing or unreadable attachment throws FileError before anything is returned, so no
        // message leaves out a file.
        const FileRead read = readFileBytes(file);
        if (!read.exists)
            throw FileError("A csatolt állomány nem létezik: " + file);
        if (!read.result)
            throw FileError(read.result.error);
        const std::string name = std::filesystem::path(file).filename().string();
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + contentType(file) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; " + fileNameParameter(name) + "\r\n\r\n";
        out += base64Lines(QByteArray::fromStdString(read.bytes));
    }
    // The closing delimiter, with its trailing "--", ends the multipart body.
    out += "--" + boundary + "--\r\n";
    return out;
}

}  // namespace klv::batch
