#include "main/core/masterdata/chargegroups.h"

#include "main/core/masterdata/nextid.h"
#include "platform/store/database.h"

namespace klv {

std::vector<ChargeGroup> ChargeGroups::all() const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "ID", "Nev", "SAP_KOD" FROM "DIJCSOP.DB" ORDER BY "Nev", "ID")");
    std::vector<ChargeGroup> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), st.field(1).text(), st.field(2).text()});
    return out;
}

int ChargeGroups::add(const std::string& name, const std::string& sapCode)
{
    Database db(folder_);
    const int id = nextId(db, "DIJCSOP.DB", "ID");
    db.execute(R"(INSERT INTO "DIJCSOP.DB" ("ID", "Nev", "SAP_KOD") VALUES (:id, :nev, :sap))",
               {{"id", id}, {"nev", name}, {"sap", sapCode}});
    return id;
}

void ChargeGroups::update(int id, const std::string& name, const std::string& sapCode)
{
    Database db(folder_);
    db.execute(R"(UPDATE "DIJCSOP.DB" SET "Nev" = :nev, "SAP_KOD" = :sap WHERE "ID" = :id)",
               {{"nev", name}, {"sap", sapCode}, {"id", id}});
}

void ChargeGroups::remove(int id)
{
    Database db(folder_);
    db.execute(R"(DELETE FROM "DIJCSOP.DB" WHERE "ID" = :id)", {{"id", id}});
}

std::vector<ZoneName> ChargeGroups::zones() const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "ID", "Nev" FROM "tblZName.DB" ORDER BY "ID")");
    std::vector<ZoneName> out;
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text()});
    return out;
}

void ChargeGroups::renameZone(const std::string& digit, const std::string& name)
{
    Database db(folder_);
    db.execute(R"(UPDATE "tblZName.DB" SET "Nev" = :nev WHERE "ID" = :id)", {{"nev", name}, {"id", digit}});
}

}  // namespace klv
