#pragma once
// What both bill imports share: a damaged item's line is refused and named, never filed with a
// made-up figure; the devices met are registered, each item is tested against the items already
// filed (unless it is later than every one of them), new items are filed with texts too long for
// their column cut visibly, and the consecutive duplicates are counted, so that a bill imported
// again is noticed.

#include "main/core/mobile/calleddirectory.h"
#include "main/core/mobile/mobilebilltable.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace klv::mobile {

// A bill item that was not filed: its line in the bill file (from 1) and why.
struct RefusedLine {
    int line = 0;
    std::string reason;
};

// A text of an item that was longer than its column: filed cut, with "…" as its last character.
struct CutText {
    int line = 0;
    std::string field;
    int width = 0;
};

struct BillImportResult {
    int inserted = 0;
    int duplicates = 0;
    int skipped = 0;  // lines that are no bill item (titles, column heads, totals, empty lines)
    std::vector<RefusedLine> refused;
    std::vector<CutText> cut;
    bool stopped = false;
    // Why the bill gave no item at all ("" when it gave some or was stopped): a year that does not
    // read, a header block that is not there, a file without item lines.
    std::string nothingFiled;
};

// How an import shows its progress and asks its questions; the window implements it.
class BillImportEvents {
public:
    virtual ~BillImportEvents() = default;
    virtual void fileName(const std::string& /*name*/) {}
    virtual void progress(int /*percent*/) {}
    // The device of the last bill item and the date text of the line just read.
    virtual void lineRead(const std::string& /*device*/, const std::string& /*dateText*/) {}
    // Asked when exactly 100 items in a row were already filed; true stops the import.
    virtual bool stopAfterDuplicates() { return false; }
    // Polled after every line (the window handles its events here); true stops the import.
    virtual bool stopRequested() { return false; }
    // Told once when the import ends, also when an error ends it, with what it did so far.
    virtual void ended(const BillImportResult& /*result*/) {}
};

inline constexpr int kDuplicateWarning = 100;

class BillFiler {
public:
    BillFiler(Database& site, const std::string& sharedFolder, DuplicateKey key, BillImportEvents& events);
    // Tells the events what the import did, however it ends.
    ~BillFiler();
    BillFiler(const BillFiler&) = delete;
    BillFiler& operator=(const BillFiler&) = delete;

    // The item of bill line `line`. Refused without a device or with one longer than its column
    // (a cut number would be filed, and registered, as another device); every other text longer
    // than its column is cut with a mark. Then the device is registered when it differs from the
    // previous item's, and the item filed unless it is filed already. HIVOTT_TIP is set here from
    // the called number.
    void file(MobileBillRow row, int line);
    // A bill item that is not filed, and why.
    void refuse(int line, std::string reason);
    // A line that is no bill item by the rule of its bill's format (a title, a column head, a
    // total, an empty line); a damaged item is refused, never skipped.
    void skip() { ++result_.skipped; }
    // After every line: labels, events, the duplicate question. False when the import stops.
    bool afterLine(const std::string& dateText, int percent);
    // Why nothing of the bill can be filed, when the import ends before its items.
    void nothingFiled(std::string reason) { result_.nothingFiled = std::move(reason); }
    // The result when the import ends: a bill read to its end without a single item line says so.
    const BillImportResult& finish();

    const BillImportResult& result() const { return result_; }
    const std::string& device() const { return previousDevice_; }

private:
    // The texts of a row cut to their columns, each cut one noted.
    void fitTexts(MobileBillRow& row, int line);
    // Items are filed in transactions of a few hundred: one commit per item costs more than the
    // item itself. What is filed is committed before the user is asked anything and at the end.
    void beginBatch();
    void commitBatch();
    // The latest moment among the device's items, those filed before this import (looked up once)
    // and those it filed.
    double& deviceLatest(const std::string& device);
    // The latest moment of the items filed before this import. Read through the whole table, so
    // only when an item is not later than its device's items.
    double latestFiledBefore();

    MobileBillTable table_;
    // The widths of ESZKOZ and of the texts fitted to their columns, in fitTexts' order.
    int deviceWidth_ = 0;
    std::vector<int> textWidths_;
    CalledDirectory directory_;
    DuplicateKey key_;
    BillImportEvents& events_;
    // The rows there before this import: up to filedBefore_.
    int64_t filedBefore_ = 0;
    std::optional<double> latest_;
    // By the device as the store keeps it (trailing blanks cut).
    std::unordered_map<std::string, double> deviceLatest_;
    std::string previousDevice_;
    bool firstItem_ = true;
    int consecutiveDuplicates_ = 0;
    BillImportResult result_;
    Database& site_;
    std::optional<Transaction> batch_;
    int batchItems_ = 0;
};

// Why the line of a bill item cannot be filed, "" when it can: fewer fields than an item of the
// format has (a line cut short), more of them filled (a separator inside a value, as a decimal
// comma in a comma-separated bill, shifts every later field), a date that does not read
// (dateReads false; dateText as the bill writes it, blank when it has none), or a net charge
// (field netField) that is missing or does not read as an amount (billAmount).
// The reason a line longer than the line reader keeps is refused: its cut start is no item.
extern const char* const kLongBillLine;
// The reason a last line without its line end is refused when it is, or begins, an item: the
// file ends inside it, and what it holds of its fields (a charge among them) may be cut.
extern const char* const kBillCutInLine;
// Whether a charge as a bill writes it is whole: the operators write every charge with its two
// decimals, so one without them on a last line without its line end was cut by the file's end.
bool chargeHasItsDecimals(std::string_view net);
// The reason a line holding a NUL byte is refused: no bill text holds one, and a device number
// with it would be registered as another device.
extern const char* const kNulInBillLine;

std::string itemLineFault(std::string_view line, char separator, int formatFields, int netField,
                          std::string_view dateText, bool dateReads);

// What an import says at its end: a line of its counts (items filed, items filed already, lines
// refused, texts cut) with why nothing was filed when nothing could be, then a line for each
// refused line with its reason and for each cut text.
std::vector<std::string> billImportReport(const BillImportResult& result);

// The file name without its folder.
std::string fileNameOnly(const std::string& path);

}  // namespace klv::mobile
