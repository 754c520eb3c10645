/*
 * Keeps service providers (szolgn.db), their packages (szolg.db) and the links between them
 * (szolgx.db) in the shared data folder, checking the rules before each write. Every method opens
 * a fresh Database on folder_. Writes that touch more than one row run in a Transaction that is
 * committed only after the last step. Name writes go through writeName, which turns the store's
 * generic taken-name refusal into the provider or package key. Deleting a package also clears its
 * place choices and tariffs, and trunkGroupsUsing searches every site listed in sys.dbf.
 */
#include "main/core/masterdata/servicepackages.h"

#include "main/core/masterdata/nextid.h"
#include "main/core/masterdata/trunkgroups.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

namespace klv {

namespace {

// Runs a single-value query such as COUNT(*); a query that yields no row gives 0.
int64_t count(Database& db, const std::string& sql, const Params& params)
{
    Statement st = db.prepare(sql);
    st.bindAll(params);
    return st.next() ? st.field(0).integer() : 0;
}

// A provider is told apart by its name in every list of them: no other provider has it.
void checkProvider(Database& db, std::optional<int> id, const std::string& name)
{
    requireName(name);
    requireFits(db, "szolgn.db", "Nev", name);
    // Letters::Exact compares names to the letter. Passing id lets a provider being renamed keep
    // its own name, while nullopt makes any holder of the name refuse it.
    NameIndex(db, R"(SELECT "Szolg_id", "Nev" FROM "szolgn.db")", Letters::Exact)
        .requireFree(name, id, "@cProviderExists");
}

// A write of a provider's or a package's name; the table's refusal of a name another has is said
// in the words of the store's own rule.
void writeName(Database& db, const std::string& sql, const Params& params, const std::string& name, const char* column,
               const char* takenKey)
{
    try {
        underTableRules([&] { db.execute(sql, params); }, {{column, name}});
    } catch (const Refused& r) {
        // Only the generic taken-name key is reworded, keeping its detail and field. Every other
        // refusal is rethrown unchanged.
        if (r.key() == "@cNameExists")
            throw Refused(takenKey, r.detail(), r.field());
        throw;
    }
}

}  // namespace

void checkPackage(Database& db, std::optional<int> id, const std::string& name, const std::string& dialIn,
                  std::optional<int> provider)
{
    // The provider is checked first, so a package without one is refused before its name is
    // examined.
    if (!provider)
        throw Refused("@cNoProvider");
    requireName(name);
    requireFits(db, "szolg.db", "SZ_NEV", name);
    // The dial-in number is only measured against its column; a blank one is not refused here.
    requireFits(db, "szolg.db", "SZ_KOD", dialIn);
    NameIndex(db, R"(SELECT "SZ_AZON", "SZ_NEV" FROM "szolg.db")", Letters::Exact)
        .requireFree(name, id, "@cPackageExists");
}

std::vector<Provider> ServicePackages::providers() const
{
    Database db(folder_);
    // Szolg_id keeps the order stable among providers that share a name.
    Statement st = db.prepare(R"(SELECT "Szolg_id", "Nev" FROM "szolgn.db" ORDER BY "Nev", "Szolg_id")");
    std::vector<Provider> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), st.field(1).text()});
    return out;
}

bool ServicePackages::providerHasPackages(int provider) const
{
    Database db(folder_);
    return count(db, R"(SELECT COUNT(*) FROM "szolgx.db" WHERE "Szolg_id" = :id)", {{"id", provider}}) > 0;
}

int ServicePackages::addProvider(RightProof<rights::Szolg>, const std::string& name)
{
    Database db(folder_);
    Transaction tx(db);
    // The check and nextId run inside the transaction, so they see the same table state as the
    // insert that follows.
    checkProvider(db, std::nullopt, name);
    const int id = nextId(db, "szolgn.db", "Szolg_id");
    writeName(db, R"(INSERT INTO "szolgn.db" ("Szolg_id", "Nev") VALUES (:id, :nev))", {{"id", id}, {"nev", name}},
              name, "Nev", "@cProviderExists");
    tx.commit();
    return id;
}

void ServicePackages::renameProvider(RightProof<rights::Szolg>, int provider, const std::string& name)
{
    Database db(folder_);
    Transaction tx(db);
    checkProvider(db, provider, name);
    writeName(db, R"(UPDATE "szolgn.db" SET "Nev" = :nev WHERE "Szolg_id" = :id)", {{"nev", name}, {"id", provider}},
              name, "Nev", "@cProviderExists");
    tx.commit();
}

