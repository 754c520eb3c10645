/*
 * Reads and writes the versions of tariffs in tblDij.db, keyed by package, tariff number and the
 * date a version is valid until. A row without VALID is matched through kValidOf as the version
 * valid until 3000-01-01. closeVersion dates the current row and inserts a copy under the current
 * key, so closed versions keep their end dates. readRow and insertRow map a row to TariffRow and
 * back, including the ten connection fee columns (A0..A9) and the ten unit fee columns (I0..I9).
 * Each method opens its own Database on folder_; only closeVersion uses a transaction.
 */
#include "main/core/masterdata/tariffstore.h"

#include "platform/rules/refused.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cstdio>

namespace klv {

namespace {

// The version a row stands for: a row without VALID is the current one.
constexpr const char* kValidOf = R"(COALESCE("VALID", '3000-01-01'))";
// Matches one version of one tariff. A key valid until 3000-01-01 also matches a row whose VALID
// is NULL.
const std::string kWhereKey =
    std::string(R"( WHERE "Szolg_ID" = :pkg AND "Pr_ID" = :nr AND )") + kValidOf + " = :valid";

Params keyParams(const TariffKey& key) { return {{"pkg", key.package}, {"nr", key.number}, {"valid", key.valid}}; }

TariffRow readRow(const Statement& st)
{
    TariffRow r;
    r.key.package = static_cast<int>(st["Szolg_ID"].integer());
    r.key.number = static_cast<int>(st["Pr_ID"].integer());
    r.key.valid = st["VALID"].date().value_or(kCurrentValid);
    r.id = st["ID"].text();
    r.desr = st["DESR"].text();
    // Ten zones, each with a connection fee A<z> and a unit fee I<z>.
    for (size_t z = 0; z < 10; ++z) {
        r.a[z] = st["A" + std::to_string(z)].real();
        r.i[z] = st["I" + std::to_string(z)].real();
    }
    r.freeSeconds = static_cast<int>(st["Kedv"].integer());
    r.unitLength = static_cast<int>(st["Egyseghossz"].integer());
    r.zones = st["ZONAK"].text();
    r.imod = static_cast<int>(st["IMOD"].integer());
    r.itimeSeconds = st["ITIME"].time().value_or(Time{}).secondsOfDay();
    r.firstPeriod = st["ELSO_IMP"].boolean();
    r.firstPeriodSeconds = static_cast<int>(st["ELSO_SEC"].integer());
    r.firstPeriodZone = st["ELSO_DIJ"].text();
    r.chargeGroup = static_cast<int>(st["DIJCSOP"].integer());
    return r;
}

void insertRow(Database& db, const TariffRow& r)
{
    std::string cols = R"("Szolg_ID", "Pr_ID", "VALID", "ID", "DESR", "Kedv", "Egyseghossz", "ZONAK", "IMOD",
                          "ITIME", "ELSO_IMP", "ELSO_SEC", "ELSO_DIJ", "DIJCSOP")";
    std::string values =
        ":pkg, :nr, :valid, :id, :desr, :kedv, :hossz, :zonak, :imod, :itime, :eimp, :esec, :edij, :csop";
    Params p = keyParams(r.key);
    p.insert(p.end(),
             {{"id", r.id},
              {"desr", r.desr},
              {"kedv", r.freeSeconds},
              {"hossz", r.unitLength},
              {"zonak", r.zones},
              {"imod", r.imod},
              {"itime", Time{r.itimeSeconds * 1000}},
              {"eimp", r.firstPeriod},
              {"esec", r.firstPeriodSeconds},
              {"edij", r.firstPeriodZone},
              {"csop", r.chargeGroup}});
    // Fee columns and their placeholders are added in pairs, so the column list and the VALUES
    // list stay in step.
    for (size_t z = 0; z < 10; ++z) {
        const std::string az = "A" + std::to_string(z), iz = "I" + std::to_string(z);
        cols += ", " + quoteIdent(az) + ", " + quoteIdent(iz);
        values += ", :" + az + ", :" + iz;
        p.emplace_back(az, r.a[z]);
        p.emplace_back(iz, r.i[z]);
    }
    db.execute("INSERT INTO " + quoteIdent(kTariffTable) + " (" + cols + ") VALUES (" + values + ")", p);
}

std::vector<TariffRow> readVersions(Database& db, int package, int number)
{
    Statement st = db.prepare("SELECT * FROM " + quoteIdent(kTariffTable)
                              + R"( WHERE "Szolg_ID" = :pkg AND "Pr_ID" = :nr ORDER BY )" + kValidOf + " DESC");
    st.bind("pkg", package).bind("nr", number);
    std::vector<TariffRow> out;
    while (st.next())
        out.push_back(readRow(st));
    return out;
}

}  // namespace

