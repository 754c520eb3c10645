/*
 * Shares the filing steps of both bill imports. A BillFiler is built for one import and takes each
 * item through file(), refuse() or skip(), then afterLine() after every line, and finish() at the
 * end. Items go into batched transactions, and a duplicate check that costs a lookup is reached
 * only when the item is not later than what is known to be filed. The destructor reports the
 * result to the events in every case. Free functions check an item line's fields and charge before
 * filing, and build the closing report.
 */
#include "main/core/mobile/billimport.h"

#include "common/utf8text.h"
#include "main/core/mobile/billfields.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace klv::mobile {

namespace {

struct ItemText {
    const char* field;
    std::string MobileBillRow::*member;
    const char* label;  // as the bill's reader calls it
};

// The order of this table is the order of textWidths_, which the constructor fills and fitTexts
// indexes by the same position.
constexpr ItemText kTexts[] = {
    {"HIVASTIPUS", &MobileBillRow::HIVASTIPUS, "hívástípus"},
    {"SZ_EGYS", &MobileBillRow::SZ_EGYS, "mennyiség"},
    {"M_EGYS", &MobileBillRow::M_EGYS, "egység"},
    {"HIVOTT_SZ", &MobileBillRow::HIVOTT_SZ, "hívott szám"},
    {"ORSZAG", &MobileBillRow::ORSZAG, "ország"},
    {"HALOZAT", &MobileBillRow::HALOZAT, "hálózat"},
    {"IRANY", &MobileBillRow::IRANY, "irány"},
    {"DIJOV", &MobileBillRow::DIJOV, "díjöv"},
    {"IDOSZAK", &MobileBillRow::IDOSZAK, "időszak"},
    {"SZOLGALTAT", &MobileBillRow::SZOLGALTAT, "szolgáltatás"},
};

// A field that is not in the table is named by its column name.
std::string labelOf(const std::string& field)
{
    for (const ItemText& t : kTexts)
        if (field == t.field)
            return t.label;
    return field;
}

}  // namespace

BillFiler::BillFiler(Database& site, const std::string& sharedFolder, DuplicateKey key, BillImportEvents& events)
    : table_(site), directory_(sharedFolder), key_(key), events_(events), site_(site)
{
    // The last row is taken before anything is filed, so latestFiledBefore reads only the rows
    // that were there before this import.
    filedBefore_ = table_.lastRow();
    // The columns' widths, read once: each reading asks the store for its layout.
    deviceWidth_ = table_.width("ESZKOZ");
    for (const ItemText& t : kTexts)
        textWidths_.push_back(table_.width(t.field));
}

BillFiler::~BillFiler()
{
    // Without an exception in flight, the open batch is committed, as in finish(). Either way the
    // events learn the result.
    if (std::uncaught_exceptions() == 0) {
        commitBatch();
    } else if (batch_) {
        // The open batch is rolled back with the error that ends the import: its items were not filed.
        result_.inserted -= batchItems_;
        batch_.reset();
    }
    events_.ended(result_);
}

namespace {

// Items filed in one transaction.
constexpr int kBatchItems = 500;

}  // namespace

void BillFiler::beginBatch()
{
    // Opening is idempotent: an open batch is kept, so file() may call this for every item.
    if (!batch_) {
        batch_.emplace(site_);
        batchItems_ = 0;
    }
}

void BillFiler::commitBatch()
{
    if (batch_) {
        batch_->commit();
        batch_.reset();
        batchItems_ = 0;
    }
}

double BillFiler::latestFiledBefore()
{
    // The whole-table reading runs at most once per import and is cached.
    if (!latest_)
        latest_ = table_.latestTimeUpTo(filedBefore_);
    return *latest_;
}

double& BillFiler::deviceLatest(const std::string& device)
{
    // Trailing blanks are cut, so devices that differ only in them share one entry.
    const std::string stored = device.substr(0, device.find_last_not_of(' ') + 1);
    auto it = deviceLatest_.find(stored);
    if (it == deviceLatest_.end())
        it = deviceLatest_.emplace(stored, table_.latestTimeOf(stored)).first;
    return it->second;
}

void BillFiler::refuse(int line, std::string reason) { result_.refused.push_back({line, std::move(reason)}); }

void BillFiler::fitTexts(MobileBillRow& row, int line)
{
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        std::string& text = row.*kTexts[i].member;
        const int width = textWidths_[i];
        // A width of 0 or less leaves the text as it is.
        if (width > 0 && longerThan(text, static_cast<size_t>(width))) {
            text = cutWithMark(text, static_cast<size_t>(width));
            result_.cut.push_back({line, kTexts[i].field, width});
        }
    }
}

