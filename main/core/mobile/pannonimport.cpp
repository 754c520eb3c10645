#include "main/core/mobile/pannonimport.h"

#include "common/datetime.h"
#include "common/trimtext.h"
#include "main/core/mobile/billfields.h"
#include "main/core/mobile/billlines.h"
#include "platform/fs/fsresult.h"
#include "platform/fs/programtempfolder.h"
#include "platform/fs/regularfile.h"
#include "platform/ini/inifile.h"
#include "platform/text/codepage.h"

#include <algorithm>
#include <cstdio>

namespace klv::mobile {

namespace {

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

// Whether a line before the data lines is a bill item all the same: it carries a charge or its
// date and time read, and it is no line of the header's INI text (a section, an entry, a
// comment), whose values may list codes between commas.
bool isItemOutOfPlace(std::string_view line)
{
    const std::string text = Trim(line);
    if (text.starts_with('[') || text.starts_with(';') || text.find('=') != std::string::npos)
        return false;
    return ParsePannonTime(CommaField(line, pannon::kDate) + CommaField(line, pannon::kTime)) > 0
        || carriesCharge(line, ',', pannon::kNet);
}

// A work file written line by line, created new in the work folder.
class WorkFile {
public:
    explicit WorkFile(const std::string& path)
        : file_(RegularFile::open(path, OpenFor::CreateNew, {.made = MadeFor::Writers}))
    {
        if (!file_.isOpen())
            throw FileError("Az állomány nem hozható létre: " + path + " (" + file_.error() + ")");
    }
    void writeLine(const std::string& line)
    {
        buffer_ += line;
        buffer_ += "\r\n";
        if (buffer_.size() >= 1 << 16)
            flush();
    }
    void close()
    {
        flush();
        if (!file_.close())
            fail();
    }

private:
    void flush()
    {
        if (!file_.write(buffer_))
            fail();
        buffer_.clear();
    }
    [[noreturn]] void fail() { throw FileError("Az állomány nem írható: " + file_.error()); }

    RegularFile file_;
    std::string buffer_;
};

}  // namespace

PannonSplit SplitPannonFile(const std::string& path, const std::string& workFolder)
{
    WorkFile ini(workFolder + kPannonIniFile), data(workFolder + kPannonDataFile);
    BillLineReader reader(path);
    PannonSplit split;
    std::string line;
    while (reader.next(line)) {
        const std::string& raw = reader.rawLine();
        if (!split.headerStart) {
            split.headerStart = raw == "VINI##";
            if (!split.headerStart && isItemOutOfPlace(line))
                split.outOfPlace.push_back({reader.lineNumber(), "tételsor a kódtáblákat nyitó \"VINI##\" sor előtt"});
        } else if (!split.headerEnd) {
            if (raw == "VEND##") {
                split.headerEnd = true;
            } else {
                ini.writeLine(raw);
                if (isItemOutOfPlace(line))
                    split.outOfPlace.push_back(
                        {reader.lineNumber(), "tételsor a kódtáblák között, a \"VEND##\" sor előtt"});
            }
        } else {
            if (split.firstDataLine == 0)
                split.firstDataLine = reader.lineNumber();
            if (reader.lineCut())
                split.cutLines.push_back(reader.lineNumber());
            if (!reader.lineEnded())
                split.unendedLine = reader.lineNumber();
            data.writeLine(raw);
        }
    }
    ini.close();
    data.close();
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

bool PannonCodes::knowsUnit(const std::string& code) const
{
    return std::ranges::any_of(units_, [&](const auto& entry) { return equalsNoCase(entry.first, code); });
}

BillImportResult ImportPannonBill(RightProof<rights::Imp>, const std::string& path, Database& site,
                                  const std::string& sharedFolder, BillImportEvents& events)
{
    events.fileName(fileNameOnly(path));
    BillFiler filer(site, sharedFolder, DuplicateKey::Service, events);
    // The work files lie in a folder of the program's own, never beside the bill: a bill or a
    // person's file of their names must not be overwritten or removed by the import.
    const ProgramTempFolder work;
    const PannonSplit split = SplitPannonFile(path, work.path());
    for (const RefusedLine& refused : split.outOfPlace)
        filer.refuse(refused.line, refused.reason);
    if (!split.headerStart || !split.headerEnd) {
        filer.nothingFiled(split.headerStart
                               ? "A számlában nincs a kódtáblákat záró \"VEND##\" sor, így tételei sem találhatók."
                               : "A számlában nincs a kódtáblákat nyitó \"VINI##\" sor, így tételei sem találhatók.");
        return filer.finish();
    }
    const PannonCodes codes(work.path() + kPannonIniFile);
    BillLineReader reader(work.path() + kPannonDataFile);
    std::string line;
    while (reader.next(line)) {
        const std::string date = CommaField(line, pannon::kDate), clock = CommaField(line, pannon::kTime);
        const double time = ParsePannonTime(date + clock);
        const int lineNumber = split.firstDataLine + reader.lineNumber() - 1;
        if (std::ranges::binary_search(split.cutLines, lineNumber)) {
            filer.refuse(lineNumber, kLongBillLine);
        } else if (!isPannonItemLine(line)) {
            filer.skip();
        } else if (reader.heldNul()) {
            filer.refuse(lineNumber, kNulInBillLine);
        } else if (const std::string fault =
                       itemLineFault(line, ',', pannon::kFields, pannon::kNet, date + " " + clock, time > 0);
                   !fault.empty()) {
            filer.refuse(lineNumber, fault);
        } else if (lineNumber == split.unendedLine && !codes.knowsUnit(CommaField(line, pannon::kUnit))) {
            // The file ends inside the unit, the last field: the quantity would be read in none.
            filer.refuse(lineNumber, kBillCutInLine);
        } else {
            // Every field is there: an item, whether the file ends with a line end or not.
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
