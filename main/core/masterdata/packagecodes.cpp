/*
 * Lists and changes a service package's place choices in csomag.db as seen through its dialling
 * codes. Each method opens the shared folder itself. The writing methods run in one transaction
 * and resolve names through findOrCreatePlace, so an unknown name becomes a new helynev.db row in
 * that transaction. A tariff is identified by package and Pr_ID and is named by its newest
 * version. tariffValues turns an optional choice into the stored PR_Kod text and Sp_mod.
 */
#include "main/core/masterdata/packagecodes.h"

#include "main/core/masterdata/places.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"

namespace klv {

namespace {

// The newest version of every tariff: the one the lists name it by.
constexpr const char* kNewestTariffs = R"((SELECT "Szolg_ID", "Pr_ID", "DESR",
    MAX(COALESCE("VALID", '3000-01-01')) AS "VALID" FROM "tblDij.db" GROUP BY "Szolg_ID", "Pr_ID"))";

// Reads the first column of every row as text, in the query's order.
std::vector<std::string> texts(Database& db, const std::string& sql)
{
    Statement st = db.prepare(sql);
    std::vector<std::string> out;
    while (st.next())
        out.push_back(st.field(0).text());
    return out;
}

std::pair<std::string, int> tariffValues(int package, const std::optional<TariffChoice>& tariff)
{
    // Without a chosen tariff the choice points at tariff "0" of the package itself; tariff 12 of
    // package 4 gives {"12", 4}.
    if (!tariff)
        return {"0", package};
    return {std::to_string(tariff->number), tariff->package};
}

}  // namespace

std::vector<PackageCodeLine> PackageCodes::lines(int package, CodeKind kind, PackageCodeOrder order) const
{
    // Name order sorts by place name and Tariff order by DESR then place name, each ending on the
    // code so ties keep a fixed order.
    const char* orderBy = order == PackageCodeOrder::Code ? R"(k."KOD")"
        : order == PackageCodeOrder::Name                 ? R"("hely1", k."KOD")"
                                                          : R"(t."DESR", "hely1", k."KOD")";
    Database db(folder_);
    Statement st =
        db.prepare(std::string(R"(SELECT k."KOD", h1."Hely" AS "hely1", h2."Hely" AS "hely2", t."DESR",
                                 c."Sp_mod" FROM "kodok.db" k
                                 JOIN "csomag.db" c ON c."Hely_ID" = k."Hely_ID" AND c."SP_ID" = :pkg
                                 LEFT JOIN "helynev.db" h1 ON h1."Hely_ID" = c."Hely_ID"
                                 LEFT JOIN "helynev.db" h2 ON h2."Hely_ID" = c."Hely_ID_Mod"
                                 LEFT JOIN )")
                   + kNewestTariffs + R"( t ON CAST(t."Pr_ID" AS TEXT) = TRIM(c."PR_Kod") AND t."Szolg_ID" = c."Sp_mod"
                                 WHERE )"
                   + codeKindCondition(kind, R"(k."KOD")") + " ORDER BY " + orderBy);
    st.bind("pkg", package);
    std::vector<PackageCodeLine> out;
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text(), st.field(2).text(), st.field(3).text(),
                       static_cast<int>(st.field(4).integer())});
    return out;
}

std::vector<TariffChoice> PackageCodes::tariffs() const
{
    Database db(folder_);
    // kNewestTariffs gives one row per package and tariff number; the left join keeps tariffs
    // whose package has no szolg.db row.
    Statement st = db.prepare(std::string(R"(SELECT t."Szolg_ID", t."Pr_ID", t."DESR", s."SZ_NEV" FROM )")
                              + kNewestTariffs + R"( t LEFT JOIN "szolg.db" s ON s."SZ_AZON" = t."Szolg_ID"
                                 ORDER BY t."Szolg_ID", t."DESR", t."Pr_ID")");
    std::vector<TariffChoice> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), static_cast<int>(st.field(1).integer()),
                       st.field(2).text().substr(0, 30), st.field(3).text()});
    return out;
}

std::vector<std::string> PackageCodes::codePlaceNames() const
{
    Database db(folder_);
    // Going through kodok.db limits the list to places with at least one code; DISTINCT removes
    // the repeats the join produces.
    return texts(db, R"(SELECT DISTINCT h."Hely" FROM "helynev.db" h JOIN "kodok.db" k ON k."Hely_ID" = h."Hely_ID"
                        WHERE h."Hely" IS NOT NULL ORDER BY h."Hely")");
}

std::vector<std::string> PackageCodes::placeNames() const
{
    Database db(folder_);
    return texts(db, R"(SELECT "Hely" FROM "helynev.db" WHERE "Hely" IS NOT NULL ORDER BY "Hely")");
}