void BillFiler::file(MobileBillRow row, int line)
{
    const int deviceWidth = deviceWidth_;
    if (row.ESZKOZ.find_first_not_of(' ') == std::string::npos) {
        refuse(line, "nincs eszközszám");
        return;
    }
    if (deviceWidth > 0 && longerThan(row.ESZKOZ, static_cast<size_t>(deviceWidth))) {
        refuse(line, "az eszközszám hosszabb " + std::to_string(deviceWidth) + " karakternél: " + row.ESZKOZ);
        return;
    }
    // The type of the whole number, before the number is fitted to its column.
    const std::string called = row.HIVOTT_SZ;
    fitTexts(row, line);
    beginBatch();
    // Registration happens when the device changes, so a bill grouped by device registers each
    // device once.
    if (firstItem_ || row.ESZKOZ != previousDevice_) {
        firstItem_ = false;
        previousDevice_ = row.ESZKOZ;
        table_.registerDevice(row.ESZKOZ);
    }
    // Items later than every item filed before this import are new; the others are compared with
    // the table as it stands, items of this run included. An item later than every item of its
    // device, by more than the comparison's margin, has nothing to be compared with, which spares
    // both readings of the table.
    double& latestOfDevice = deviceLatest(row.ESZKOZ);
    // The two comparisons run first, and the table lookup runs only when both fail.
    const bool isNew = row.IDOPONT > latestOfDevice + kSameMoment || row.IDOPONT > latestFiledBefore()
        || !table_.MobileCallExists(row, key_);
    if (!isNew) {
        ++consecutiveDuplicates_;
        ++result_.duplicates;
        return;
    }
    consecutiveDuplicates_ = 0;
    // The uncut number saved above is classified, since the column may have cut it.
    row.HIVOTT_TIP = directory_.ClassifyCalledNumber(called);
    table_.insert(row);
    // Raising the device's latest moment lets a later item of the same device skip the lookup.
    latestOfDevice = std::max(latestOfDevice, row.IDOPONT);
    ++result_.inserted;
    // The 500th item of a batch commits it, and the next item opens a new one.
    if (++batchItems_ >= kBatchItems)
        commitBatch();
}

bool BillFiler::afterLine(const std::string& dateText, int percent)
{
    events_.progress(percent);
    events_.lineRead(previousDevice_, dateText);
    if (events_.stopRequested())
        result_.stopped = true;
    // The test is for equality, so the question comes once per run of duplicates: the 101st
    // duplicate does not ask again, and only a newly filed item resets the count.
    if (!result_.stopped && consecutiveDuplicates_ == kDuplicateWarning) {
        // Nothing is held while the user thinks it over.
        commitBatch();
        if (events_.stopAfterDuplicates())
            result_.stopped = true;
    }
    return !result_.stopped;
}

const char* const kLongBillLine = "a sor hosszabb 65536 bájtnál";
const char* const kBillCutInLine = "a fájl a sor közepén ér véget (nincs sorvége), a tétel csonka lehet";
const char* const kNulInBillLine = "NUL bájt a sorban";

const BillImportResult& BillFiler::finish()
{
    commitBatch();
    const bool noItemLine = result_.inserted == 0 && result_.duplicates == 0 && result_.refused.empty();
    // Skipped lines do not count as item lines. A reason already given through nothingFiled() is
    // kept.
    if (noItemLine && !result_.stopped && result_.nothingFiled.empty())
        result_.nothingFiled = "A számlában nincs tételsor.";
    return result_;
}

std::string itemLineFault(std::string_view line, char separator, int formatFields, int netField,
                          std::string_view dateText, bool dateReads)
{
    // The field count is checked first, since a shifted line would make later fields wrong: with
    // 10 format fields, a line of 8 gives "hiányos sor: 8 mező a 10 helyett".
    if (const int fields = fieldCount(line, separator); fields < formatFields)
        return "hiányos sor: " + std::to_string(fields) + " mező a " + std::to_string(formatFields) + " helyett";
    // Counting filled fields lets a line end in extra empty separators.
    if (const int filled = filledFieldCount(line, separator); filled > formatFields)
        return "több mező (" + std::to_string(filled) + "), mint a számla formátumában (" + std::to_string(formatFields)
            + ")";
    if (!dateReads)
        return dateText.find_first_not_of(' ') == std::string_view::npos
            ? std::string("nincs dátum")
            : "hibás dátum: \"" + std::string(dateText) + "\"";
    const std::string net = separatedField(line, separator, netField);
    if (net.find_first_not_of(' ') == std::string::npos)
        return "nincs nettó díj";
    if (!billAmount(net))
        return "a nettó díj nem olvasható: \"" + net + "\"";
    return {};
}

bool chargeHasItsDecimals(std::string_view net)
{
    while (!net.empty() && net.back() == ' ')
        net.remove_suffix(1);
    const auto digit = [&](size_t fromEnd) {
        return net[net.size() - fromEnd] >= '0' && net[net.size() - fromEnd] <= '9';
    };
    // "12,50" and "1.50" pass, while "12,5" and ",50" fail.
    return net.size() >= 4 && digit(1) && digit(2) && (net[net.size() - 3] == ',' || net[net.size() - 3] == '.')
        && digit(4);
}

std::vector<std::string> billImportReport(const BillImportResult& r)
{
    std::string counts = std::to_string(r.inserted) + " tétel felvéve, " + std::to_string(r.duplicates)
        + " már megvolt, " + std::to_string(r.refused.size()) + " sor elutasítva, " + std::to_string(r.cut.size())
        + " szöveg rövidítve.";
    if (r.stopped)
        counts += " A betöltés megszakadt.";
    if (!r.nothingFiled.empty())
        counts += " " + r.nothingFiled;
    std::vector<std::string> lines{counts};
    for (const RefusedLine& refused : r.refused)
        lines.push_back(std::to_string(refused.line) + ". sor elutasítva: " + refused.reason);
    for (const CutText& cut : r.cut)
        lines.push_back(std::to_string(cut.line) + ". sor: " + labelOf(cut.field) + " " + std::to_string(cut.width)
                        + " karakterre rövidítve (…)");
    return lines;
}

std::string fileNameOnly(const std::string& path)
{
    // Only '/' is taken as a folder separator.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace klv::mobile
