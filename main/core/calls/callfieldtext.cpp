/*
 * Maps a record field's stored value to its display text. fieldOf picks the field
 * case-insensitively, and TblGetTexto swaps codes for names from Lookups, masks called numbers and
 * PIN codes, and shows seconds as time text. For AREA it looks the called number up in the
 * customer register by its longest prefix. Other fields of the record come through the
 * RecordFieldText callback.
 */
#include "main/core/calls/callfieldtext.h"

#include "common/numtext.h"
#include "common/timetext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace klv {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Case folding covers ASCII letters only; other bytes compare as they are.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
               return up(x) == up(y);
           });
}

enum class CallField { EXT, START, DUR, CALLED, CO, PIN, ACC, OFFICIAL, EXTCLASS, AREA, Other };

CallField fieldOf(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, CallField>, 10> kFields{{
        {"EXT", CallField::EXT},
        {"START", CallField::START},
        {"DUR", CallField::DUR},
        {"CALLED", CallField::CALLED},
        {"CO", CallField::CO},
        {"PIN", CallField::PIN},
        {"ACC", CallField::ACC},
        {"OFFICIAL", CallField::OFFICIAL},
        {"EXTCLASS", CallField::EXTCLASS},
        {"AREA", CallField::AREA},
    }};
    for (const auto& [n, f] : kFields)
        if (equalsNoCase(n, name))
            return f;
    return CallField::Other;
}

// A whole number of seconds as the field holds it ("3725", "3725.0"); nullopt otherwise.
std::optional<int64_t> wholeSeconds(const std::string& value)
{
    auto parsed = parseFloatStr(value, '.');
    // Unparsable, negative or fractional values such as "3725.5" or "-1" give nullopt, which the
    // caller shows as empty text.
    if (!parsed || *parsed < 0 || *parsed != static_cast<double>(static_cast<int64_t>(*parsed)))
        return std::nullopt;
    return static_cast<int64_t>(*parsed);
}

template <class Map>
auto findIn(const Map& map, const std::string& key) -> const typename Map::mapped_type*
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

std::string areaText(const std::string& current, const RecordFieldText& record, const Lookups& lookups,
                     const FieldTextSettings& settings)
{
    std::string prefix;
    if (const PortEntry* port = findIn(lookups.co, record("CO")))
        prefix = port->prk;
    // Without a known port, or with a port that has no prefix, "06" and the site's area code are
    // put in front.
    if (prefix.empty())
        prefix = "06" + settings.SysDefKorz;
    std::string number = record("CALLED");
    // Only a number not starting with '0' gets the prefix; an empty one becomes the prefix alone.
    if (number.empty() || number.front() != '0')
        number = prefix + number;
    if (number.size() > 16)
        number.resize(16);
    // Drops one trailing digit per try, so the longest registered prefix wins: "06111234567", then
    // "0611123456" and so on; no hit keeps the stored text.
    for (; !number.empty(); number.pop_back())
        if (const CustomerEntry* c = findIn(lookups.ugyf, number))
            return c->nev + "; " + c->cim;
    return current;
}

}  // namespace

std::string maskCalledNumber(const std::string& number, bool privateCall, int numberMask, int privateMask)
{
    // With both masks zero or negative every number stays whole; otherwise the call kind picks its
    // own mask.
    if (numberMask <= 0 && privateMask <= 0)
        return number;
    const int length = static_cast<int>(number.size());
    int d = privateCall ? privateMask : numberMask;
    // At least two characters stay visible and at most six stars follow: "0612345678" with mask 4
    // gives "061234****", with mask 12 d drops to 8 and gives "06******".
    if (length - d < 2)
        d = length - 2;
    if (d <= 0)
        return number;
    return number.substr(0, static_cast<size_t>(length - d)) + std::string(static_cast<size_t>(std::min(d, 6)), '*');
}

