/*
 * Lays a cumulative export data set out as fixed-width printer lines. Each column has a width and
 * an alignment from a fixed table. Text columns keep their first characters, and numeric ones
 * their last characters, right-aligned. The captions and a dashed rule are built once and repeated
 * in the header of each page. A write lambda cuts every line to the printer width and counts
 * lines, so rows can be paged.
 */
#include "main/core/cumulative/charactermodelist.h"

#include "common/utf8text.h"

#include <map>

namespace klv::cumulative {

namespace {

struct CharColumn {
    bool text;
    int width;
};

// The character widths of the list columns; durations and the mobile columns are text.
CharColumn charColumn(const std::string& name)
{
    // An unlisted column falls back to text of width 10.
    static const std::map<std::string, CharColumn> columns{
        {"EGYSEG", {true, 12}}, {"NEV", {true, 20}},    {"MOBIL", {true, 10}},  {"MOB_ND", {true, 10}},
        {"DUR", {true, 10}},    {"LOCDB", {false, 6}},  {"LOCPR", {false, 10}}, {"LOCT", {true, 10}},
        {"MOBDB", {false, 6}},  {"MOBPR", {false, 10}}, {"MOBT", {true, 10}},   {"NATDB", {false, 6}},
        {"NATPR", {false, 10}}, {"NATT", {true, 10}},   {"INTDB", {false, 6}},  {"INTPR", {false, 10}},
        {"INTT", {true, 10}},   {"DB", {false, 6}},     {"OSSZ", {false, 10}},  {"AFA", {false, 10}},
        {"BRT", {false, 10}},   {"ELOF", {false, 10}},  {"MAGAN", {false, 10}}, {"HIVAT", {false, 10}}};
    auto it = columns.find(name);
    return it == columns.end() ? CharColumn{true, 10} : it->second;
}

std::string spaces(size_t n) { return std::string(n, ' '); }

// The first n characters of a UTF-8 text, padded to n.
std::string head(const std::string& s, size_t n)
{
    const std::u32string cps = toCodePoints(s);
    std::string out;
    // Counts code points, not bytes: "abc" with n 5 gives "abc  ", and "abcdef" with n 4 gives
    // "abcd".
    for (size_t i = 0; i < cps.size() && i < n; ++i)
        appendUtf8(out, cps[i]);
    return out + spaces(n > cps.size() ? n - cps.size() : 0);
}

// The last n characters, spaces in front.
std::string tail(const std::string& s, size_t n)
{
    const std::u32string cps = toCodePoints(s);
    std::string out = spaces(n > cps.size() ? n - cps.size() : 0);
    // Keeps the last n code points: "12345" with n 3 gives "345", and "12" with n 4 gives "  12".
    for (size_t i = cps.size() > n ? cps.size() - n : 0; i < cps.size(); ++i)
        appendUtf8(out, cps[i]);
    return out;
}

}  // namespace

int characterLineWidth(double printableMm)
{
    // The limits are strict, so exactly 210 mm gives 78 and exactly 150 mm gives 54.
    if (printableMm > 210)
        return 135;
    if (printableMm > 150)
        return 78;
    return 54;
}

std::string characterListType(int listKind)
{
    // Kinds not listed here (2, 5 to 8 and others) give an empty text.
    switch (listKind) {
    case 0:
        return "Mellék";
    case 1:
        return "Költséghely/Mellék";
    case 3:
        return "PIN-kod";
    case 4:
        return "Témakód";
    case 9:
        return "Költséghely/Pinkód";
    case 10:
        return "Fövonali";
    default:
        return {};
    }
}

std::vector<std::string> characterModeLines(const ExportDataSet& data, const std::string& period,
                                            const std::string& listType, int lineWidth)
{
    std::string captions = "|";
    for (const ExportField& f : data.fields) {
        const CharColumn c = charColumn(f.name);
        const size_t length = utf8Length(f.caption);
        // Each caption is padded to its column width, after it for text and before it for numbers.
        // A caption longer than the column is kept whole, which widens that column in the caption
        // line only.
        const std::string pad =
            spaces(length < static_cast<size_t>(c.width) ? static_cast<size_t>(c.width) - length : 0);
        captions += (c.text ? f.caption + pad : pad + f.caption) + "|";
    }
    const size_t captionLength = utf8Length(captions);
    // The rule is as wide as the caption line; for example, captions "|ab|" (4 characters) give
    // "+--+".
    const std::string rule = "+" + std::string(captionLength > 2 ? captionLength - 2 : 0, '-') + "+";

    std::vector<std::string> lines;
    int onPage = 0;
    auto write = [&](const std::string& line) {
        // Cut to the line width, never padded.
        const size_t width = static_cast<size_t>(lineWidth);
        // The header lines count toward onPage as well, since they also go through write.
        lines.push_back(utf8Length(line) > width ? head(line, width) : line);
        ++onPage;
    };
    auto header = [&] {
        write("");
        write("");
        write("Összesitett lista. Idöszak: " + period);
        write("Lista tipusa: " + listType);
        write(rule);
        write(captions);
        write(rule);
    };
    header();
    for (const ExportRecord& r : data.records) {
        std::string line = "|";
        for (size_t i = 0; i < data.fields.size(); ++i) {
            const CharColumn c = charColumn(data.fields[i].name);
            const std::string text = gridText(data.fields[i], r, i);
            line +=
                (c.text ? head(text, static_cast<size_t>(c.width)) : tail(text, static_cast<size_t>(c.width))) + "|";
        }
        write(line);
        // The header takes 7 lines, so 54 rows fit before the count reaches 61. The form-feed line
        // is pushed directly and is not counted; then a new header starts the next page.
        if (onPage >= 61) {
            lines.push_back("\f");
            onPage = 0;
            header();
        }
    }
    return lines;
}

}  // namespace klv::cumulative
