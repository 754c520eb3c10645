/*
 * Opens the site folder's store and, in one transaction, gives the root group the site's default
 * package and resets trunk-port groups and cost-centre codes that point at rows no longer present.
 */
#include "main/core/sites/sitereferences.h"

#include "main/core/masterdata/trunkgroups.h"
#include "platform/store/database.h"

namespace klv {

void cleanUpSiteReferences(const std::string& siteFolder, int sysDefSzolg)
{
    Database db(siteFolder);
    Transaction tx(db);
    // The root cost centre has no code (NULL): a NULL in a NOT IN list would match nothing.
    db.execute(R"(UPDATE "pabx4.dbf" SET grp = 0
                  WHERE grp NOT IN (SELECT id FROM "cogrp.db" WHERE id IS NOT NULL))");
    setSiteGroupPackage(db, sysDefSzolg);
    // A cleared cost centre is written as a single space, not as an empty string or NULL; the same
    // value is bound to all three updates.
    const Params blank{{"blank", " "}};
    db.execute(R"(UPDATE "mellek.dbf" SET csoport = :blank
                  WHERE csoport NOT IN (SELECT kod FROM "csoport.dbf" WHERE kod IS NOT NULL))",
               blank);
    db.execute(R"(UPDATE "pinkod.dbf" SET id = :blank
                  WHERE id NOT IN (SELECT kod FROM "csoport.dbf" WHERE kod IS NOT NULL))",
               blank);
    db.execute(R"(UPDATE "pabx4.dbf" SET csop = :blank
                  WHERE csop NOT IN (SELECT kod FROM "csoport.dbf" WHERE kod IS NOT NULL))",
               blank);
    tx.commit();
}

}  // namespace klv
