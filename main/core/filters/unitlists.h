#pragma once
// The unit lists of the filter dialog: one entry "code | name" per row of a master table of the
// site folder (a code with several dated versions is listed once per version), sorted by text.

#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::filters {

enum class UnitTable { Extensions, CostCentres, Trunks, Pins, Accounts };

// The entries of a table; a table the site lacks gives none. Throws DbError when it cannot be read.
std::vector<std::string> unitEntries(Database& site, UnitTable table);

// How the PIN lists show an entry: the code in brackets, masked as PIN masking shows a code (as
// many "*" as the code has characters), and the name apart.
struct PinEntryText {
    std::string code;  // "[1234]" or "[****]"
    std::string name;
};
PinEntryText pinEntryText(std::string_view entry, bool mask);

}  // namespace klv::filters
