#pragma once
// The mobile call lists: the bill items of one device and one period, item by item or grouped by
// called number, country, network, direction, charge zone, service or call type; the device's
// totals; the display texts of the list; and the list's period text.

#include "main/core/mobile/calleddirectory.h"
#include "platform/rights/rightproof.h"
#include "platform/store/database.h"
#include "platform/store/value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klv::mobile {

inline constexpr int kMobileTabCount = 8;

// The captions of the list's tabs, in order.
const std::vector<std::string>& mobileTabCaptions();

struct MobileListColumn {
    std::string field;
    std::string label;
    int width = 0;  // display width in characters; 0 when the list sets none
    int size = 0;   // a text field's size in characters
    bool text = true;
};

// The list shown: its columns and rows of stored values.
struct MobileListData {
    int tab = 0;
    std::vector<MobileListColumn> columns;
    std::vector<std::vector<Value>> rows;
};

// The period of the list, its status bar totals, its print page and its maintenance commands:
// every item from the start on and before `after`. The end text names the last minute the period
// holds (the last second, when it gives seconds), so an item within that minute is in.
struct MobilePeriod {
    double start = 0;  // the start text's moment, as a day number
    double end = 0;    // the end text's moment
    double after = 0;  // the first moment past the period
};

// Reads "yyyy.mm.dd hh:nn" (seconds optional); nullopt when the text does not read.
std::optional<double> ParsePeriodText(const std::string& text);
// The period of the two texts; nullopt when either does not read.
std::optional<MobilePeriod> readMobilePeriod(const std::string& startText, const std::string& endText);
// A day number as "yyyy.mm.dd hh:nn".
std::string periodText(double day);
// The first period of the list, as its texts show it: the period of the first list profile of
// the shared data folder, else the current month (its last minute whole).
MobilePeriod defaultMobilePeriod(Database& shared);

// One device of the list's device choice: its number and its owner's name.
struct MobileDeviceItem {
    std::string number;
    std::string ownerName;
};
std::vector<MobileDeviceItem> mobileDevices(Database& site);

// The rows of a tab for a device and a period, ordered by the 1-based column `orderColumn`
// (0: the tab's own order), descending when asked.
MobileListData loadMobileList(Database& site, int tab, const std::string& device, const MobilePeriod& period,
                              int orderColumn = 0, bool descending = false);

// The count and net sum of a device's items over the period.
struct MobileTotals {
    int64_t count = 0;
    double net = 0;
};
MobileTotals mobileTotals(Database& site, const std::string& device, const MobilePeriod& period);

// The text of a call type letter: "Hivatalos", "Magán" or "Ismeretlen".
std::string callTypeText(const std::string& letter);

// The display texts of a list as the grid, the xls export and the print page show them: the
// time as "yyyy.mm.dd hh:mm:ss", the call types as words, and on the called-number tab the
// name, address and type of an official or private number from the directory.
class MobileDisplayTexts {
public:
    explicit MobileDisplayTexts(CalledDirectory& directory) : directory_(directory) {}
    std::string text(const MobileListData& list, size_t row, size_t column);

private:
    struct Lookup {
        std::string number;
        std::optional<DirectoryEntry> entry;
    };
    const std::optional<DirectoryEntry>& lookup(const std::string& number);
    CalledDirectory& directory_;
    std::optional<Lookup> last_;
};

// The plain text of a stored value: numbers in their shortest form with the decimal point given.
std::string plainValueText(const Value& value, char decimalPoint = '.');
// The number a stored value holds (0 for text and NULL).
double numberOf(const Value& value);

// Sets the call type of every item of the period again: from the directory by the called
// number, and private for an item outside its owner's working time. progress gets the number
// or device being worked on.
void ReclassifyMobileCalls(RightProof<rights::Outgo>, Database& site, CalledDirectory& directory,
                           const MobilePeriod& period, const std::function<void(const std::string&)>& progress = {});

// Deletes the items of the period: of the one device given, or of every device when it is
// empty. Returns the count deleted.
int64_t DeleteMobilePeriod(RightProof<rights::Outgo>, Database& site, const std::string& device,
                           const MobilePeriod& period);

}  // namespace klv::mobile
