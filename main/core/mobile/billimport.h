#pragma once
// What both bill imports share: the devices met are registered, each item is tested against the
// items already filed (unless it is later than every one of them), new items are filed, and the
// consecutive duplicates are counted, so that a bill imported again is noticed.

#include "main/core/mobile/calleddirectory.h"
#include "main/core/mobile/mobilebilltable.h"

#include <string>

namespace klv::mobile {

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
};

inline constexpr int kDuplicateWarning = 100;

struct BillImportResult {
    int inserted = 0;
    int duplicates = 0;
    int skipped = 0;  // lines that are no bill item
    bool stopped = false;
};

class BillFiler {
public:
    BillFiler(Database& site, const std::string& sharedFolder, DuplicateKey key, BillImportEvents& events);

    // Registers the device when it differs from the previous item's, then files the item unless
    // it is filed already. HIVOTT_TIP is set here from the called number.
    void file(MobileBillRow row);
    // A line that is no bill item.
    void skip() { ++result_.skipped; }
    // After every line: labels, events, the duplicate question. False when the import stops.
    bool afterLine(const std::string& dateText, int percent);

    const BillImportResult& result() const { return result_; }
    const std::string& device() const { return previousDevice_; }

private:
    MobileBillTable table_;
    CalledDirectory directory_;
    DuplicateKey key_;
    BillImportEvents& events_;
    double latest_ = 0;
    std::string previousDevice_;
    bool firstItem_ = true;
    int consecutiveDuplicates_ = 0;
    BillImportResult result_;
};

// The file name without its folder.
std::string fileNameOnly(const std::string& path);

}  // namespace klv::mobile