std::vector<TariffListItem> TariffStore::currentTariffs(int package) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "Pr_ID", "DESR" FROM "tblDij.db" WHERE "Szolg_ID" = :pkg AND )"
                              + std::string(kValidOf) + R"( = '3000-01-01' ORDER BY "DESR", "Pr_ID")");
    st.bind("pkg", package);
    std::vector<TariffListItem> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), st.field(1).text()});
    return out;
}

std::vector<TariffRow> TariffStore::versions(int package, int number) const
{
    Database db(folder_);
    return readVersions(db, package, number);
}

std::optional<TariffRow> TariffStore::version(const TariffKey& key) const
{
    Database db(folder_);
    Statement st = db.prepare("SELECT * FROM " + quoteIdent(kTariffTable) + kWhereKey);
    st.bindAll(keyParams(key));
    if (!st.next())
        return std::nullopt;
    return readRow(st);
}

TariffRow TariffStore::create(RightProof<rights::Dij>, int package)
{
    Database db(folder_);
    Statement max = db.prepare(R"(SELECT MAX("Pr_ID") FROM "tblDij.db" WHERE "Szolg_ID" = :pkg)");
    max.bind("pkg", package);
    TariffRow r;
    r.key.package = package;
    // Numbers run per package: MAX + 1, where the NULL MAX of a package without tariffs reads as 0
    // and so gives 1.
    r.key.number = static_cast<int>(max.next() ? max.field(0).integer(0) : 0) + 1;
    // firstZoneItem reads "0" as list item 1.
    r.firstPeriodZone = "0";
    insertRow(db, r);
    return r;
}

void TariffStore::saveBase(RightProof<rights::Dij>, const TariffKey& key, const TariffBase& base)
{
    if (base.desr.empty())
        throw Refused("@cNoName");
    Database db(folder_);
    // An empty ID is not checked. A non-empty ID must not appear on another tariff number of the
    // package, though versions of the same number may share it.
    if (!base.id.empty()) {
        Statement same =
            db.prepare(R"(SELECT COUNT(*) FROM "tblDij.db" WHERE "Szolg_ID" = :pkg AND "Pr_ID" <> :nr AND "ID" = :id)");
        same.bind("pkg", key.package).bind("nr", key.number).bind("id", base.id);
        if (same.next() && same.field(0).integer() > 0)
            throw Refused("@cIdExists");
    }
    // Text such as "01:30" or "01:30:00" becomes 5400 seconds; anything timeLimitSeconds rejects
    // is refused before any write.
    const std::optional<int> limit = timeLimitSeconds(base.timeLimit);
    if (!limit)
        throw Refused("@cTimeLimit", base.timeLimit + "]");
    // A unit length of 0 counts no unit at all: every call would be priced by its connection fee.
    if (base.unitLength < 1)
        throw Refused("@cUnitLength");
    Params p = keyParams(key);
    p.insert(p.end(),
             {{"desr", base.desr},
              {"id", base.id},
              {"kedv", base.freeSeconds},
              {"hossz", base.unitLength},
              {"imod", base.imod},
              {"itime", Time{*limit * 1000}},
              {"eimp", base.firstPeriod},
              {"esec", base.firstPeriodSeconds},
              {"edij", base.firstPeriodZone},
              {"csop", base.chargeGroup}});
    underTableRules([&] {
        db.execute(R"(UPDATE "tblDij.db" SET "DESR" = :desr, "ID" = :id, "Kedv" = :kedv, "Egyseghossz" = :hossz,
                      "IMOD" = :imod, "ITIME" = :itime, "ELSO_IMP" = :eimp, "ELSO_SEC" = :esec, "ELSO_DIJ" = :edij,
                      "DIJCSOP" = :csop)"
                       + kWhereKey,
                   p);
    });
}

void TariffStore::saveFees(RightProof<rights::Dij>, const TariffKey& key, const std::array<double, 10>& connection,
                           const std::array<double, 10>& unit)
{
    Database db(folder_);
    // The stored unit length, not one in an unsaved base, decides whether unit fees are written.
    Statement len = db.prepare(R"(SELECT "Egyseghossz" FROM "tblDij.db")" + kWhereKey);
    len.bindAll(keyParams(key));
    const bool units = len.next() && len.field(0).integer() >= 1;
    std::string sets;
    Params p = keyParams(key);
    for (size_t z = 0; z < 10; ++z) {
        const std::string az = "A" + std::to_string(z), iz = "I" + std::to_string(z);
        sets += (sets.empty() ? "" : ", ") + quoteIdent(az) + " = :" + az;
        p.emplace_back(az, connection[z]);
        // For a tariff without units (a length below 1, or no row) only the connection fees
        // change, and the unit fees keep their stored values.
        if (units) {
            sets += ", " + quoteIdent(iz) + " = :" + iz;
            p.emplace_back(iz, unit[z]);
        }
    }
    db.execute(R"(UPDATE "tblDij.db" SET )" + sets + kWhereKey, p);
}

