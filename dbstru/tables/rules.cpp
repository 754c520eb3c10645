// The check that makes missing rules again: a program that opens a site finds the rules of its
// tables as the table checks made them, also after an outside tool dropped them.

#include "dbstru/engine/guard.h"
#include "dbstru/engine/tablerules.h"
#include "dbstru/tables/tables.h"

#include <optional>

namespace klv::dbstru {

void chkRules(const std::string& path)
{
    std::vector<RuledTable> ruled = siteRuledTables();
    for (const auto& family : {tariffRuledTables(), profileRuledTables()})
        ruled.insert(ruled.end(), family.begin(), family.end());
    std::optional<Database> db;
    if (!guarded("kalvora.sqlite: ", [&] { db.emplace(path); }))
        return;
    for (const RuledTable& r : ruled) {
        std::vector<std::string> breaking;
        guarded(r.prefix, [&] {
            if (!db->tableExists(r.table)) {
                // The keys of a table an outside tool dropped would keep naming it.
                dropRulesOf(*db, r.table);
                return;
            }
            if (!rulesDue(*db, r.table, *r.def)) {
                breaking = doubledCurrentVersions(*db, r.table, *r.def);
                return;
            }
            Transaction tx(*db);
            breaking = keepRules(*db, r.table, *r.def);
            tx.commit();
        });
        // Said after the transaction, so that nobody waits on the message with the table locked.
        tellRowsBreakingRules(r.prefix, breaking);
    }
}

}  // namespace klv::dbstru