std::string TblGetTexto(std::string_view fieldName, const std::string& value, const RecordFieldText& record,
                        const FieldTextOptions& options, const Lookups& lookups, const FieldTextSettings& settings)
{
    switch (fieldOf(fieldName)) {
    case CallField::EXT:
        if (options.ShowExtName)
            if (const std::string* nev = findIn(lookups.ext, value))
                return "[" + value + "] " + *nev;
        return value;
    case CallField::START:
    case CallField::DUR: {
        const auto secs = wholeSeconds(value);
        return secs ? SecToTimeStr(static_cast<int>(*secs)) : std::string();
    }
    case CallField::CALLED:
        // A call counts as private for masking only when its OFFICIAL field reads M.
        return maskCalledNumber(value, record("OFFICIAL") == "M", settings.NumberMask, settings.PrivateMask);
    case CallField::CO:
        if (const PortEntry* port = findIn(lookups.co, value))
            return port->telszam;
        return value;
    case CallField::PIN: {
        const std::string* nev = findIn(lookups.pin, value);
        // With PIN masking the code never shows: the name when allowed and known, else eight stars
        // whatever the length, and nothing for an empty code.
        if (settings.PinMask) {
            if (options.ShowPinName && nev)
                return *nev;
            return value.empty() ? std::string() : std::string("********");
        }
        if (value.empty())
            return {};
        std::string text;
        // A name without the code keeps a leading space, and with both options off the text is
        // empty.
        if (options.ShowPinCode)
            text = "[" + value + "]";
        if (options.ShowPinName && nev)
            text += " " + *nev;
        return text;
    }
    case CallField::ACC:
        if (const std::string* nev = findIn(lookups.acc, value))
            return *nev;
        return value;
    case CallField::OFFICIAL:
        // Records with an empty DDATE show the raw value for OFFICIAL and EXTCLASS.
        if (record("DDATE").empty())
            return value;
        if (value == "M")
            return settings.privateText;
        if (value == "H")
            return settings.officialText;
        return settings.unknownText;
    case CallField::EXTCLASS:
        if (record("DDATE").empty())
            return value;
        if (const std::string* nev = findIn(lookups.ktg, value))
            return *nev;
        return value;
    case CallField::AREA: {
        if (!options.ShowArea)
            return value;
        const std::string official = record("OFFICIAL");
        // Official calls always get the lookup, private ones unless NoPrivateArea is set, and
        // unknown-type calls keep the stored area.
        if (official == "H" || (official == "M" && !options.NoPrivateArea))
            return areaText(value, record, lookups, settings);
        return value;
    }
    case CallField::Other:
        break;
    }
    return value;
}

std::string FilterTGetText(int64_t seconds)
{
    // Hours do not wrap: 90061 seconds gives "25:01:01".
    if (seconds < 0)
        return std::to_string(seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

int64_t FilterTSetText(std::string_view text)
{
    auto number = [](std::string_view part) -> int64_t {
        int64_t v = 0;
        const auto res = std::from_chars(part.data(), part.data() + part.size(), v);
        return res.ec == std::errc() && res.ptr == part.data() + part.size() ? v : 0;
    };
    // Longer text is read from the right in two-digit parts, skipping one separator character of
    // any kind: "1:02:03" gives 3723 and "5:07" gives 307.
    if (text.size() <= 2)
        return number(text);
    const int64_t seconds = number(text.substr(text.size() - 2));
    std::string_view rest = text.substr(0, text.size() - 3);
    int64_t minutes = 0;
    int64_t hours = 0;
    if (rest.size() > 2) {
        minutes = number(rest.substr(rest.size() - 2));
        hours = number(rest.substr(0, rest.size() - 3));
    } else {
        minutes = number(rest);
    }
    return hours * 3600 + minutes * 60 + seconds;
}

std::string RemoveSpaces(std::string_view text)
{
    if (text.empty())
        return {};
    std::string out;
    // The last character is always kept, so "a b " becomes "ab ".
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] != ' ')
            out += text[i];
    out += text.back();
    return out;
}

}  // namespace klv
