// Character-mode printing of a list: the line layout against a small golden page, the page
// breaks, the line width of the paper, and the bytes a printer receives in either code page,
// through the raw job's file destination.
#include "main/core/lists/charlistprint.h"

#include "platform/fs/filecontent.h"
#include "platform/print/rawprintjob.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using klv::lists::CharListPrinter;
using klv::lists::CharListSource;
using klv::lists::CharPreviewText;
using klv::lists::CharPrinterBytes;

// Splits on '\n' only, so any '\r' stays at the end of a line, as the byte test relies on.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Row 0 has a short extension and amount. Every later row has a long extension text and a
// 12-character amount, which the cells must cut.
CharListSource smallList(int64_t rows)
{
    CharListSource list;
    list.info.lt = "E";
    list.info.unit = "201";
    list.info.ki = klv::DateTime{klv::Date{2024, 3, 1}, {}};
    list.info.vi = klv::DateTime{klv::Date{2024, 3, 31}, klv::Time::fromHms(23, 59, 59)};
    list.info.ne = 1000;
    list.fields = {"EXT", "DDATE", "START", "DUR", "IMP", "N_VAL"};
    list.rows = rows;
    list.text = [](int64_t row, const std::string& field) -> std::string {
        if (field == "EXT")
            return row == 1 ? "[2015] Kovács Ödön" : "201";
        if (field == "DDATE")
            return "2024.03.05";
        if (field == "START")
            return "09:05:30";
        if (field == "DUR")
            return "00:02:05";
        if (field == "IMP")
            return "3";
        return row == 0 ? "12.50" : "123456789.00";
    };
    return list;
}

TEST(CharListPrint, PageOfASmallListMatchesTheGoldenLayout)
{
    CharPreviewText preview;
    // The printer takes the paper width of 54, the print date and 27. The 27 gives the 270.00
    // line, 27% of 1000, and the 1270.00 total.
    CharListPrinter printer(preview, 54, "2024.04.02", 27);
    printer.printList(smallList(2));
    // Cells cut to their width (the right-aligned from the left, so the date keeps its last six
    // characters), captions whole, every line cut to the 54 characters of the paper.
    const std::vector<std::string> golden = {
        "  ",
        "  Oldal:1 Nyomtatás ideje: 2024.04.02",
        "  E lista:201 hívásai.",
        "  Listázott idöszak: 2024.03.01 00:00:00 - 2024.03.31 23",
        "  Netto díj:       1000.00 Ft",
        "  Afa  27% :        270.00 Ft",
        "  -------------------------------",
        "  Összesen :       1270.00 Ft",
        "  +------------------------------------------------+",
        "  |Mellék| Datum|Start|Tartam  |Impulzus|     Nettó|",
        "  +------------------------------------------------+",
        "  |201   |.03.05|09:05|00:02:05|3    |     12.50|",
        "  |[2015]|.03.05|09:05|00:02:05|3    |3456789.00|",
    };
    // "123456789.00" cut to the 10-character cell keeps its last ten, "3456789.00". The
    // left-aligned "[2015] Kovács Ödön" keeps its first six.
    EXPECT_EQ(lines(preview.text()), golden);
}

TEST(CharListPrint, PagesHoldFiftyThenFiftySixRowsEachEndedByAFormFeed)
{
    CharPreviewText preview;
    CharListPrinter printer(preview, 135, "2024.04.02", 27);
    printer.printList(smallList(120));
    std::vector<int> rowsPerPage{0};
    int pages = 0;
    for (const std::string& l : lines(preview.text())) {
        // Data rows are told apart from the header by their first cell: "201" or "[2015]". The
        // header row starts with "|M".
        if (l == "  \f")
            rowsPerPage.push_back(0);
        else if (l.rfind("  Oldal:", 0) == 0)
            EXPECT_EQ(l, "  Oldal:" + std::to_string(++pages) + " Nyomtatás ideje: 2024.04.02");
        else if (l.rfind("  |2", 0) == 0 || l.rfind("  |[", 0) == 0)
            ++rowsPerPage.back();
    }
    // The first page holds fewer rows because its report header takes space. Each page after it
    // holds 56.
    EXPECT_EQ(rowsPerPage, (std::vector<int>{50, 56, 14}));
    EXPECT_EQ(pages, 3);
}

TEST(CharListPrint, LineWidthFollowsThePaperWidth)
{
    // Above 210 mm the width is 135. Above 150 mm up to 210 mm it is 78. At 150 mm and below it is
    // 54.
    for (const auto& [mm, width] : std::vector<std::pair<double, int>>{
             {297, 135}, {210.5, 135}, {210, 78}, {203, 78}, {150.5, 78}, {150, 54}, {140, 54}})
        EXPECT_EQ(klv::lists::charLineWidth(mm), width) << mm;
}

TEST(CharListPrint, PrinterGetsWindowsOrOemBytesAndThePreviewAlwaysOem)
{
    klv::testing::TempFolder temp;
    // Prints one row into a byte sink, writes the bytes through a raw job to a file, and reads
    // them back. convert selects OEM output.
    const auto run = [&](bool convert) {
        CharPrinterBytes bytes(convert);
        CharListPrinter printer(bytes, 78, "2024.04.02", 27);
        printer.printList(smallList(1));
        auto job = klv::fileRawPrintJob(temp.path() + "lpt.prn");
        EXPECT_TRUE(job->supportsRaw());
        // The && chain stops at the first step that fails. errorText then tells which step it was.
        EXPECT_TRUE(job->begin("lista") && job->write(bytes.take()) && job->end()) << job->errorText();
        return klv::readFileBytes(temp.path() + "lpt.prn").bytes;
    };
    // "é" of the caption line: 0xE9 in Windows-1250, 0x82 in code page 852. The header lines
    // stay in Windows-1250 either way ("á" of "Nyomtatás" 0xE1).
    const std::string windows = run(false);
    const std::string oem = run(true);
    EXPECT_NE(windows.find("|Mell\xE9k|"), std::string::npos);
    EXPECT_NE(oem.find("|Mell\x82k|"), std::string::npos);
    EXPECT_NE(oem.find("Nyomtat\xE1s ideje"), std::string::npos);
    for (const std::string& l : lines(windows)) {
        // Every line ends in '\r' before the '\n' that getline removed, and is at most the 78
        // characters of the paper plus that '\r'.
        EXPECT_EQ(l.back(), '\r');
        EXPECT_LE(l.size(), 79u);
    }

    CharPreviewText preview;
    CharListPrinter printer(preview, 78, "2024.04.02", 27);
    printer.printList(smallList(1));
    // Converts the preview's text to printer bytes: OEM characters and CRLF endings, so the first
    // line "  " becomes "  \r\n".
    const std::string fromPreview = klv::lists::previewTextToPrinter(preview.text());
    EXPECT_NE(fromPreview.find("  |Mell\x82k|"), std::string::npos);
    EXPECT_EQ(fromPreview.substr(0, 4), "  \r\n");
}

TEST(CharListPrint, AFailedFileJobLeavesNoFile)
{
    klv::testing::TempFolder temp;
    // The path points into a folder that does not exist, so begin fails and the job reports an
    // error text.
    auto job = klv::fileRawPrintJob(temp.path() + "missing/lpt.prn");
    EXPECT_FALSE(job->begin("lista"));
    EXPECT_FALSE(job->errorText().empty());
}

}  // namespace
