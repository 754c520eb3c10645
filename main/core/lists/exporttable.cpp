#include "main/core/lists/exporttable.h"

#include "common/displaytext.h"
#include "common/utf8text.h"
#include "export/klvexport.h"
#include "main/core/lists/listcolumns.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"
#include "platform/store/statement.h"
#include "platform/text/ascii.h"
#include "platform/words/wordtable.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <variant>

namespace klv::lists {

namespace {

// Text sizes of the list record's text fields.
const std::map<std::string, int>& textSizes()
{
    static const std::map<std::string, int> sizes = {
        {"EXT", 12},  {"CALLED", 16},  {"CO", 12},      {"TRF", 12}, {"PIN", 12}, {"ACC", 12},
        {"AREA", 16}, {"OFFICIAL", 1}, {"EXTCLASS", 6}, {"OUT", 1},  {"NOD", 2},  {"DK", 4},
    };
    return sizes;
}

// A stored number, or nullopt for an empty field or a text that is no number.
std::optional<double> asNumber(const Value& v)
{
    const auto& s = v.storage();
    if (const auto* i = std::get_if<int64_t>(&s))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&s))
        return *d;
    if (const auto* t = std::get_if<std::string>(&s)) {
        char* end = nullptr;
        const double d = std::strtod(t->c_str(), &end);
        if (end != t->c_str() && *end == '\0')
            return d;
    }
    return std::nullopt;
}

std::string columnName(const std::string& field, bool info) { return info && field == "AREA" ? "HIVOTT" : field; }

}  // namespace

const std::vector<ExportFilter>& exportFilters()
{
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
    return rows > kExcelRowLimit && (filterIndex == 1 || filterIndex == 3 || filterIndex == 5);
}

std::vector<std::string> exportColumnDefinitions(const std::vector<std::string>& fields, bool info)
{
    std::vector<std::string> defs;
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
    return cutUtf8Bytes(header, 255);
}

double writeExportTable(Database& site, const ExportRows& rows)
{
    site.dropTable(kExportTable);
    const std::vector<std::string> defs = exportColumnDefinitions(rows.fields, rows.info);
    std::string create = "CREATE TABLE " + quoteIdent(kExportTable) + " (";
    std::string names;
    std::string params;
    for (size_t i = 0; i < defs.size(); ++i) {
        create += (i ? ", " : "") + defs[i];
        names += (i ? ", " : "") + columnName(rows.fields[i], rows.info);
        params += std::string(i ? ", " : "") + ":" + rows.fields[i];
    }
    site.exec(create + ")");

    Transaction tx(site);
    Statement insert =
        site.prepare("INSERT INTO " + quoteIdent(kExportTable) + " (" + names + ") VALUES (" + params + ")");
    double net = 0;
    for (int64_t r = 0; r < rows.count; ++r) {
        const auto start = asNumber(rows.value(r, "START"));
        const auto price = asNumber(rows.value(r, "N_VAL"));
        if (start.value_or(0) > kGrandTotalStart && price)
            net += *price;
        for (const std::string& f : rows.fields) {
            Value v;
            if ((rows.info && f == "AREA") || (rows.pinMask && f == "PIN"))
                v = rows.text(r, f);
            else
                v = rows.value(r, f);
            if (f != "DDATE" && !textSizes().count(f) && !v.isNull()) {
                const auto number = asNumber(v);
                v = number ? Value(*number) : Value();
            }
            insert.bind(":" + f, v);
        }
        insert.run();
    }
    tx.commit();
    return net;
}

bool callExportEntry(const PluginLibrary& library, const ExportCall& call)
{
    if (call.filterIndex < 1 || call.filterIndex > static_cast<int>(exportFilters().size()))
        return false;
    const ExportFilter& filter = exportFilters()[static_cast<size_t>(call.filterIndex - 1)];
    const std::string words = exportWordLines(call.language);
    const std::string dir = call.siteFolder;
    const std::string& file = call.fileName;
    if (filter.takesHeader) {
        auto entry = library.symbol<TExportWithHeaderProc>(filter.entry);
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
