// Where a site stands: its primary area (one of the country's 54), its place within the area and
// the service package that prices its calls by default, written into its site record and its top
// trunk groups.
#pragma once

#include "platform/rights/rightproof.h"

#include <string>
#include <vector>

namespace klv {

struct PrimaryArea {
    int code;             // the area's dialling code: 1 for Budapest, 22 ... 99
    const char* caption;  // the short name on the map
    const char* fullName;
    double longitude;  // where the area's town lies
    double latitude;
};

// The 54 primary areas, by code.
const std::vector<PrimaryArea>& primaryAreas();
// The domestic dialling prefix of an area: "06" and its code ("061", "0696").
std::string areaPrefix(int code);
// The label's hint: the full name and the prefix in brackets, "Győr (0696)".
std::string areaHint(const PrimaryArea& area);

struct NamedId {
    std::string name;
    int id = 0;
};

// The places of an area (helynev.db joined to kodbelf.db on the place), each once, by name.
// Throws DbError.
std::vector<NamedId> areaPlaces(const std::string& sharedDataPath, int areaCode);
// The service packages of szolg.db, in table order. Throws DbError.
std::vector<NamedId> servicePackages(const std::string& sharedDataPath);
// The name of a place, empty when there is none of that id.
std::string placeName(const std::string& sharedDataPath, int placeId);

struct SiteLocalisation {
    int sysId = 0;
    int placeId = 0;
    std::string areaCaption;
    int areaCode = 0;
    int packageId = 0;
};
// The site record (sys.dbf of the shared folder, by Sys_ID) gets CITY, PRK, DefKorz and
// DefSzolg; the top trunk groups (cogrp.db rows without a parent in the site folder) get the
// package and the area's prefix. Throws DbError.
void writeLocalisation(RightProof<rights::Hon> right, const std::string& sharedDataPath,
                       const std::string& siteDataPath, const SiteLocalisation& l);

}  // namespace klv
