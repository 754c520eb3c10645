/*
 * Turns plain text into HTML text in two ways: htmlEscape replaces only the five markup
 * characters, while htmlForm also renders tabs, line ends and runs of blanks. appendEntity writes
 * a character's entity and entityBytes gives its length, so htmlFormBytes can count htmlForm's
 * output without building it; the two tables and the two loops must change together.
 */
#include "web/core/htmltext.h"

namespace klv::web {

namespace {

bool appendEntity(std::string& out, char c)
{
    switch (c) {
    case '&':
        out += "&amp;";
        return true;
    case '<':
        out += "&lt;";
        return true;
    case '>':
        out += "&gt;";
        return true;
    case '"':
        out += "&quot;";
        return true;
    case '\'':
        out += "&#39;";
        return true;
    default:
        return false;
    }
}

// The lengths of the entities that appendEntity writes, for example 6 for "&quot;"; any other
// character counts 1, since it is copied unchanged.
size_t entityBytes(char c)
{
    switch (c) {
    case '&':
        return 5;
    case '<':
    case '>':
        return 4;
    case '"':
        return 6;
    case '\'':
        return 5;
    default:
        return 1;
    }
}

}  // namespace

std::string htmlEscape(std::string_view text)
{
    std::string out;
    // One eighth extra is a guess at the room entities take; if more is needed, the string grows.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text)
        if (!appendEntity(out, c))
            out += c;
    return out;
}

std::string htmlForm(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool afterBlank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            // The first blank of a run stays a real space, so a line can still wrap there: "a   b"
            // becomes "a &nbsp;&nbsp;b".
            out += afterBlank ? "&nbsp;" : " ";
            afterBlank = true;
            continue;
        }
        afterBlank = false;
        // A CR followed by LF is skipped, so CRLF gives a single "<br>"; a lone CR gives one too.
        if (c == '\t')
            out += "&nbsp;";
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        else if (c == '\n' || c == '\r')
            out += "<br>";
        else if (!appendEntity(out, c))
            out += c;
    }
    return out;
}

size_t htmlFormBytes(std::string_view text)
{
    size_t bytes = 0;
    bool afterBlank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            // These counts must match what htmlForm writes: 6 bytes for "&nbsp;" and 4 for "<br>".
            bytes += afterBlank ? 6 : 1;
            afterBlank = true;
            continue;
        }
        afterBlank = false;
        if (c == '\t')
            bytes += 6;
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        else if (c == '\n' || c == '\r')
            bytes += 4;
        else
            bytes += entityBytes(c);
    }
    return bytes;
}

}  // namespace klv::web
