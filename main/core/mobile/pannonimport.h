#pragma once
// The second operator's bill: an INI-style block of code tables between the lines "VINI##" and
// "VEND##", then one comma-separated line per item whose codes the tables translate.

#include "main/core/mobile/billimport.h"
#include "platform/rights/rightproof.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klv::mobile {

inline constexpr const char* kPannonIniFile = "_pgsm.ini";
inline constexpr const char* kPannonDataFile = "_pgsm.txt";

// What the split of a bill found.
struct PannonSplit {
    bool headerStart = false;   // the line "VINI##"
    bool headerEnd = false;     // the line "VEND##" after it
    int firstDataLine = 0;      // the bill's line number (from 1) of the first data line, 0 when none
    std::vector<int> cutLines;  // the bill's line numbers of data lines longer than any bill line
    int unendedLine = 0;        // the bill's last data line when the file ends inside it, else 0
    // Bill items before the header block or inside it, each with its line and why it is refused.
    std::vector<RefusedLine> outOfPlace;
};

// Writes the header block and the data lines of a bill to the work files "_pgsm.ini" and
// "_pgsm.txt", made new in workFolder (which ends in "/"), one line of the bill to a line.
// Throws FileError.
PannonSplit SplitPannonFile(const std::string& path, const std::string& workFolder);

// The four code tables of a bill's header block.
class PannonCodes {
public:
    // Reads the sections PRODUCTS, COUNTRYS, PERIOD and UOM of the header block's INI text.
    explicit PannonCodes(const std::string& iniPath);

    std::string PannonProductName(const std::string& code) const;
    std::string PannonCountryName(const std::string& code) const;
    std::string PannonPeriodName(const std::string& code) const;
    std::string PannonUnitName(const std::string& code) const;
    // Whether the bill's table of units names code.
    bool knowsUnit(const std::string& code) const;

private:
    using Entries = std::vector<std::pair<std::string, std::string>>;
    Entries products_, countries_, periods_, units_;
};

// The second operator's fields (from 0).
namespace pannon {
inline constexpr int kDevice = 0, kDate = 1, kTime = 2, kQuantity = 3, kCalled = 4, kNet = 5, kCountry = 6,
                     kProduct = 8, kPeriod = 9, kUnit = 10;
// The fields of an item's line.
inline constexpr int kFields = 11;
}  // namespace pannon

// Whether a data line of the bill (a line after "VEND##") is a bill item: every data line is one
// but an empty line (blanks and commas alone) and the trailer that ends the bill,
// "VEGE,<items>,<total>". A damaged line is an item all the same, to be refused with its reason.
bool isPannonItemLine(std::string_view line);

// Imports one bill file into TMOBIL.DBF of the site folder; a bill without its header block files
// nothing and says so. The work files lie in a folder of the program's own (programtempfolder.h),
// removed when the import ends, also after an error.
// Throws FileError or DbError; items filed before an error stay.
BillImportResult ImportPannonBill(RightProof<rights::Imp>, const std::string& path, Database& site,
                                  const std::string& sharedFolder, BillImportEvents& events);

}  // namespace klv::mobile
