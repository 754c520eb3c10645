#pragma once
// The dated master versions of the units of a cumulative list (extensions, PIN codes, account
// codes, trunk ports) and the window of days each version covers: a call belongs to the version
// whose window holds its date, later than the end of the previous version and not later than
// its own end (VALID).

#include "common/datetime.h"
#include "main/core/cumulative/cumulativekind.h"

#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

// VALID of the current version, day 401769.
inline constexpr Date kCurrentVersionEnd{3000, 1, 1};

struct VersionWindow {
    int64_t after = 0;              // day number of the previous version's end; 0 without one
    int64_t upTo = 0;               // day number of this version's end
    std::string afterIso, upToIso;  // the same as DATE texts, for comparing call dates
    bool holds(std::string_view isoDate) const { return isoDate > afterIso && isoDate <= upToIso; }
    // Whether the window shares a day with the period from..to (both included).
    bool overlaps(const Date& from, const Date& to) const;
    // "%6.6d%6.6d": the form of a unit row's datum while the list is built.
    std::string text() const;

    static VersionWindow between(int64_t afterDay, int64_t upToDay);
    // The whole time line: what a unit without a master row covers.
    static VersionWindow whole();
};

struct UnitVersion {
    std::string code;
    std::string name;
    std::string link;  // cost centre (mellek Csoport, pinkod ID) or trunk group (pabx4 GRP)
    double fee = 0;    // mellek Elof, pabx4 Elofiz
    Date valid;        // VALID; NULL reads as the current version
    VersionWindow window;
};

// Every version of the kind's master table, ordered by code and VALID, each with its window.
// Account codes have one version each, the current one. A table that does not exist has none.
std::vector<UnitVersion> loadUnitVersions(Database& site, ListKind kind);

}  // namespace klv::cumulative
