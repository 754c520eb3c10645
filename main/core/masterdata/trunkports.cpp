/*
 * Lists, regroups, deletes and searches the trunk-port rows of a site folder, each call on its own
 * Database. A port's group is its GRP value, and an empty GRP or one below 1 means the ungrouped
 * ports listed as group 0.
 */
#include "main/core/masterdata/trunkports.h"

#include "platform/store/database.h"

namespace klv {

std::vector<TrunkPort> TrunkPorts::current(int group) const
{
    Database db(folder_);
    // A row without Valid counts as current. Ordering by Port, then rowid, keeps a port's
    // duplicate current rows in table order. The selected columns follow the order of TrunkPort's
    // members.
    Statement st = db.prepare(
        std::string(R"(SELECT "Port", "Telszam", "Imp", "TMin", "levon", "TMax", "Elofiz", rowid FROM "pabx4.dbf"
                       WHERE COALESCE("Valid", '3000-01-01') = '3000-01-01' AND )")
        + (group > 0 ? R"("GRP" = :grp)" : R"(COALESCE("GRP", 0) < 1)") + R"( ORDER BY "Port", rowid)");
    if (group > 0)
        st.bind("grp", group);
    std::vector<TrunkPort> out;
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text(), st.field(2).boolean(),
                       static_cast<int>(st.field(3).integer()), static_cast<int>(st.field(4).integer()),
                       static_cast<int>(st.field(5).integer()), st.field(6).real(), st.field(7).integer()});
    return out;
}

void TrunkPorts::move(RightProof<rights::CoGroup>, const std::vector<std::string>& ports, int group)
{
    Database db(folder_);
    Transaction tx(db);
    // There is no Valid condition, so every version of each port moves; the one statement is
    // rebound and run per port.
    Statement st = db.prepare(R"(UPDATE "pabx4.dbf" SET "GRP" = :grp WHERE "Port" = :port)");
    for (const std::string& port : ports) {
        st.bind("grp", group).bind("port", port);
        st.run();
    }
    tx.commit();
}

std::vector<ShownUnit> TrunkPorts::remove(RightProof<rights::CoGroup>, const std::vector<ShownUnit>& ports)
{
    Database db(folder_);
    return deleteShownUnits(db, "pabx4.dbf", "Port", "Telszam", ports);
}

std::optional<PortMatch> TrunkPorts::find(const std::string& text) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "GRP", "Port" FROM "pabx4.dbf"
                                 WHERE "Port" LIKE :pat ESCAPE '\' OR "Telszam" LIKE :pat ESCAPE '\'
                                 ORDER BY rowid LIMIT 1)");
    // escapeLike with ESCAPE '\' makes a typed % or _ match itself; the outer % signs find the
    // text anywhere.
    st.bind("pat", "%" + escapeLike(text) + "%");
    if (!st.next())
        return std::nullopt;
    const int group = static_cast<int>(st.field(0).integer());
    // GRP below 1 is reported as group 0, the group that lists ports without one.
    return PortMatch{group < 1 ? 0 : group, st.field(1).text()};
}

}  // namespace klv
