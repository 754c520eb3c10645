// The entries of libklvexport.so: the desktop program's call turned into an export request.

#include "export/klvexport.h"

#include "common/textlines.h"
#include "common/utf8text.h"
#include "export/core/listexport.h"
#include "platform/notify/notifier.h"

#include <exception>

namespace {

using namespace klv::exporter;

// A null pointer from the caller reads as empty text.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The header's old limit: 255 bytes.
std::string shortString(const char* s) { return klv::cutUtf8Bytes(text(s), 255); }

// "key=text" lines; the texts hold the caller's active language, so they stand in every column.
klv::WordTable wordsOf(const char* lines)
{
    klv::WordTable words;
    for (const std::string& line : klv::splitTextLines(text(lines)))
        if (const size_t eq = line.find('='); eq != std::string::npos && eq > 0) {
            const std::string value = line.substr(eq + 1);
            words.add({line.substr(0, eq), value, value, value});
        }
    return words;
}

// Every failure becomes a message, so no exception crosses the C entry points.
void run(void (*writer)(const ExportRequest&), const char* words, const char* dir, const char* table,
         const char* fileName, const char* header, double netTotal, int32_t vatPercent, bool pinNames, bool extNames,
         bool pinCodes) noexcept
{
    try {
        // A missing folder, table or file name is reported before anything is opened.
        if (text(dir).empty() || text(table).empty() || text(fileName).empty()) {
            klv::showError("The export needs a folder, a table and a file name.");
            return;
        }
        // r.words points at this local table, so the request is used only within this call.
        const klv::WordTable wordTable = wordsOf(words);
        ExportRequest r;
        r.words = &wordTable;
        // Every language column holds the same text, so language 0 finds the same word as any
        // other.
        r.language = 0;
        r.folder = text(dir);
        r.table = text(table);
        r.target = text(fileName);
        r.header = shortString(header);
        r.netTotal = netTotal;
        r.vatPercent = vatPercent;
        r.pinNames = pinNames;
        r.extNames = extNames;
        // Setting desktop turns on the totals lines, and pinCodes travels inside it.
        r.desktop = DesktopCall{pinCodes};
        // For the workbook, the writer is the variant that shows its own errors; the other
        // writers' errors reach the handlers below.
        writer(r);
    } catch (const std::exception& e) {
        klv::showError(e.what());
    } catch (...) {
        klv::showError("The export failed.");
    }
}

}  // namespace

extern "C" {

// The workbook and CSV entries take no header, so nullptr gives an empty one.
void ExportXLS(const char* Words, const char* Dir, const char* Table, const char* FileName, double NetTotal,
               int32_t VatPercent, bool PinNames, bool ExtNames, bool PinCodes)
{
    run(klv::exporter::ExportXLS, Words, Dir, Table, FileName, nullptr, NetTotal, VatPercent, PinNames, ExtNames,
        PinCodes);
}

void ExportCSV(const char* Words, const char* Dir, const char* Table, const char* FileName, double NetTotal,
               int32_t VatPercent, bool PinNames, bool ExtNames, bool PinCodes)
{
    run(klv::exporter::ExportCSV, Words, Dir, Table, FileName, nullptr, NetTotal, VatPercent, PinNames, ExtNames,
        PinCodes);
}

// The text, HTML and XML entries pass the caller's header, cut to 255 bytes.
void ExportTXT(const char* Words, const char* Dir, const char* Table, const char* FileName, const char* Header,
               double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames, bool PinCodes)
{
    run(klv::exporter::ExportTXT, Words, Dir, Table, FileName, Header, NetTotal, VatPercent, PinNames, ExtNames,
        PinCodes);
}

void ExportHTM(const char* Words, const char* Dir, const char* Table, const char* FileName, const char* Header,
               double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames, bool PinCodes)
{
    run(klv::exporter::ExportHTM, Words, Dir, Table, FileName, Header, NetTotal, VatPercent, PinNames, ExtNames,
        PinCodes);
}

void ExportXML(const char* Words, const char* Dir, const char* Table, const char* FileName, const char* Header,
               double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames, bool PinCodes)
{
    run(klv::exporter::ExportXML, Words, Dir, Table, FileName, Header, NetTotal, VatPercent, PinNames, ExtNames,
        PinCodes);
}

}  // extern "C"
