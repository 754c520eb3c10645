#include "main/core/mobile/billimport.h"

namespace klv::mobile {

BillFiler::BillFiler(Database& site, const std::string& sharedFolder, DuplicateKey key, BillImportEvents& events)
    : table_(site), directory_(sharedFolder), key_(key), events_(events)
{
    latest_ = table_.latestTime();
}

void BillFiler::file(MobileBillRow row)
{
    if (firstItem_ || row.ESZKOZ != previousDevice_) {
        firstItem_ = false;
        previousDevice_ = row.ESZKOZ;
        table_.registerDevice(row.ESZKOZ);
    }
    // Items later than every filed one are new; the others are compared with the table as it
    // stands, items of this run included.
    const bool isNew = row.IDOPONT > latest_ || !table_.MobileCallExists(row, key_);
    if (!isNew) {
        ++consecutiveDuplicates_;
        ++result_.duplicates;
        return;
    }
    consecutiveDuplicates_ = 0;
    row.HIVOTT_TIP = directory_.ClassifyCalledNumber(row.HIVOTT_SZ);
    table_.insert(row);
    ++result_.inserted;
}

bool BillFiler::afterLine(const std::string& dateText, int percent)
{
    events_.progress(percent);
    events_.lineRead(previousDevice_, dateText);
    if (events_.stopRequested())
        result_.stopped = true;
    if (!result_.stopped && consecutiveDuplicates_ == kDuplicateWarning && events_.stopAfterDuplicates())
        result_.stopped = true;
    return !result_.stopped;
}

std::string fileNameOnly(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace klv::mobile
