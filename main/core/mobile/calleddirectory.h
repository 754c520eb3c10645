#pragma once
// The called-number directory ugyfel.dbf of the shared data folder as the mobile bills use it:
// whether a called number is official ("H"), private ("M") or unknown ("I").

#include "platform/store/database.h"

#include <optional>
#include <string>
#include <string_view>

namespace klv::mobile {

struct DirectoryEntry {
    std::string name;     // NEV
    std::string address;  // CIM
    bool official = false;
};

class CalledDirectory {
public:
    // Opens the directory of the shared data folder; a folder without the table finds nothing.
    explicit CalledDirectory(const std::string& sharedFolder);

    // Looks up the first 16 characters of a number in its stored form.
    std::optional<DirectoryEntry> find(std::string_view number);

    // The import's classification: the number reduced to its digits; a leading "36" (the country
    // code) becomes "06", a number already in the domestic "06" or international "00" form stays,
    // any other gets the international prefix "00"; then looked up.
    std::string ClassifyCalledNumber(std::string_view number);

private:
    Database db_;
    bool exists_ = false;
};

// The digits of a number as the import looks it up (see ClassifyCalledNumber).
std::string importLookupForm(std::string_view number);
// The digits of a number as the mobile lists look it up: a leading "36" becomes "06", a number
// without "06" in front gets it (a domestic number written without its prefix).
std::string listLookupForm(std::string_view number);

}  // namespace klv::mobile
