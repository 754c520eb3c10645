#include "main/core/mobile/pannonimport.h"

#include "common/datetime.h"
#include "common/trimtext.h"
#include "main/core/mobile/billfields.h"
#include "main/core/mobile/billlines.h"
#include "platform/fs/fsresult.h"
#include "platform/ini/inifile.h"
#include "platform/text/codepage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace klv::mobile {

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
        const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// The name of the first entry whose value holds the code; the code itself when none does.
std::string nameByValue(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& code)
{
    if (code.empty())
        return code;
    for (const auto& [name, value] : entries)
        if (value.find(code) != std::string::npos)
            return name;
    return code;
}

// The value of the entry named by the code; the code itself when there is none or it is empty.
std::string valueByName(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& code)
{
    for (const auto& [name, value] : entries)
        if (equalsNoCase(name, code))
            return value.empty() ? code : value;
    return code;
}

// "yyyy.mm.dd", the date label of the import window.
std::string dateText(double day)
{
    if (day <= 0)
        return {};
    const Date d = DateTime::fromDayNumber(day).date;
    char text[16];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", d.year, d.month, d.day);
    return text;
}

void writeLine(std::ofstream& out, const std::string& line, const std::string& path)
{
    out << line << "\r\n";
    if (!out)
        throw FileError("Az állomány nem írható: " + path);
}

// Removes the work files when the import ends, however it ends.
struct WorkFiles {
    std::string ini, data;
    ~WorkFiles()
    {
        std::error_code ec;
        std::filesystem::remove(ini, ec);
        std::filesystem::remove(data, ec);
    }
};

}  // namespace

PannonSplit SplitPannonFile(const std::string& path)
{
    const std::string folder = folderOf(path);
    const std::string iniPath = folder + kPannonIniFile, dataPath = folder + kPannonDataFile;
    std::ofstream ini(iniPath, std::ios::binary | std::ios::trunc);
    if (!ini)
        throw FileError("Az állomány nem hozható létre: " + iniPath);
    std::ofstream data(dataPath, std::ios::binary | std::ios::trunc);
    if (!data)
        throw FileError("Az állomány nem hozható létre: " + dataPath);
    BillLineReader reader(path);
    PannonSplit split;
    std::string line;
    while (reader.next(line)) {
        const std::string& raw = reader.rawLine();
        if (!split.headerStart) {
            split.headerStart = raw == "VINI##";
        } else if (!split.headerEnd) {
            if (raw == "VEND##")
                split.headerEnd = true;
            else
                writeLine(ini, raw, iniPath);
        } else {
            if (split.firstDataLine == 0)
                split.firstDataLine = reader.lineNumber();
            if (reader.lineCut())
                split.cutLines.push_back(reader.lineNumber());
            writeLine(data, raw, dataPath);
        }
    }
    ini.close();
    data.close();
    if (!ini || !data)
        throw FileError("Az állomány nem írható: " + folder);
    return split;
}

bool isPannonItemLine(std::string_view line)
{
    if (line.find_first_not_of(" ,") == std::string_view::npos)
        return false;
    return Trim(CommaField(line, 0)) != "VEGE";
}

PannonCodes::PannonCodes(const std::string& iniPath)
{
    IniFile ini(iniPath);
    auto section = [&](const char* name) {
        Entries entries;
        for (auto& [key, value] : ini.readSectionValues(name))
            entries.emplace_back(toUtf8Text(key), toUtf8Text(value));
        return entries;
    };
    products_ = section("PRODUCTS");
    countries_ = section("COUNTRYS");
    periods_ = section("PERIOD");
    units_ = section("UOM");
    // Period names are written with "_" for their spaces and without apostrophes in the items.
    for (auto& entry : periods_) {
        std::string normal;
        for (char c : entry.first)
            if (c == ' ')
                normal.push_back('_');
            else if (c != '\'')
                normal.push_back(c);
        entry.first = normal;
    }
}

std::string PannonCodes::PannonProductName(const std::string& code) const { return nameByValue(products_, Trim(code)); }

std::string PannonCodes::PannonCountryName(const std::string& code) const { return nameByValue(countries_, code); }

std::string PannonCodes::PannonPeriodName(const std::string& code) const { return valueByName(periods_, code); }

std::string PannonCodes::PannonUnitName(const std::string& code) const { return valueByName(units_, code); }

BillImportResult ImportPannonBill(RightProof<rights::Imp>, const std::string& path, Database& site,
                                  const std::string& sharedFolder, BillImportEvents& events)
{
    events.fileName(fileNameOnly(path));
    BillFiler filer(site, sharedFolder, DuplicateKey::Service, events);
    const std::string folder = folderOf(path);
    WorkFiles work{folder + kPannonIniFile, folder + kPannonDataFile};
    const PannonSplit split = SplitPannonFile(path);
    if (!split.headerStart || !split.headerEnd) {
        filer.nothingFiled(split.headerStart
                               ? "A számlában nincs a kódtáblákat záró \"VEND##\" sor, így tételei sem találhatók."
                               : "A számlában nincs a kódtáblákat nyitó \"VINI##\" sor, így tételei sem találhatók.");
        return filer.finish();
    }
    const PannonCodes codes(work.ini);
    BillLineReader reader(work.data);
    std::string line;
    while (reader.next(line)) {
        const std::string date = CommaField(line, pannon::kDate), clock = CommaField(line, pannon::kTime);
        const double time = ParsePannonTime(date + clock);
        const int lineNumber = split.firstDataLine + reader.lineNumber() - 1;
        if (std::ranges::binary_search(split.cutLines, lineNumber)) {
            filer.refuse(lineNumber, kLongBillLine);
        } else if (!isPannonItemLine(line)) {
            filer.skip();
        } else if (const std::string fault =
                       itemLineFault(line, ',', pannon::kFields, pannon::kNet, date + " " + clock, time > 0);
                   !fault.empty()) {
            filer.refuse(lineNumber, fault);
        } else {
            MobileBillRow row;
            row.ESZKOZ = CommaField(line, pannon::kDevice);
            row.IDOPONT = time;
            row.SZOLGALTAT = codes.PannonProductName(CommaField(line, pannon::kProduct));
            row.M_EGYS = codes.PannonUnitName(CommaField(line, pannon::kUnit));
            row.SZ_EGYS = CommaField(line, pannon::kQuantity);
            if (row.M_EGYS == "mp") {
                row.SZ_EGYS = SecondsToMinSec(row.SZ_EGYS);
                row.M_EGYS = "p:mp";
            }
            row.HIVOTT_SZ = CommaField(line, pannon::kCalled);
            row.ORSZAG = codes.PannonCountryName(CommaField(line, pannon::kCountry));
            row.IDOSZAK = codes.PannonPeriodName(CommaField(line, pannon::kPeriod));
            row.NETTO_DIJ = *billAmount(CommaField(line, pannon::kNet));
            filer.file(std::move(row), lineNumber);
        }
        if (!filer.afterLine(dateText(time), reader.percent()))
            break;
    }
    return filer.finish();
}

}  // namespace klv::mobile
