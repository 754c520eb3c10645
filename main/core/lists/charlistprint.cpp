/*
 * Builds the fixed-width text lines of a character-mode call list and hands them to a sink, which
 * either collects preview text or encodes printer bytes. CharListPrinter writes a page header,
 * then one line per row from the source's display text. Every line goes through put(), which cuts
 * it to the line width and counts it, so that a form feed and a fresh header follow once the count
 * reaches kPageLines.
 */
#include "main/core/lists/charlistprint.h"

#include "common/displaytext.h"
#include "common/utf8text.h"
#include "platform/text/ascii.h"
#include "platform/text/codepage.h"

#include <array>

namespace klv::lists {

namespace {

// charColumn looks entries up by field case-insensitively; width counts characters, right marks
// right-aligned cells.
constexpr std::array<CharColumn, 17> kCharColumns = {{
    {"EXT", "Mellék", false, 6},
    {"DDATE", "Datum", true, 6},
    {"START", "Start", false, 5},
    {"DUR", "Tartam", false, 8},
    {"CALLED", "Hivott", false, 16},
    {"CO", "Fövonal", false, 12},
    {"IMP", "Impulzus", false, 5},
    {"TRF", "Átadas", false, 6},
    {"PIN", "Pinkód", false, 8},
    {"ACC", "Témakód", false, 8},
    {"AREA", "Körzet", false, 16},
    {"OFFICIAL", "T", false, 1},
    {"N_VAL", "Nettó", true, 10},
    {"EXTCLASS", "Ktgh", false, 6},
    {"OUT", "Irany", false, 1},
    {"NOD", "NOD", false, 2},
    {"DK", "DK", false, 4},
}};

// Positions past the end are dropped, so a count reaching beyond the text gives a shorter result.
std::string fromCodePoints(const std::u32string& cps, size_t from, size_t count)
{
    std::string out;
    for (size_t i = from; i < from + count && i < cps.size(); ++i)
        appendUtf8(out, cps[i]);
    return out;
}

// The first `width` characters of a UTF-8 text.
std::string cutToWidth(std::string_view text, int width)
{
    const std::u32string cps = toCodePoints(text);
    if (cps.size() <= static_cast<size_t>(width))
        return std::string(text);
    return fromCodePoints(cps, 0, static_cast<size_t>(width));
}

}  // namespace

// A 210 mm wide page gives 78 characters; only wider pages get 135, and 150 mm or less 54.
int charLineWidth(double pageWidthMm)
{
    if (pageWidthMm > 210)
        return 135;
    if (pageWidthMm > 150)
        return 78;
    return 54;
}

const CharColumn* charColumn(std::string_view field)
{
    for (const CharColumn& c : kCharColumns)
        if (equalsNoCase(field, c.field))
            return &c;
    return nullptr;
}

std::string charCell(std::string_view text, bool right, int width, bool cut)
{
    const std::u32string cps = toCodePoints(text);
    const size_t w = static_cast<size_t>(width);
    std::string shown;
    // A right-aligned cell keeps the last characters: "0612345678" at width 6 gives "345678".
    if (cut && cps.size() > w)
        shown = right ? fromCodePoints(cps, cps.size() - w, w) : fromCodePoints(cps, 0, w);
    else
        shown = std::string(text);
    // Padding counts code points, not bytes, so accented text lines up.
    const size_t pad = cps.size() < w ? w - cps.size() : 0;
    return right ? std::string(pad, ' ') + shown : shown + std::string(pad, ' ');
}

void CharPreviewText::line(const std::string& text, bool)
{
    if (!text_.empty())
        text_ += '\n';
    text_ += "  " + text;
}

void CharPrinterBytes::line(const std::string& text, bool oemLine)
{
    // Header lines, not marked oemLine, stay in Windows-1250 even when convert is on.
    bytes_ += (convert_ && oemLine) ? encodeOem852(text) : encodeWindows1250(text);
    bytes_ += "\r\n";
}

std::string CharPrinterBytes::take()
{
    std::string out;
    out.swap(bytes_);
    return out;
}

std::string previewTextToPrinter(std::string_view previewText)
{
    std::string out;
    size_t pos = 0;
    while (pos < previewText.size()) {
        size_t eol = previewText.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = previewText.size();
        out += encodeOem852(previewText.substr(pos, eol - pos));
        out += "\r\n";
        // A trailing "\n" ends the loop without an extra line; an empty line between two newlines
        // still gives a bare CR LF.
        pos = eol + 1;
    }
    return out;
}

CharListPrinter::CharListPrinter(CharLineSink& sink, int lineWidth, std::string today, int vatPercent)
    : sink_(sink), lineWidth_(lineWidth), today_(std::move(today)), vatPercent_(vatPercent)
{
}

void CharListPrinter::put(const std::string& text, bool oemLine)
{
    // Header lines and the form feed count toward the page's lines too.
    ++lineCount_;
    sink_.line(cutToWidth(text, lineWidth_), oemLine);
}

void CharListPrinter::pageHeader(const CharListSource& list, int page)
{
    put("", false);
    put("Oldal:" + std::to_string(page) + " Nyomtatás ideje: " + today_, false);
    if (page == 1) {
        const ListInfo& info = list.info;
        // Net 1000 at 27 per cent gives VAT 270 and a total of 1270.
        const double vat = info.ne * 0.01 * vatPercent_;
        put(info.lt + " lista:" + info.unit + " hívásai.", false);
        put("Listázott idöszak: " + DateTimeToStr(info.ki) + " - " + DateTimeToStr(info.vi), false);
        put("Netto díj: " + charCell(CurrToStr(info.ne), true, 16, false), false);
        put("Afa  " + std::to_string(vatPercent_) + "% : " + charCell(CurrToStr(vat), true, 16, false), false);
        put(std::string(31, '-'), false);
        put("Összesen : " + charCell(CurrToStr(info.ne + vat), true, 16, false), false);
    }
    std::string captions = "|";
    for (const std::string& field : list.fields)
        if (const CharColumn* c = charColumn(field))
            captions += charCell(c->caption, c->right, c->width, false) + "|";
    const size_t length = utf8Length(captions);
    // Two dashes fewer than the caption line's length plus the corner signs, so rule and captions
    // are equally wide.
    const std::string rule = "+" + std::string(length >= 2 ? length - 2 : 0, '-') + "+";
    put(rule, false);
    put(captions, true);
    put(rule, false);
}

void CharListPrinter::printList(const CharListSource& list)
{
    lineCount_ = 0;
    int page = 1;
    pageHeader(list, page);
    for (int64_t row = 0; row < list.rows; ++row) {
        std::string line = "|";
        for (const std::string& field : list.fields)
            if (const CharColumn* c = charColumn(field))
                line += charCell(list.text(row, field), c->right, c->width) + "|";
        put(line, true);
        // The first page's header lines count as well, so header and rows together fill 61 lines;
        // the form feed is counted, then the count restarts.
        if (lineCount_ >= kPageLines) {
            put("\f", false);
            ++page;
            lineCount_ = 0;
            pageHeader(list, page);
        }
    }
}

}  // namespace klv::lists