void ServicePackages::deleteProvider(RightProof<rights::Szolg>, int provider)
{
    // A provider with any linked package is refused. An id with no row deletes nothing and is not
    // refused.
    if (providerHasPackages(provider))
        throw Refused("@cProviderInUse");
    Database db(folder_);
    db.execute(R"(DELETE FROM "szolgn.db" WHERE "Szolg_id" = :id)", {{"id", provider}});
}

std::vector<ServicePackage> ServicePackages::packages() const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "SZ_AZON", "SZ_NEV", "SZ_KOD" FROM "szolg.db" ORDER BY "SZ_NEV", "SZ_AZON")");
    std::vector<ServicePackage> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), st.field(1).text(), st.field(2).text()});
    return out;
}

void ServicePackages::checkPackage(std::optional<int> id, const std::string& name, const std::string& dialIn,
                                   std::optional<int> provider) const
{
    Database db(folder_);
    // klv:: selects the free function rather than this member of the same name; no transaction is
    // opened and nothing is written.
    klv::checkPackage(db, id, name, dialIn, provider);
}

int ServicePackages::nextPackageId() const
{
    Database db(folder_);
    // The id is handed out before any write, and the caller passes it back to insertPackage.
    return nextId(db, "szolg.db", "SZ_AZON");
}

void ServicePackages::insertPackage(RightProof<rights::Szolg>, int id, const std::string& name,
                                    const std::string& dialIn, std::optional<int> provider)
{
    Database db(folder_);
    Transaction tx(db);
    // The name is checked as for a new package (no id), so any existing holder of the name refuses
    // it.
    klv::checkPackage(db, std::nullopt, name, dialIn, provider);
    writeName(db, R"(INSERT INTO "szolg.db" ("SZ_AZON", "SZ_NEV", "SZ_KOD") VALUES (:id, :nev, :kod))",
              {{"id", id}, {"nev", name}, {"kod", dialIn}}, name, "SZ_NEV", "@cPackageExists");
    // checkPackage has already refused a missing provider, so *provider holds a value here.
    db.execute(R"(INSERT INTO "szolgx.db" ("Szolg_id", "Csom_id") VALUES (:szolg, :id))",
               {{"szolg", *provider}, {"id", id}});
    tx.commit();
}

void ServicePackages::modifyPackage(RightProof<rights::Szolg>, int id, const std::string& name,
                                    const std::string& dialIn, std::optional<int> provider)
{
    Database db(folder_);
    Transaction tx(db);
    klv::checkPackage(db, id, name, dialIn, provider);
    writeName(db, R"(UPDATE "szolg.db" SET "SZ_NEV" = :nev, "SZ_KOD" = :kod WHERE "SZ_AZON" = :id)",
              {{"nev", name}, {"kod", dialIn}, {"id", id}}, name, "SZ_NEV", "@cPackageExists");
    // A package may have no link row. The link is updated when one exists and created otherwise,
    // so the package ends up linked to the provider either way.
    if (count(db, R"(SELECT COUNT(*) FROM "szolgx.db" WHERE "Csom_id" = :id)", {{"id", id}}) > 0)
        db.execute(R"(UPDATE "szolgx.db" SET "Szolg_id" = :szolg WHERE "Csom_id" = :id)",
                   {{"szolg", *provider}, {"id", id}});
    else
        db.execute(R"(INSERT INTO "szolgx.db" ("Szolg_id", "Csom_id") VALUES (:szolg, :id))",
                   {{"szolg", *provider}, {"id", id}});
    tx.commit();
}

void ServicePackages::deletePackage(RightProof<rights::Szolg>, int id)
{
    Database db(folder_);
    Transaction tx(db);
    // Place choices of other packages that price with this package's tariffs would be left
    // pointing at nothing.
    Statement users = db.prepare(R"(SELECT DISTINCT COALESCE(s."SZ_NEV", c."SP_ID") FROM "csomag.db" c
                                    LEFT JOIN "szolg.db" s ON s."SZ_AZON" = c."SP_ID"
                                    WHERE c."Sp_mod" = :id AND c."SP_ID" <> :id ORDER BY 1)");
    users.bind("id", id);
    std::string names;
    while (users.next())
        names += (names.empty() ? "" : ", ") + users.field(0).text();
    if (!names.empty())
        throw Refused("@cPackageInUse", names);
    // Dependent rows go first: place choices, then tariffs of every version, then the provider
    // link, and the package row last, all in the one transaction.
    db.execute(R"(DELETE FROM "csomag.db" WHERE "SP_ID" = :id)", {{"id", id}});
    db.execute(R"(DELETE FROM "tblDij.db" WHERE "Szolg_ID" = :id)", {{"id", id}});
    db.execute(R"(DELETE FROM "szolgx.db" WHERE "Csom_id" = :id)", {{"id", id}});
    db.execute(R"(DELETE FROM "szolg.db" WHERE "SZ_AZON" = :id)", {{"id", id}});
    tx.commit();
}

