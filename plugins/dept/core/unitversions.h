#pragma once
// Dated versions of extensions (mellek.dbf), PIN codes (pinkod.dbf) and trunk lines
// (pabx4.dbf): one row per version, Valid the last day of the version, the current version
// with Valid 3000-01-01. A call of a date belongs to the first version whose Valid is not
// before it. Two versions of a unit never share a Valid.

#include "platform/tableio/tableimport.h"
#include "plugins/dept/core/unitkind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::dept {

// The fields of one version that the property dialogs show; each kind uses its own part.
struct UnitFields {
    std::string key;
    std::string name;   // Nev; Telszam of a trunk line
    std::string group;  // the cost centre: Csoport, ID, Csop
    std::string cim1;
    std::string cim2;
    std::string fizmod = "K";  // "K" cash, "A" transfer, "C" cheque
    std::string room;          // extensions: SAP
    std::string personalNo;    // PIN codes: Torzsszam
    double impdij = 1;         // price multiplier
    double elof = 0;           // subscription: Elof, Elofiz of a trunk line
    int nod = -1;              // exchange node, -1 none
    int workStart = 0;         // MIdoKezd, seconds after midnight
    int workEnd = 86399;       // MIdoBef
    bool measured = false;     // trunk lines: Imp
    int tmin = 0;              // trunk lines: minimum time, time deduction, maximum time
    int levon = 0;
    int tmax = 0;
    int64_t trunkGroup = 0;  // trunk lines: GRP
    Date valid = kCurrentValid;
    int64_t rowId = 0;  // the row the version stands in
};

// Every version of a unit, latest Valid first.
std::vector<UnitFields> readVersions(Database& site, UnitKind kind, const std::string& key);
bool keyExists(Database& site, UnitKind kind, const std::string& key);

// A new unit: one current row. An extension or PIN code is refused by the rules of a new unit
// (platform/rules/structurerules.h: a key that is not blank and no unit's, texts within their
// columns); a change of one, here and below, by the rule of its texts.
void insertUnit(Database& site, UnitKind kind, const UnitFields& fields);

// The row of the version `valid` of `key` that a write takes: of the rows of that version (that
// show what `loaded` shows, where the dialog says what it loaded), the row `row` where it is one of
// them (an older site may hold a unit's current version twice, and the window edits the one
// shown), else the one row there is (another writer filled the table anew since), or with no row
// given the first of them. nullopt where there is none, where the row chosen has gone from among
// several, or where it stands in its place changed.
std::optional<int64_t> rowOfVersion(Database& site, UnitKind kind, const std::string& key, const Date& valid,
                                    std::optional<int64_t> row, const UnitFields* loaded = nullptr);

// Writes the dialog's fields into the version `valid` of `key`, the row rowOfVersion finds.
// Refused "@cUnitGone", nothing written, where it finds none: the version was deleted, or another
// program changed what the dialog loaded (`loaded`), since. With several units the fields that
// name one unit (name, addresses, personal number; a trunk line's number and group) stay;
// trunkGroupToo writes a trunk line's group also then.
void updateVersion(Database& site, UnitKind kind, const std::string& key, const Date& valid, const UnitFields& f,
                   bool severalUnits, bool trunkGroupToo = false, std::optional<int64_t> row = std::nullopt,
                   const UnitFields* loaded = nullptr);

// Whether a stored key is no code as the rules say (platform/text/textform.h): a row an older
// site holds, which its window lets the user correct.
bool keyBreaksRules(const std::string& key);
// Gives every version of the unit `oldKey` the key `newKey`, which must be a code that no row
// holds (Refused "@cCodeEmpty", "@cCodeControl", "@cCodeBlanks", "@cCodeExists", "@cTooLong").
void renameUnit(Database& site, UnitKind kind, const std::string& oldKey, const std::string& newKey);

enum class VersionChange { Done, Refused };
// Closes the current version on `today` (the row `row` where it is given and still the current
// version, found as updateVersion finds it; a unit with only older versions has none to close)
// and stores the fields
// as the new current version, in one transaction. A trunk line's new version also carries its
// trunk group as KodTbl text. Refused when a version of `key` already ends on `today`; Refused
// "@cUnitGone" where the unit has no row left.
VersionChange changeVersion(Database& site, UnitKind kind, const std::string& key, const UnitFields& f,
                            const Date& today, std::optional<int64_t> row = std::nullopt,
                            const UnitFields* loaded = nullptr);

// Deletes an older version; the current version is not deleted this way (false). Refused
// "@cUnitGone" where no row of the version is left.
bool deleteVersion(Database& site, UnitKind kind, const std::string& key, const Date& valid);

// Moves the end of an older version to `newValid`. Refused when another version of the unit
// already ends on that day, and for the current version; Refused "@cUnitGone" where no row of the
// version is left.
VersionChange redateVersion(Database& site, UnitKind kind, const std::string& key, const Date& oldValid,
                            const Date& newValid);

// One row of a units file (mellek.dbf or pinkod.dbf, with the columns the file gives) filed as a
// version of its unit. The same version again (key, Valid and every value the same) is there
// already; otherwise it is refused by the rules of a version: a key that is not blank and has no
// blank at either end, no other version of the key ending on the same day ("@cCodeExists", so
// also no second current version), texts within their columns. Throws Refused.
RowFiling::Kind fileUnitVersion(Database& site, UnitKind kind, const ImportRow& row);

// Whether a unit dialog may store: always with several units; otherwise the key is not empty
// and, for a new unit, not taken; an existing extension keeps its own key; an existing PIN
// code or trunk line keeps its own key or takes one no row has. A unit whose own key breaks the
// rules may take any key: storing it says why one is refused.
bool mayStore(Database& site, UnitKind kind, const std::string& typedKey, bool isNew, bool severalUnits,
              const std::string& ownKey);

}  // namespace klv::dept