std::string TariffStore::setZone(RightProof<rights::Dij>, const TariffKey& key, int row, int column, char digit)
{
    const std::optional<TariffRow> r = version(key);
    // An unknown key returns an empty string and writes nothing.
    if (!r)
        return {};
    std::string zones = r->zones;
    // Pricing reads a pattern shorter than 48 as all zeros; pad it the same way.
    if (zones.size() < 48)
        zones.resize(48, '0');
    // Out-of-range input writes nothing but still returns the padded pattern.
    if (row < 1 || row > 2 || column < 1 || column > 24 || digit < '0' || digit > '9')
        return zones;
    // Example: row 2, column 3 writes index (2-1)*24+3-1 = 26.
    zones[static_cast<size_t>((row - 1) * 24 + column - 1)] = digit;
    Params p = keyParams(key);
    p.emplace_back("zonak", zones);
    Database db(folder_);
    db.execute(R"(UPDATE "tblDij.db" SET "ZONAK" = :zonak)" + kWhereKey, p);
    return zones;
}

void TariffStore::closeVersion(RightProof<rights::Dij>, int package, int number, const Date& end)
{
    Database db(folder_);
    Transaction tx(db);
    const std::vector<TariffRow> all = readVersions(db, package, number);
    const auto current =
        std::find_if(all.begin(), all.end(), [](const TariffRow& r) { return r.key.valid == kCurrentValid; });
    // With no current version there is nothing to close, and the transaction ends without a
    // commit.
    if (current == all.end())
        return;
    // The end date must fall before the current version's date.
    if (!(end < kCurrentValid))
        throw Refused("@cValidExists");
    for (const TariffRow& r : all) {
        if (r.key.valid == end)
            throw Refused("@cValidExists");
        // Versions follow one another: a version can't end before an earlier one did.
        if (r.key.valid != kCurrentValid && end < r.key.valid)
            throw Refused("@cValidOrder", r.key.valid.toIso());
    }
    // The current row is copied before its VALID is set to end. The copy is then inserted under
    // the current key, so the old content becomes the closed version and the tariff keeps a
    // current one.
    TariffRow copy = *current;
    Params p = keyParams(current->key);
    p.emplace_back("end", end);
    db.execute(R"(UPDATE "tblDij.db" SET "VALID" = :end)" + kWhereKey, p);
    copy.key.valid = kCurrentValid;
    insertRow(db, copy);
    tx.commit();
}

void TariffStore::deleteVersion(RightProof<rights::Dij>, const TariffKey& key)
{
    Database db(folder_);
    // Only this one version is removed. Removing the current version leaves the tariff without
    // one, and currentTariffs then omits it.
    db.execute(R"(DELETE FROM "tblDij.db")" + kWhereKey, keyParams(key));
}

void TariffStore::deleteTariff(RightProof<rights::Dij>, int package, int number)
{
    Database db(folder_);
    // Removes every version of the tariff number.
    db.execute(R"(DELETE FROM "tblDij.db" WHERE "Szolg_ID" = :pkg AND "Pr_ID" = :nr)",
               {{"pkg", package}, {"nr", number}});
}

std::optional<int> timeLimitSeconds(const std::string& text)
{
    std::vector<int> parts;
    size_t pos = 0;
    for (;;) {
        const size_t colon = text.find(':', pos);
        const std::string part = text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        // Each part must be one or two digits. An empty part, as in "1::2" or with a trailing
        // colon, fails.
        if (part.empty() || part.size() > 2
            || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        parts.push_back(std::stoi(part));
        if (colon == std::string::npos)
            break;
        pos = colon + 1;
    }
    // Hours and minutes are required; seconds are optional and count as zero when left out.
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    parts.resize(3, 0);
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    // Example: "23:59:59" gives (23*60+59)*60+59 = 86399.
    return (parts[0] * 60 + parts[1]) * 60 + parts[2];
}

std::string timeLimitText(int seconds)
{
    char buf[16];
    // Hours are taken modulo 100 to stay two digits. For example, 3725 seconds gives "01:02:05".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return buf;
}

int firstZoneItem(const std::string& stored)
{
    // A stored digit '0'..'9' becomes list item 1..10. Anything else, such as "-" or an empty
    // string, becomes 0.
    return !stored.empty() && stored[0] >= '0' && stored[0] <= '9' ? stored[0] - '0' + 1 : 0;
}

// Items 1..10 store "0".."9", so firstZoneItem reads them back; any other item stores "-".
std::string firstZoneStored(int item) { return item >= 1 && item <= 10 ? std::string(1, char('0' + item - 1)) : "-"; }

}  // namespace klv
