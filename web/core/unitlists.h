#pragma once
// The units and sites a user is offered on the query form: only those of the user's rights.

#include "web/core/optionlists.h"
#include "web/core/sites.h"

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace klv {
class Database;
class StorePool;
}  // namespace klv

namespace klv::web {

class Session;

// The title of a report type: outgoing and incoming calls, extensions and PIN codes (0..3);
// empty for any other number.
std::string reportTitle(int reportType);

// Narrows `offered` (every site) to the sites the user may choose: all for an administrator,
// else those of the user's unit rights. Gives `wanted` when it is among them, else the first of
// them; -1 when a user who is not an administrator holds rights in no site.
int permittedSite(Database& data, const Session& session, std::vector<SiteRow>& offered, int wanted);

// The site a page works on and its folder.
struct SiteChoice {
    int site = -1;  // -1: none (no site the user may choose, or none that can be used)
    std::string folder;
    // What the user is told when the first preferred site, one the user may choose, cannot be
    // used; also when no site can be used at all.
    std::string refused;
};

// Narrows `offered` as permittedSite does, then takes the first of `preferred` that the user may
// choose and whose folder can be used, else the first such site in order. Without sites in
// SYS.DBF the first preferred site (or 0) with the data folder.
SiteChoice chooseSite(Database& data, const Session& session, std::vector<SiteRow>& offered,
                      std::initializer_list<int> preferred);

// The units of each type that the user holds rights for in a site, with the names of the
// site's master tables, ordered by name; the units of the user's last query marked.
class UnitListSource {
public:
    // The site's store is borrowed from stores.
    UnitListSource(Database& data, StorePool& stores, const Session& session, bool singleSite, int site);
    std::vector<OptionItem> items(int unitType) const;

private:
    std::set<std::string> codes(const char* sql, int unitType) const;

    Database& data_;
    StorePool& stores_;
    const Session& session_;
    bool singleSite_;
    int site_;
    std::set<int> nodes_;  // the user's nodes: extensions and PIN codes of other nodes are left out
};

}  // namespace klv::web
