/*
 * Prepares a list's export: rebuilds the site's export table from the rows in view, sums their net
 * value, and calls the chosen export entry of a plugin library with the word lines, the table's
 * name and the totals. Filters are chosen by a 1-based index into exportFilters. callExportEntry
 * passes the entry the name of the table that writeExportTable fills, so the table is written
 * first.
 */
#include "main/core/lists/exporttable.h"

#include "common/displaytext.h"
#include "common/utf8text.h"
#include "export/klvexport.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/rowidarray.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"
#include "platform/store/statement.h"
#include "platform/text/ascii.h"
#include "platform/words/wordtable.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

namespace klv::lists {

namespace {

// Text sizes of the list record's text fields.
const std::map<std::string, int>& textSizes()
{
    // The list fields stored as text, with their CHAR widths; a field listed here is also copied
    // as it is rather than read as a number.
    static const std::map<std::string, int> sizes = {
        {"EXT", 12},  {"CALLED", 16},  {"CO", 12},      {"TRF", 12}, {"PIN", 12}, {"ACC", 12},
        {"AREA", 16}, {"OFFICIAL", 1}, {"EXTCLASS", 6}, {"OUT", 1},  {"NOD", 2},  {"DK", 4},
    };
    return sizes;
}

// For a list with info set, AREA is exported under the column name HIVOTT, in the table and in the
// update of shown texts alike.
std::string columnName(const std::string& field, bool info) { return info && field == "AREA" ? "HIVOTT" : field; }

}  // namespace

const std::vector<ExportFilter>& exportFilters()
{
    // The order fixes each filter's 1-based index; takesHeader picks the entry's signature with a
    // header argument.
    static const std::vector<ExportFilter> filters = {
        {{"Excel munkalap (xls)", "Excel worksheet (*.xls)"}, "*.xls", "ExportXLS", false},
        {{"Tagolt szöveg (csv)", "Separated text (*.csv)"}, "*.csv", "ExportCSV", false},
        {{"Formázott szöveg (txt)", "Formatted text (txt)"}, "*.txt", "ExportTXT", true},
        {{"Hipertext (htm,html)", "Hypertext (htm,html)"}, "*.html *.htm", "ExportHTM", true},
        {{"Microsoft Excel 2002 XML", "Microsoft Excel 2002 XML"}, "*.xml", "ExportXML", true},
    };
    return filters;
}

bool exportAsksOverRowLimit(int filterIndex, int64_t rows)
{
    // Indexes 1, 3 and 5 (xls, txt, xml) above kExcelRowLimit rows make the caller ask first.
    return rows > kExcelRowLimit && (filterIndex == 1 || filterIndex == 3 || filterIndex == 5);
}

std::vector<std::string> exportColumnDefinitions(const std::vector<std::string>& fields, bool info)
{
    std::vector<std::string> defs;
    // One definition per field in order, so defs[i] matches fields[i]: AREA of an info list gives
    // "HIVOTT CHAR(50)", EXT "EXT CHAR(12)", DUR "DUR NUMERIC(20,4)".
    for (const std::string& f : fields) {
        if (info && f == "AREA")
            defs.push_back("HIVOTT CHAR(50)");
        else if (const auto size = textSizes().find(f); size != textSizes().end())
            defs.push_back(f + " CHAR(" + std::to_string(size->second) + ")");
        else if (f == "DDATE")
            defs.push_back(f + " DATE");
        else
            defs.push_back(f + " NUMERIC(20,4)");
    }
    return defs;
}

const WordTable& exportWords()
{
    static const WordTable table{
        {"@cEXT", "Mellék", "Extension", ""},
        {"@cDDATE", "Dátum", "Date", ""},
        {"@cSTART", "Start", "Time", ""},
        {"@cDUR", "Tartam", "Duration", ""},
        {"@cCALLED", "Hívott szám", "Call number", ""},
        {"@cCO", "Fövonal", "CO line", ""},
        {"@cIMP", "Impulzus", "Pulses", ""},
        {"@cTRF", "Átadás", "Transfer", ""},
        {"@cPIN", "Pinkód", "PIN", ""},
        {"@cACC", "Témakód", "Account", ""},
        {"@cAREA", "Hívott körzet", "Area", ""},
        {"@cHIVOTT", "Hívott körzet", "Area", ""},
        {"@cOFFICIAL", "H/M", "O/P", ""},
        {"@cN_VAL", "Érték", "Price", ""},
        {"@cEXTCLASS", "Csoport", "Department", ""},
        {"@cOUT", "Irány", "Direction", ""},
        {"@cNOD", "Nod", "Nod", ""},
        {"@cDK", "Díj Kód", "Price table", ""},
        {"@cOO", "OO", "OO", ""},
        {"@cHiv", "Hivatalos", "Official", ""},
        {"@cMag", "Magán", "Private", ""},
        {"@cIsm", "Ismeretlen", "Unknown", ""},
        {"@cNumOfCalls", "Hívások száma: ", "Number of calls: ", ""},
        {"@cSumOfAll", "Nettó: ", "Total:", ""},
        {"@cVAT", "Áfa:", "VAT:", ""},
        {"@cBrutto", "Bruttó: ", "Total (+VAT): ", ""},
        {"@cXLSSave", "Mentés...", "Saving...", ""},
        {"@cDetRepOf", "Részletezett egység: ", "Detailed report of: ", ""},
        {"@cPeriod", "Időszak: ", "Period: ", ""},
        {"@cDateOfRep", "Listázás ideje: ", "Date of report: ", ""},
        {"@cSaveTitl", "Exportálás", "Export", ""},
        {"@cXLSCaption", "Figyelem !", "Warning !", ""},
        {"@cXLSWarning", "Rekordok száma több mint amennyi egy Excel táblában elfér !\nMégis kéri?",
         "Number of records are more than Excel can handle!\nProceed anyway?", ""},
    };
    return table;
}

std::string exportWordLines(int language)
{
    // The texts handed to the library, each as a "key=text" line in the given language; the viewer
    // header's keys are not among them.
    static const char* const keys[] = {
        "@cEXT", "@cDDATE", "@cSTART",  "@cDUR",      "@cCALLED",     "@cCO",       "@cIMP", "@cTRF",    "@cPIN",
        "@cACC", "@cAREA",  "@cHIVOTT", "@cOFFICIAL", "@cN_VAL",      "@cEXTCLASS", "@cOUT", "@cNOD",    "@cDK",
        "@cOO",  "@cHiv",   "@cMag",    "@cIsm",      "@cNumOfCalls", "@cSumOfAll", "@cVAT", "@cBrutto", "@cXLSSave"};
    std::string lines;
    for (const char* key : keys)
        lines += std::string(key) + "=" + exportWords().text(key, language) + "\n";
    return lines;
}

std::string viewerExportHeader(const ListInfo& info, const DateTime& now, int language)
{
    const WordTable& w = exportWords();
    const std::string header = w.text("@cDetRepOf", language) + info.unit + "\r\n" + w.text("@cPeriod", language)
        + DateTimeToStr(info.ki) + " -- " + DateTimeToStr(info.vi) + "\r\n" + w.text("@cDateOfRep", language)
        + DateTimeToStr(now) + "\r\n";
    // Cut to at most 255 bytes.
    return cutUtf8Bytes(header, 255);
}

double writeExportTable(Database& site, ListRows& list, const ExportRows& rows)
{
    const auto shownText = [&rows](const std::string& f) {
        // AREA of an info list and PIN under pinMask take the text the viewer shows, not the
        // stored value.
        return (rows.info && f == "AREA") || (rows.pinMask && f == "PIN");
    };
    // The list's own store, attached when it is not the site's (a saved list, a list of another
    // folder).
    namespace fs = std::filesystem;
    std::error_code ec;
    // An error from equivalent leaves sameStore false, so the list's store is attached.
    const bool sameStore = fs::equivalent(fs::path(site.file()), fs::path(list.db().file()), ec);
    std::optional<AttachedFolder> attached;
    if (!sameStore)
        attached.emplace(site, list.db().file(), "explist", AttachedFolder::Kind::StoreFile);
    const std::string source = attached ? attached->table(list.table()) : quoteIdent(list.table());

    // Dropped and created anew each time, so its columns follow the current fields.
    site.dropTable(kExportTable);
    const std::vector<std::string> defs = exportColumnDefinitions(rows.fields, rows.info);
    std::string create = "CREATE TABLE " + quoteIdent(kExportTable) + " (";
    std::string names;
    std::string values;
    for (size_t i = 0; i < defs.size(); ++i) {
        const std::string& f = rows.fields[i];
        const std::string column = "l." + quoteIdent(f);
        create += (i ? ", " : "") + defs[i];
        names += (i ? ", " : "") + columnName(f, rows.info);
        values += i ? ", " : "";
        if (shownText(f))
            values += "NULL";  // filled below from the shown text
        else if (f == "DDATE" || textSizes().count(f))
            values += column;
        else  // a number, or nothing for a text that is none
            values += "CASE typeof(" + column + ") WHEN 'integer' THEN " + column + " WHEN 'real' THEN " + column
                + " WHEN 'text' THEN CASE WHEN " + column + " GLOB '*[0-9]*' AND NOT " + column
                + " GLOB '*[^0-9.eE+ -]*' THEN CAST(" + column + " AS REAL) END END";
    }
    site.exec(create + ")");

    // The rows in view in their order: their row ids, handed over as one text.
    const std::string rowsInView = " FROM json_each(:ids) AS j JOIN " + source + " AS l ON l.rowid = j.value";
    const std::string ids = rowIdArray(list.rowIds());
    Transaction tx(site);
    // Each row's place in view is its row id, which the library reads the table by: no sorting.
    site.execute("INSERT INTO " + quoteIdent(kExportTable) + " (rowid, " + names + ") SELECT j.key + 1, " + values
                     + rowsInView,
                 {{"ids", ids}});
    std::vector<std::string> shown;
    for (const std::string& f : rows.fields)
        if (shownText(f))
            shown.push_back(f);
    if (!shown.empty()) {
        std::string set;
        for (const std::string& f : shown)
            set += (set.empty() ? "" : ", ") + columnName(f, rows.info) + " = :" + f;
        Statement update = site.prepare("UPDATE " + quoteIdent(kExportTable) + " SET " + set + " WHERE rowid = :r");
        // Row r of the view is row id r + 1 of the export table.
        for (int64_t r = 0; r < list.count(); ++r) {
            for (const std::string& f : shown)
                update.bind(":" + f, rows.text(r, f));
            update.bind(":r", r + 1);
            update.run();
        }
    }
    // Only rows whose START, NULL taken as 0, is above kGrandTotalStart and whose N_VAL is stored
    // as a number are summed; TOTAL gives 0.0 when none are.
    Statement net = site.prepare("SELECT TOTAL(CASE WHEN COALESCE(l.START, 0) > " + std::to_string(kGrandTotalStart)
                                 + " AND typeof(l.N_VAL) IN ('integer', 'real') THEN l.N_VAL END)" + rowsInView);
    net.bind("ids", ids);
    const double total = net.next() ? net.field(0).real() : 0;
    // The reading statement ends before the commit, so the transaction closes with none of its
    // statements open.
    net = Statement();
    tx.commit();
    return total;
}

bool callExportEntry(const PluginLibrary& library, const ExportCall& call)
{
    // An index outside 1 to the filter count returns false without looking up any entry.
    if (call.filterIndex < 1 || call.filterIndex > static_cast<int>(exportFilters().size()))
        return false;
    const ExportFilter& filter = exportFilters()[static_cast<size_t>(call.filterIndex - 1)];
    const std::string words = exportWordLines(call.language);
    const std::string dir = call.siteFolder;
    const std::string& file = call.fileName;
    if (filter.takesHeader) {
        auto entry = library.symbol<TExportWithHeaderProc>(filter.entry);
        // A missing entry returns false; true means only that the entry was called.
        if (!entry)
            return false;
        entry(words.c_str(), dir.c_str(), kExportTable, file.c_str(), call.header.c_str(), call.netTotal,
              call.vatPercent, call.pinNames, call.extNames, call.pinCodes);
    } else {
        auto entry = library.symbol<TExportNoHeaderProc>(filter.entry);
        if (!entry)
            return false;
        entry(words.c_str(), dir.c_str(), kExportTable, file.c_str(), call.netTotal, call.vatPercent, call.pinNames,
              call.extNames, call.pinCodes);
    }
    return true;
}

}  // namespace klv::lists
