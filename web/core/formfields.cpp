/*
 * Parses and builds URL-encoded field text. forEachField walks the "&"-separated pairs, decodes
 * each name and hands every matching value to a callback. paramValue, hasParam, paramValues and
 * listField differ only in what that callback keeps. urlDecode and urlEncode do the escaping, and
 * wholeNumber reads the numbers the pages take from these fields.
 */
#include "web/core/formfields.h"

#include "platform/text/ascii.h"

#include <charconv>

namespace klv::web {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is no hex digit, which leaves the escape undecoded in urlDecode.
    return -1;
}

// Calls fn(value) for every field whose decoded name equals name.
template <class Fn>
void forEachField(std::string_view fields, std::string_view name, Fn fn)
{
    size_t start = 0;
    // The walk runs while start <= size, so a text ending in "&" yields a last, empty pair. That
    // pair is skipped like the empty pairs of "a=1&&b=2". A pair without "=" is a name with an
    // empty value.
    while (start <= fields.size()) {
        size_t end = fields.find('&', start);
        if (end == std::string_view::npos)
            end = fields.size();
        const std::string_view pair = fields.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            const std::string key = urlDecode(pair.substr(0, eq));
            if (equalsNoCase(key, name))
                fn(eq == std::string_view::npos ? std::string() : urlDecode(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
}

}  // namespace

std::string urlDecode(std::string_view text, bool plusAsBlank)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "+" is turned into a blank before escapes are read, so "a%2Bb+c" decodes to "a+b c": an
        // escaped plus stays a plus.
        if (c == '+' && plusAsBlank) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string urlEncode(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            // High nibble, then low nibble: byte 0xC3 becomes "%C3" and a blank becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string paramValue(std::string_view fields, std::string_view name)
{
    std::string found;
    bool seen = false;
    forEachField(fields, name, [&](std::string value) {
        // Only the first value is kept; later fields of the same name are still walked but
        // ignored.
        if (!seen)
            found = std::move(value);
        seen = true;
    });
    return found;
}

bool hasParam(std::string_view fields, std::string_view name)
{
    bool seen = false;
    forEachField(fields, name, [&](const std::string&) { seen = true; });
    return seen;
}

std::vector<std::string> paramValues(std::string_view fields, std::string_view name)
{
    std::vector<std::string> out;
    forEachField(fields, name, [&](std::string value) { out.push_back(std::move(value)); });
    return out;
}

std::vector<std::string> listField(std::string_view fields, std::string_view name)
{
    std::vector<std::string> out;
    forEachField(fields, name, [&](const std::string& value) {
        size_t start = 0;
        while (true) {
            const size_t nl = value.find('\n', start);
            std::string item = value.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!item.empty() && item.back() == '\r')
                item.pop_back();
            // A text that ends in a line break has no further item after it.
            if (nl == std::string::npos) {
                // An empty field gives one empty item, while "a\r\nb\r\n" gives "a" and "b" and no
                // empty third.
                if (!(start > 0 && item.empty()))
                    out.push_back(std::move(item));
                break;
            }
            out.push_back(std::move(item));
            start = nl + 1;
        }
    });
    return out;
}

std::optional<int> wholeNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // std::from_chars takes a leading "-" but not "+", so a "+" is dropped here first. An
    // overflowing value or trailing text such as "12a" gives nullopt.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace klv::web
