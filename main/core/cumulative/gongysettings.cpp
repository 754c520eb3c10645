/*
 * Reads and writes the cumulative-list window's settings file as name=value lines. read maps the
 * known keys, compared in upper case, onto typed fields and keeps every other line in otherLines.
 * write puts the known keys back first, in a fixed order and mixed case, then the kept lines in
 * the order they were read. orderClause turns the stored sort order into the SQL ordering of the
 * list.
 */
#include "main/core/cumulative/gongysettings.h"

#include "common/numtext.h"
#include "common/textlines.h"
#include "platform/fs/filecontent.h"
#include "platform/text/ascii.h"

#include <cctype>

namespace klv::cumulative {

namespace {

// Text that is not an integer gives the fallback, so "abc" for GFontSize gives 10.
int intOr(const std::string& text, int fallback) { return IsIntStr(text) ? std::stoi(text) : fallback; }

}  // namespace

GongySettings GongySettings::read(const std::string& path)
{
    GongySettings s;
    const FileRead file = readFileBytes(path);
    if (!file.exists || !file.result)
        return s;
    s.fromFile = true;
    // A line without '=' is dropped rather than kept; when a known key appears twice, the last one
    // wins.
    for (const std::string& line : splitTextLines(file.bytes)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = asciiUppered(line.substr(0, eq));
        // The value is used as it stands, without trimming, so "GSubScr= 1" does not turn the fees
        // on.
        const std::string value = line.substr(eq + 1);
        // Only GSubTip 1 selects extensions; any other value means trunk ports. Sorrend must be a
        // single digit from 1 to 4, so "0", "5" or "12" all give SortOrder::None.
        if (key == "GTYPE")
            s.listKind = intOr(value, 0);
        else if (key == "GFONTNAME")
            s.fontName = value;
        else if (key == "GFONTSIZE")
            s.fontSize = intOr(value, 10);
        else if (key == "GSUBSCR")
            s.subscriptionFees = value == "1";
        else if (key == "GSUBTIP")
            s.feeSource = intOr(value, 0) == 1 ? 1 : 0;
        else if (key == "KEREKNETTO")
            s.roundNet = value == "I";
        else if (key == "SORREND")
            s.order = value >= "1" && value <= "4" && value.size() == 1 ? static_cast<SortOrder>(value[0] - '0')
                                                                        : SortOrder::None;
        else if (key == "GPAPERORIENT")
            s.landscape = value == "L";
        else if (key == "DEFPROF")
            s.defaultProfile = value;
        else
            s.otherLines.emplace_back(line.substr(0, eq), value);
    }
    return s;
}

void GongySettings::write(const std::string& path) const
{
    // Lines end in CRLF, and fromFile is not saved. The flags go out in the letters read expects
    // (1/0, I/N, L/P), so a written file reads back to the same values.
    std::string out = "GType=" + std::to_string(listKind) + "\r\nGFontName=" + fontName
        + "\r\nGFontSize=" + std::to_string(fontSize) + "\r\nGSubScr=" + (subscriptionFees ? "1" : "0")
        + "\r\nGSubTip=" + std::to_string(feeSource) + "\r\nKerekNetto=" + (roundNet ? "I" : "N")
        + "\r\nSorrend=" + std::to_string(static_cast<int>(order)) + "\r\nGPaperOrient=" + (landscape ? "L" : "P")
        + "\r\nDefProf=" + defaultProfile + "\r\n";
    for (const auto& [key, value] : otherLines)
        out += key + "=" + value + "\r\n";
    // A failed atomic write throws FileError carrying its error.
    if (const FsResult done = writeFileAtomic(path, out); !done)
        throw FileError(done.error);
}

std::string orderClause(SortOrder order)
{
    // Every clause sorts by TRX and STRL first; the chosen order only adds a third key, and None
    // adds none.
    switch (order) {
    case SortOrder::Unit:
        return "ORDER BY TRX, STRL, egyseg";
    case SortOrder::Name:
        return "ORDER BY TRX, STRL, nev";
    case SortOrder::Count:
        return "ORDER BY TRX, STRL, db";
    case SortOrder::Sum:
        return "ORDER BY TRX, STRL, ossz";
    case SortOrder::None:
        break;
    }
    return "ORDER BY TRX, STRL";
}

}  // namespace klv::cumulative