std::vector<std::string> ServicePackages::trunkGroupsUsing(int package, bool singleSite) const
{
    std::vector<std::string> out;
    Database shared(folder_);
    // Without the site list there are no sites to search, so the result is empty.
    if (!shared.tableExists("sys.dbf"))
        return out;
    Statement sites = shared.prepare(R"(SELECT "SysName", "Dir" FROM "sys.dbf" ORDER BY rowid)");
    while (sites.next()) {
        const std::string site = sites.field(0).text();
        // In single-site mode the first site row is paired with folder_ and the loop stops after
        // it. Otherwise siteFolderFor maps the Dir column, and a site with no folder or store file
        // is skipped.
        const std::optional<std::string> folder =
            singleSite ? std::optional<std::string>(folder_) : siteFolderFor(folder_, sites.field(1).text());
        if (!folder || !paths::fileExists(*folder + kStoreFileName))
            continue;
        Database db(*folder);
        if (!db.tableExists(kTrunkGroupTable))
            continue;
        Statement groups =
            db.prepare(R"(SELECT "name", "id" FROM "cogrp.db" WHERE "id_szolg" = :package ORDER BY "id")");
        groups.bind("package", package);
        while (groups.next())
            out.push_back(site + ": " + (groups.field(0).isNull() ? groups.field(1).text() : groups.field(0).text()));
        if (singleSite)
            break;
    }
    return out;
}

std::optional<int> ServicePackages::providerOf(int package) const
{
    Database db(folder_);
    // When several links exist, rowid with LIMIT 1 takes the oldest.
    Statement st = db.prepare(R"(SELECT "Szolg_id" FROM "szolgx.db" WHERE "Csom_id" = :id ORDER BY rowid LIMIT 1)");
    st.bind("id", package);
    if (!st.next() || st.field(0).isNull())
        return std::nullopt;
    return static_cast<int>(st.field(0).integer());
}

int ServicePackages::providerPackageCount(int provider) const
{
    Database db(folder_);
    return static_cast<int>(
        count(db, R"(SELECT COUNT(*) FROM "szolgx.db" WHERE "Szolg_id" = :id)", {{"id", provider}}));
}

std::vector<PlaceItem> ServicePackages::areasOf(int package) const
{
    Database db(folder_);
    if (!db.tableExists("Primer.db"))
        return {};
    Statement st = db.prepare(R"(SELECT h."Hely_ID", h."Hely" FROM "helynev.db" h
                                 JOIN "Primer.db" p ON p."Hely_id" = h."Hely_ID"
                                 JOIN "szolgx.db" x ON x."Szolg_id" = p."Szolg_id"
                                 WHERE x."Csom_id" = :id ORDER BY h."Hely", h."Hely_ID")");
    st.bind("id", package);
    std::vector<PlaceItem> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), st.field(1).text()});
    return out;
}

bool ServicePackages::canDeletePackage(int package) const
{
    // If the package's provider serves no primary area, the package can go. Otherwise the provider
    // must keep at least one other package.
    if (areasOf(package).empty())
        return true;
    const std::optional<int> provider = providerOf(package);
    return provider && providerPackageCount(*provider) > 1;
}

void ServicePackages::moveArea(RightProof<rights::Szolg>, int place, int package)
{
    const std::optional<int> provider = providerOf(package);
    // A package without a provider link leaves every area unchanged and raises no refusal.
    if (!provider)
        return;
    Database db(folder_);
    // Every Primer.db row of the place moves to the provider, whatever its code.
    db.execute(R"(UPDATE "Primer.db" SET "Szolg_id" = :szolg WHERE "Hely_id" = :hely)",
               {{"szolg", *provider}, {"hely", place}});
}

}  // namespace klv
