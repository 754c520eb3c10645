/*
 * Clones one service package into another in a single transaction, in two passes. It first reads
 * the source's current tariff ids and its csomag.db place choices into memory. It then inserts the
 * choices under the target and copies each current tariff row under the target, reporting each
 * pass's progress after every row.
 */
#include "main/core/masterdata/packageclone.h"

#include "platform/store/database.h"

#include <vector>

namespace klv {

namespace {

struct PlaceChoice {
    // The four csomag.db columns are held as Values so they are written back as read, NULLs
    // included.
    Value place, shownPlace, tariff, tariffPackage;
};

}  // namespace

void clonePackage(RightProof<rights::Szolg>, const std::string& sharedDataPath, int source, int target,
                  const CloneProgress& progress)
{
    Database db(sharedDataPath);
    Transaction tx(db);
    std::vector<int64_t> current;
    {
        Statement st = db.prepare(R"(SELECT "Pr_ID" FROM "tblDij.db" WHERE "Szolg_ID" = :src
                                     AND COALESCE("VALID", '3000-01-01') = '3000-01-01' ORDER BY "Pr_ID")");
        st.bind("src", source);
        while (st.next())
            current.push_back(st.field(0).integer());
    }
    std::vector<PlaceChoice> choices;
    {
        Statement st =
            db.prepare(R"(SELECT "Hely_ID", "Hely_ID_Mod", "PR_Kod", "Sp_mod" FROM "csomag.db" WHERE "SP_ID" = :src)");
        st.bind("src", source);
        while (st.next())
            choices.push_back({st.field(0).value(), st.field(1).value(), st.field(2).value(), st.field(3).value()});
    }
    Statement insert = db.prepare(R"(INSERT INTO "csomag.db" ("Hely_ID", "SP_ID", "Hely_ID_Mod", "PR_Kod", "Sp_mod")
                                     VALUES (:hely, :sp, :mod, :pr, :spmod))");
    for (size_t n = 0; n < choices.size(); ++n) {
        const PlaceChoice& c = choices[n];
        // With source 5 and target 9, a choice whose Sp_mod is 5 gets 9, while one whose Sp_mod is
        // 3 keeps 3.
        const bool own = c.tariffPackage == Value(int64_t{source});
        insert.bind("hely", c.place)
            .bind("sp", target)
            .bind("mod", c.shownPlace)
            .bind("pr", c.tariff)
            .bind("spmod", own ? Value(target) : c.tariffPackage);
        insert.run();
        if (progress)
            progress(0, static_cast<int>((n + 1) * 100 / choices.size()));
    }
    // Each name gets a leading ", " so the list can follow the three fixed columns both in the
    // insert list and in the select.
    std::string columns;
    for (const char* c :
         {"ID", "DESR", "Kedv", "Egyseghossz", "ZONAK", "IMOD", "ITIME", "ELSO_IMP", "ELSO_SEC", "ELSO_DIJ", "DIJCSOP"})
        columns += std::string(", ") + quoteIdent(c);
    // Adds the paired columns A0, I0 through A9, I9.
    for (int z = 0; z < 10; ++z)
        columns += ", " + quoteIdent("A" + std::to_string(z)) + ", " + quoteIdent("I" + std::to_string(z));
    // The copy always gets VALID '3000-01-01', so it is current even when the source row held
    // null.
    Statement copy = db.prepare(R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID")" + columns
                                + R"() SELECT :pkg, "Pr_ID", '3000-01-01')" + columns
                                + R"( FROM "tblDij.db" WHERE "Szolg_ID" = :src AND "Pr_ID" = :nr
                                     AND COALESCE("VALID", '3000-01-01') = '3000-01-01')");
    for (size_t n = 0; n < current.size(); ++n) {
        copy.bind("pkg", target).bind("src", source).bind("nr", current[n]);
        copy.run();
        if (progress)
            progress(1, static_cast<int>((n + 1) * 100 / current.size()));
    }
    tx.commit();
}

}  // namespace klv
