/*
 * Extracts the subscriber's name from the directory's HTML answer and recognises a page that only
 * frames the answer. extractName cuts out the text between the configured markers and passes it
 * through stripTags and then decodeEntities. framePageAddress and sameHost serve the page fetcher,
 * which follows a frame address only on the configured host.
 */
#include "plugins/lookup/core/answerpage.h"

#include "common/textreplace.h"

#include <QUrl>

namespace klv::lookup {

std::string extractName(const std::string& page, const WebSettings& s)
{
    // An empty marker counts as not found: an empty start marker gives the single blank, and an
    // empty end marker gives an empty name.
    size_t at = s.startMarker.empty() ? std::string::npos : page.find(s.startMarker);
    if (at == std::string::npos)
        return " ";
    std::string rest = page.substr(at + s.startMarker.size());
    if (!s.nameMarker.empty())
        if (const size_t name = rest.find(s.nameMarker); name != std::string::npos)
            rest.erase(0, name + s.nameMarker.size());
    const size_t end = s.endMarker.empty() ? std::string::npos : rest.find(s.endMarker);
    const std::string raw = end == std::string::npos ? std::string() : rest.substr(0, end);
    return decodeEntities(stripTags(raw));
}

// Example: "(  <b>X</b> Y" loses its tags to become "(  X Y", the doubled blank shrinks to "( X
// Y", the "(" goes, giving " X Y", and the trim leaves "X Y".
std::string stripTags(std::string text)
{
    for (;;) {
        const size_t open = text.find('<');
        if (open == std::string::npos)
            break;
        const size_t close = text.find('>', open);
        // A "<" with no ">" after it ends the stripping, and the rest is kept as written.
        if (close == std::string::npos)
            break;
        text.erase(open, close - open + 1);
    }
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32)
            out += c;
    // Each pass removes one blank from the first pair, so any run of blanks shrinks to one.
    for (size_t twice; (twice = out.find("  ")) != std::string::npos;)
        out.erase(twice, 1);
    const auto trim = [](std::string& t) {
        const size_t first = t.find_first_not_of(' ');
        t = first == std::string::npos ? std::string() : t.substr(first, t.find_last_not_of(' ') - first + 1);
    };
    trim(out);
    if (!out.empty() && out[0] == '(') {
        out.erase(0, 1);
        trim(out);
    }
    return out;
}

std::string decodeEntities(std::string text)
{
    static const char* const kEntities[][2] = {
        {"&aacute;", "á"}, {"&Aacute;", "Á"}, {"&eacute;", "é"}, {"&Eacute;", "É"}, {"&ouml;", "ö"},
        {"&Ouml;", "Ö"},   {"&uuml;", "ü"},   {"&Uuml;", "Ü"},   {"&oacute;", "ó"}, {"&Oacute;", "Ó"},
        {"&utilde;", "ű"}, {"&Utilde;", "Ű"}, {"&otilde;", "ő"}, {"&Otilde;", "Ő"}, {"&uacute;", "ú"},
        {"&Uacute;", "Ú"}, {"&iacute;", "í"}, {"&Iacute;", "Í"},
    };
    // Only the listed entities are replaced, in table order, and any other entity stays as
    // written.
    for (const auto& e : kEntities)
        text = ReplaceAllStr(text, e[0], e[1]);
    return text;
}

std::optional<std::string> framePageAddress(const std::string& page)
{
    std::string word;
    // "VS_MainFrame" counts only on a page without the number span. Otherwise the test is for
    // "mainFrame", matched case-sensitively.
    if (page.find("VS_MainFrame") != std::string::npos && page.find("<span class=\"telszam\">") == std::string::npos)
        word = "VS_MainFrame";
    else if (page.find("mainFrame") != std::string::npos)
        word = "mainFrame";
    else
        return std::nullopt;
    const size_t after = page.find(word) + 1;
    const size_t http = page.find("http:", after);
    // An empty string, unlike nullopt, marks a frame page with no address to follow.
    if (http == std::string::npos)
        return std::string();
    std::string address = page.substr(http, 255);
    if (const size_t quote = address.find("\">"); quote != std::string::npos)
        address.erase(quote);
    return address;
}

bool sameHost(const std::string& address, const std::string& base)
{
    const QUrl a(QString::fromStdString(address)), b(QString::fromStdString(base));
    // A missing port counts as 443 for https and 80 otherwise, so an http address without a port
    // matches the same host given with port 80. An address with an empty host never matches.
    return a.isValid() && b.isValid() && !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

}  // namespace klv::lookup