void PackageCodes::add(RightProof<rights::TavKod> right, int package, const std::string& name,
                       const std::string& shownName, const std::optional<TariffChoice>& tariff)
{
    // Checked before the database is opened.
    if (name.empty())
        throw Refused("@cNoPlace");
    const auto [number, owner] = tariffValues(package, tariff);
    Database db(folder_);
    Transaction tx(db);
    const int place = findOrCreatePlace(right, db, name);
    // An empty shown name makes the place its own shown place.
    const int shown = shownName.empty() ? place : findOrCreatePlace(right, db, shownName);
    Statement has = db.prepare(R"(SELECT COUNT(*) FROM "csomag.db" WHERE "Hely_ID" = :hely AND "SP_ID" = :pkg)");
    has.bind("hely", place).bind("pkg", package);
    // An existing choice gets only the new tariff and keeps its shown place; shownName is used
    // only when a new row is inserted.
    if (has.next() && has.field(0).integer() > 0)
        db.execute(
            R"(UPDATE "csomag.db" SET "PR_Kod" = :pr, "Sp_mod" = :spmod WHERE "Hely_ID" = :hely AND "SP_ID" = :pkg)",
            {{"pr", number}, {"spmod", owner}, {"hely", place}, {"pkg", package}});
    else
        db.execute(R"(INSERT INTO "csomag.db" ("Hely_ID", "SP_ID", "Hely_ID_Mod", "PR_Kod", "Sp_mod")
                      VALUES (:hely, :pkg, :mod, :pr, :spmod))",
                   {{"hely", place}, {"pkg", package}, {"mod", shown}, {"pr", number}, {"spmod", owner}});
    tx.commit();
}

void PackageCodes::edit(RightProof<rights::TavKod> right, int package, const std::vector<PackageCodeLine>& selected,
                        PackageCodeChanges changes, const std::string& name, const std::string& shownName,
                        const std::optional<TariffChoice>& tariff)
{
    // An edit that changes neither name applies the tariff: flags {false, false, false} become a
    // tariff change.
    if (!changes.name && !changes.shownName)
        changes.tariff = true;
    const auto [number, owner] = tariffValues(package, tariff);
    Database db(folder_);
    Transaction tx(db);
    // Prepared once for all lines; reset after each read so the next line's bind starts afresh.
    Statement has = db.prepare(R"(SELECT COUNT(*) FROM "csomag.db" WHERE "Hely_ID" = :hely AND "SP_ID" = :pkg)");
    for (const PackageCodeLine& line : selected) {
        // The old shown place, 0 when its name is not found, goes into the UPDATE's WHERE, so only
        // the row with that shown place changes.
        const int oldShown = findPlace(db, line.shownPlace).value_or(0);
        int place = findPlace(db, line.place).value_or(0);
        // A changed name moves the line to the named place. If that place already has a choice,
        // the else-if below skips it and nothing changes; otherwise a new choice is inserted.
        if (changes.name) {
            if (name.empty())
                throw Refused("@cNoPlace");
            place = findOrCreatePlace(right, db, name);
        }
        // The shown place of a new choice, or of one whose shown name was changed.
        const auto newShown = [&] { return shownName.empty() ? place : findOrCreatePlace(right, db, shownName); };
        has.bind("hely", place).bind("pkg", package);
        has.next();
        const bool exists = has.field(0).integer() > 0;
        has.reset();
        // A new choice takes newShown() and the tariff values whichever flags are set.
        if (!exists) {
            db.execute(R"(INSERT INTO "csomag.db" ("Hely_ID", "SP_ID", "Hely_ID_Mod", "PR_Kod", "Sp_mod")
                          VALUES (:hely, :pkg, :mod, :pr, :spmod))",
                       {{"hely", place}, {"pkg", package}, {"mod", newShown()}, {"pr", number}, {"spmod", owner}});
        } else if (!changes.name && (changes.shownName || changes.tariff)) {
            std::string sets;
            Params p{{"hely", place}, {"old", oldShown}, {"pkg", package}};
            if (changes.shownName) {
                sets = R"("Hely_ID_Mod" = :mod)";
                p.emplace_back("mod", newShown());
            }
            if (changes.tariff) {
                // With both parts changed the list reads "Hely_ID_Mod" = :mod, "PR_Kod" = :pr,
                // "Sp_mod" = :spmod.
                sets += std::string(sets.empty() ? "" : ", ") + R"("PR_Kod" = :pr, "Sp_mod" = :spmod)";
                p.emplace_back("pr", number);
                p.emplace_back("spmod", owner);
            }
            db.execute(R"(UPDATE "csomag.db" SET )" + sets
                           + R"( WHERE "Hely_ID" = :hely AND "Hely_ID_Mod" = :old AND "SP_ID" = :pkg)",
                       p);
        }
    }
    tx.commit();
}

void PackageCodes::remove(RightProof<rights::TavKod>, int package, const std::vector<std::string>& codes)
{
    Database db(folder_);
    Transaction tx(db);
    Statement del = db.prepare(R"(DELETE FROM "csomag.db" WHERE "SP_ID" = :pkg
                                  AND "Hely_ID" = (SELECT "Hely_ID" FROM "kodok.db" WHERE "KOD" = :kod))");
    for (const std::string& code : codes) {
        del.bind("pkg", package).bind("kod", code);
        del.run();
    }
    tx.commit();
}

}  // namespace klv
