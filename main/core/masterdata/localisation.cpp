/*
 * Supplies the fixed primary-area list, the prefix and hint built from an area code, lookups of
 * places and service packages in the shared folder, and the write of a site's localisation. Each
 * lookup opens its own Database on the path it is given. writeLocalisation updates the site record
 * in the shared folder inside a scope that ends before the site folder is opened for the top trunk
 * groups. No transaction spans the two writes.
 */
#include "main/core/masterdata/localisation.h"

#include "main/core/masterdata/trunkgroups.h"

#include "platform/store/database.h"

namespace klv {

const std::vector<PrimaryArea>& primaryAreas()
{
    // Built once on the first call as a function-local static, and kept in ascending code order,
    // which the header's "by code" relies on. caption is sometimes an abbreviation and sometimes
    // the same text as fullName.
    static const std::vector<PrimaryArea> areas = {
        {1, "Bp.", "Budapest", 19.04, 47.50},
        {22, "Székesf.", "Székesfehérvár", 18.41, 47.19},
        {23, "Bia.", "Biatorbágy", 18.82, 47.47},
        {24, "Szszm.", "Szigetszentmiklós", 19.04, 47.34},
        {25, "Dunaújv.", "Dunaújváros", 18.93, 46.96},
        {26, "Szen.", "Szentendre", 19.07, 47.67},
        {27, "Vác", "Vác", 19.13, 47.78},
        {28, "Gödöllő", "Gödöllő", 19.35, 47.60},
        {29, "Monor", "Monor", 19.45, 47.35},
        {32, "Salgótarján", "Salgótarján", 19.80, 48.10},
        {33, "Esztergom", "Esztergom", 18.74, 47.79},
        {34, "Tatabánya", "Tatabánya", 18.40, 47.57},
        {35, "Balassagyarmat", "Balassagyarmat", 19.30, 48.07},
        {36, "Eger", "Eger", 20.38, 47.90},
        {37, "Gyöngyös", "Gyöngyös", 19.93, 47.78},
        {42, "Nyíregyháza", "Nyíregyháza", 21.72, 47.95},
        {44, "Mátészalka", "Mátészalka", 22.32, 47.95},
        {45, "Kisvárda", "Kisvárda", 22.08, 48.22},
        {46, "Miskolc", "Miskolc", 20.78, 48.10},
        {47, "Szerencs", "Szerencs", 21.20, 48.16},
        {48, "Kazincbarcika", "Kazincbarcika", 20.62, 48.25},
        {49, "Mezők.", "Mezőkövesd", 20.57, 47.81},
        {52, "Debrecen", "Debrecen", 21.63, 47.53},
        {53, "Cegléd", "Cegléd", 19.80, 47.17},
        {54, "Berettyóújfalu", "Berettyóújfalu", 21.55, 47.22},
        {56, "Szolnok", "Szolnok", 20.20, 47.17},
        {57, "Jászberény", "Jászberény", 19.91, 47.50},
        {59, "Karcag", "Karcag", 20.93, 47.31},
        {62, "Szeged", "Szeged", 20.15, 46.25},
        {63, "Szentes", "Szentes", 20.26, 46.65},
        {66, "Békéscsaba", "Békéscsaba", 21.09, 46.68},
        {68, "Orosháza", "Orosháza", 20.67, 46.56},
        {69, "Mohács", "Mohács", 18.68, 45.99},
        {72, "Pécs", "Pécs", 18.23, 46.07},
        {73, "Szigetvár", "Szigetvár", 17.80, 46.05},
        {74, "Szekszárd", "Szekszárd", 18.70, 46.35},
        {75, "Paks", "Paks", 18.86, 46.62},
        {76, "Kecskemét", "Kecskemét", 19.69, 46.91},
        {77, "Kiskunhalas", "Kiskunhalas", 19.49, 46.43},
        {78, "Kiskőrös", "Kiskőrös", 19.29, 46.62},
        {79, "Baja", "Baja", 18.96, 46.18},
        {82, "Kaposvár", "Kaposvár", 17.80, 46.36},
        {83, "Keszthely", "Keszthely", 17.25, 46.77},
        {84, "Siófok", "Siófok", 18.05, 46.90},
        {85, "Marcali", "Marcali", 17.41, 46.58},
        {87, "Tapolca", "Tapolca", 17.44, 46.88},
        {88, "Veszprém", "Veszprém", 17.91, 47.09},
        {89, "Pápa", "Pápa", 17.47, 47.33},
        {92, "Zalaegersz.", "Zalaegerszeg", 16.84, 46.84},
        {93, "Nagykanizsa", "Nagykanizsa", 16.99, 46.45},
        {94, "Szombathely", "Szombathely", 16.62, 47.23},
        {95, "Sárvár", "Sárvár", 16.94, 47.25},
        {96, "Győr", "Győr", 17.63, 47.68},
        {99, "Sopron", "Sopron", 16.59, 47.68},
    };
    return areas;
}

// Plain concatenation with no padding: code 1 gives "061", 22 gives "0622".
std::string areaPrefix(int code) { return "06" + std::to_string(code); }

std::string areaHint(const PrimaryArea& area)
{
    // Uses fullName rather than the shorter caption.
    return std::string(area.fullName) + " (" + areaPrefix(area.code) + ")";
}

std::vector<NamedId> areaPlaces(const std::string& sharedDataPath, int areaCode)
{
    Database db(sharedDataPath);
    // DISTINCT keeps a place once even when several kodbelf.db rows of the area point at it.
    // Sorting on Hely_ID after the name keeps places of equal name in a fixed order.
    Statement st = db.prepare(R"(SELECT DISTINCT h."Hely", h."Hely_ID" FROM "helynev.db" h
                                 JOIN "kodbelf.db" k ON k."HELY_ID" = h."Hely_ID"
                                 WHERE k."KORZET" = :korzet ORDER BY h."Hely", h."Hely_ID")");
    // The area code is bound as its decimal text, the same form writeLocalisation stores in
    // DefKorz.
    st.bind("korzet", std::to_string(areaCode));
    std::vector<NamedId> places;
    while (st.next())
        places.push_back({st.field(0).text(), static_cast<int>(st.field(1).integer())});
    return places;
}

std::vector<NamedId> servicePackages(const std::string& sharedDataPath)
{
    Database db(sharedDataPath);
    // Ordering by rowid yields the table's stored order rather than a sort by name or id.
    Statement st = db.prepare(R"(SELECT "SZ_NEV", "SZ_AZON" FROM "szolg.db" ORDER BY rowid)");
    std::vector<NamedId> packages;
    while (st.next())
        packages.push_back({st.field(0).text(), static_cast<int>(st.field(1).integer())});
    return packages;
}

std::string placeName(const std::string& sharedDataPath, int placeId)
{
    Database db(sharedDataPath);
    // Unlike the other lookups, a missing table gives an empty name instead of an error; an
    // unknown id also gives an empty name.
    if (!db.tableExists("helynev.db"))
        return {};
    Statement st = db.prepare(R"(SELECT "Hely" FROM "helynev.db" WHERE "Hely_ID" = :id)");
    st.bind("id", placeId);
    return st.next() ? st.field(0).text() : std::string();
}

void writeLocalisation(RightProof<rights::Hon> right, const std::string& sharedDataPath,
                       const std::string& siteDataPath, const SiteLocalisation& l)
{
    {
        Database shared(sharedDataPath);
        // Only the row whose Sys_ID matches changes; DefKorz gets the code as text, e.g. "96",
        // while CITY and DefSzolg get the integer ids.
        shared.execute(R"(UPDATE "SYS.DBF" SET "CITY" = :city, "PRK" = :prk, "DefKorz" = :korz, "DefSzolg" = :szolg
                          WHERE "Sys_ID" = :id)",
                       {{"city", l.placeId},
                        {"prk", l.areaCaption},
                        {"korz", std::to_string(l.areaCode)},
                        {"szolg", l.packageId},
                        {"id", l.sysId}});
    }
    Database site(siteDataPath);
    // The top groups get the prefix built by areaPrefix, e.g. "0696" for code 96, not the bare
    // code stored in DefKorz.
    setTopGroupsLocalisation(right, site, l.packageId, areaPrefix(l.areaCode));
}

}  // namespace klv
