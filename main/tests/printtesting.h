// Printing in the window tests: the print dialog answered with a PDF file, and the text of that
// file as an independent reader (pdftotext of poppler) finds it.
#pragma once

#include "main/ui/tables/tabletransfer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace printtest {

// Every print of the table transfer goes to `pdf`; selectionOnly answers the dialog's range.
inline void printToPdf(klv::TableTransfer& transfer, const std::string& pdf, bool selectionOnly = false,
                       QPageLayout::Orientation orientation = QPageLayout::Landscape)
{
    transfer.PrintSetup = [pdf, selectionOnly, orientation](QPrinter& printer, bool offered, bool& only) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(orientation);
        only = selectionOnly && offered;
        return true;
    };
}

// The letters a font's ligatures stand for ("ﬁ", "ﬂ"), as a reader takes them.
inline void undoLigatures(std::string& text)
{
    for (const auto& [ligature, letters] :
         std::vector<std::pair<std::string, std::string>>{{"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}})
        for (size_t at = text.find(ligature); at != std::string::npos; at = text.find(ligature, at))
            text.replace(at, ligature.size(), letters);
}

// The lines of a PDF's text, laid out as printed.
inline std::vector<std::string> pdfLines(const std::string& pdf)
{
    const std::string command = "pdftotext -layout -enc UTF-8 '" + pdf + "' - 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buf[4096];
    while (pipe && fgets(buf, sizeof buf, pipe.get()))
        text += buf;
    undoLigatures(text);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t eol = text.find('\n', pos);
        std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\f' || line.back() == '\r'))
            line.pop_back();
        while (!line.empty() && line.front() == '\f')
            line.erase(0, 1);
        if (!line.empty())
            lines.push_back(line);
        if (eol == std::string::npos)
            break;
        pos = eol + 1;
    }
    return lines;
}

// The lines of a PDF's text as one text, each line ended by a line feed.
inline std::string pdfText(const std::string& pdf)
{
    std::string all;
    for (const std::string& line : pdfLines(pdf))
        all += line + "\n";
    return all;
}

// The names of the fonts a PDF embeds, as pdffonts lists them (the subset prefix cut off).
inline std::vector<std::string> pdfFonts(const std::string& pdf)
{
    const std::string command = "pdffonts '" + pdf + "' 2>/dev/null | tail -n +3 | cut -d' ' -f1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> fonts;
    char buf[512];
    while (pipe && fgets(buf, sizeof buf, pipe.get())) {
        std::string name(buf);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (const size_t plus = name.find('+'); plus != std::string::npos)
            name.erase(0, plus + 1);
        if (!name.empty())
            fonts.push_back(name);
    }
    return fonts;
}

// A word of a PDF as pdftotext places it, in points from the page's top left corner.
struct PdfWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

inline std::vector<PdfWord> pdfWords(const std::string& pdf)
{
    const std::string command = "pdftotext -bbox -enc UTF-8 '" + pdf + "' - 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string html;
    char buf[4096];
    while (pipe && fgets(buf, sizeof buf, pipe.get()))
        html += buf;
    undoLigatures(html);
    std::vector<PdfWord> words;
    int page = 0;
    const auto number = [](const std::string& tag, const char* name) {
        const size_t at = tag.find(std::string(name) + "=\"");
        return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + std::strlen(name) + 2);
    };
    for (size_t pos = 0; pos < html.size();) {
        const size_t pageAt = html.find("<page ", pos);
        const size_t wordAt = html.find("<word ", pos);
        if (wordAt == std::string::npos)
            break;
        if (pageAt != std::string::npos && pageAt < wordAt) {
            ++page;
            pos = pageAt + 6;
            continue;
        }
        const size_t close = html.find('>', wordAt);
        const size_t end = html.find("</word>", close);
        const std::string tag = html.substr(wordAt, close - wordAt);
        PdfWord w{page,
                  number(tag, "xMin"),
                  number(tag, "yMin"),
                  number(tag, "xMax"),
                  number(tag, "yMax"),
                  html.substr(close + 1, end - close - 1)};
        for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
                 {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}})
            for (size_t at = w.text.find(entity); at != std::string::npos; at = w.text.find(entity, at))
                w.text.replace(at, entity.size(), c);
        words.push_back(std::move(w));
        pos = end + 7;
    }
    return words;
}

// Pairs of words printed over each other (on one page, their boxes crossing by more than a
// hair), as "first | second" texts.
inline std::vector<std::string> overlappingWords(const std::vector<PdfWord>& words)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
            const PdfWord& a = words[i];
            const PdfWord& b = words[j];
            const double dx = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double dy = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            if (a.page == b.page && dx > 0.2 && dy > 0.2)
                out.push_back(a.text + " | " + b.text);
        }
    return out;
}

// Words printed nearer a page's edge than printers print (5 mm), on a page of width x height
// points, as "text (page)" texts.
inline std::vector<std::string> wordsNearTheEdge(const std::vector<PdfWord>& words, double width, double height)
{
    constexpr double kLeast = 5 / 25.4 * 72;
    std::vector<std::string> out;
    for (const PdfWord& w : words)
        if (w.xMin < kLeast || w.yMin < kLeast || w.xMax > width - kLeast || w.yMax > height - kLeast)
            out.push_back(w.text + " (" + std::to_string(w.page) + ")");
    return out;
}

// Pages of a PDF as pdfinfo counts them.
inline int pdfPages(const std::string& pdf)
{
    const std::string command = "pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buf[64] = {0};
    if (!pipe || !fgets(buf, sizeof buf, pipe.get()))
        return 0;
    return std::atoi(buf);
}

}  // namespace printtest
