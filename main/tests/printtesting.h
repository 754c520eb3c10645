// Printing in the window tests: the print dialog answered with a PDF file, and the text of that
// file as an independent reader (pdftotext of poppler) finds it.
#pragma once

#include "main/ui/tables/tabletransfer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cstdio>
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

// The lines of a PDF's text, laid out as printed.
inline std::vector<std::string> pdfLines(const std::string& pdf)
{
    const std::string command = "pdftotext -layout -enc UTF-8 '" + pdf + "' - 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buf[4096];
    while (pipe && fgets(buf, sizeof buf, pipe.get()))
        text += buf;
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
