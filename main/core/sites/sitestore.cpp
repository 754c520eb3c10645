/*
 * Reads and writes the site rows of SYS.DBF in one folder through SiteStore, which opens a fresh
 * Database on every call. Lookups go through one(), which returns the first matching row in table
 * order, mapped by readRecord. Appends build their columns with defaultColumns and let insert()
 * turn the names into an INSERT with named placeholders. Calls that change sites take a RightProof
 * for the sites right, and the ones that write a Dir check it with requireSiteDir first. Two free
 * functions carry changes to a collection root: copySitesTo swaps in a full copy of the table, and
 * renameInDownloadSchedule follows a rename in letolt.db.
 */
#include "main/core/sites/sitestore.h"

#include "platform/fs/fsresult.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/store/database.h"

namespace klv {

namespace {

SysRecord readRecord(const Statement& q)
{
    SysRecord r;
    r.SysName = q["SysName"].text();
    r.Dir = q["Dir"].text();
    r.Nod = q["Nod"].text();
    r.Telszam = q["Telszam"].text();
    r.Tel2 = q["Tel2"].text();
    r.TIPUS = q["TIPUS"].text();
    r.ONLINE = q["ONLINE"].text();
    r.PRK = q["PRK"].text();
    // CITY is stored as an integer: a NULL becomes the empty string and a number becomes its
    // decimal text, so 7 reads as "7".
    r.CITY = q["CITY"].isNull() ? std::string() : std::to_string(q["CITY"].integer());
    r.DefMelImpd = q["DefMelImpd"].real();
    r.DefMelFizm = q["DefMelFizm"].text();
    r.DefPinImpd = q["DefPinImpd"].real();
    r.DefPinFizm = q["DefPinFizm"].text();
    r.DefAccImpd = q["DefAccImpd"].real();
    r.DefAccFizm = q["DefAccFizm"].text();
    r.DefCoMint = static_cast<int>(q["DefCoMint"].integer());
    r.DefCoMaxt = static_cast<int>(q["DefCoMaxt"].integer());
    r.DefCoMod = q["DefCoMod"].boolean();
    r.ROUTE = q["ROUTE"].text();
    r.Pinfigyel = q["Pinfigyel"].boolean();
    r.AccFigyel = q["AccFigyel"].boolean();
    r.DefImpDij = q["DefImpDij"].real();
    r.ExtWatch = static_cast<int>(q["ExtWatch"].integer());
    r.ImpMod = q["ImpMod"].boolean();
    r.V24 = q["V24"].real();
    r.ComPort = q["ComPort"].text();
    r.ComSpeed = q["ComSpeed"].text();
    r.Manualis = q["Manualis"].boolean();
    r.DefKorz = q["DefKorz"].text();
    r.DLIDO = static_cast<int>(q["DLIDO"].integer());
    r.DLNAP = static_cast<int>(q["DLNAP"].integer());
    r.DLOLD = static_cast<int>(q["DLOLD"].integer());
    r.DefCOElof = q["DefCOElof"].real();
    r.DefMelElof = q["DefMelElof"].real();
    r.DefCoLevon = static_cast<int>(q["DefCoLevon"].integer());
    r.DefSzolg = static_cast<int>(q["DefSzolg"].integer());
    r.Sys_ID = static_cast<int>(q["Sys_ID"].integer());
    return r;
}

std::optional<SysRecord> one(const std::string& folder, const std::string& where, const Params& params)
{
    Database db(folder);
    // `where` is pasted into the SQL text and only gets the fixed clauses of byId, byName and
    // first, while values go through params. With several matches, ORDER BY rowid LIMIT 1 returns
    // the earliest row, e.g. the first of two rows sharing a name.
    Statement q = db.prepare(R"(SELECT * FROM "SYS.DBF" )" + where + " ORDER BY rowid LIMIT 1");
    q.bindAll(params);
    if (!q.next())
        return std::nullopt;
    return readRecord(q);
}

Value cityValue(const std::string& city)
{
    // Reverses the text form that readRecord makes: empty text is stored as NULL.
    if (city.empty())
        return Value();
    try {
        // std::stoll reads leading digits, so "12x" stores 12; text without leading digits, or out
        // of long long range, throws and is stored as NULL.
        return Value(static_cast<int64_t>(std::stoll(city)));
    } catch (const std::exception&) {
        return Value();
    }
}

// The columns that the site defaults of a new site and of the first-run site share.
Params defaultColumns(const SysRecord& r)
{
    // Leaves out Telszam, Tel2, PRK, CITY, DefKorz and DefSzolg; appendAll adds those, appendNew
    // does not, so they stay unset in its rows.
    return {{"SysName", r.SysName},
            {"Dir", r.Dir},
            {"Nod", r.Nod},
            {"TIPUS", r.TIPUS},
            {"ONLINE", r.ONLINE},
            {"ROUTE", r.ROUTE},
            {"DefMelImpd", r.DefMelImpd},
            {"DefMelFizm", r.DefMelFizm},
            {"DefMelElof", r.DefMelElof},
            {"ExtWatch", r.ExtWatch},
            {"DefPinImpd", r.DefPinImpd},
            {"DefPinFizm", r.DefPinFizm},
            {"Pinfigyel", r.Pinfigyel},
            {"DefAccImpd", r.DefAccImpd},
            {"DefAccFizm", r.DefAccFizm},
            {"AccFigyel", r.AccFigyel},
            {"DefCoMint", r.DefCoMint},
            {"DefCoMaxt", r.DefCoMaxt},
            {"DefCoMod", r.DefCoMod},
            {"DefCOElof", r.DefCOElof},
            {"DefCoLevon", r.DefCoLevon},
            {"ImpMod", r.ImpMod},
            {"DefImpDij", r.DefImpDij},
            {"V24", r.V24},
            {"ComPort", r.ComPort},
            {"ComSpeed", r.ComSpeed},
            {"Manualis", r.Manualis},
            {"DLIDO", r.DLIDO},
            {"DLNAP", r.DLNAP},
            {"DLOLD", r.DLOLD},
            {"Sys_ID", r.Sys_ID}};
}

void insert(const std::string& folder, const Params& columns)
{
    std::string names;
    std::string values;
    for (const auto& [name, value] : columns) {
        // Builds the column list and a matching list of named placeholders. For example, SysName
        // and Dir give quoteIdent("SysName"), quoteIdent("Dir") and :SysName, :Dir, which bind to
        // the same Params by name.
        names += (names.empty() ? "" : ", ") + quoteIdent(name);
        values += (values.empty() ? ":" : ", :") + name;
    }
    Database db(folder);
    db.execute(R"(INSERT INTO "SYS.DBF" ()" + names + ") VALUES (" + values + ")", columns);
}

}  // namespace

void requireSiteDir(const std::string& dir)
{
    if (!siteDirName(dir))
        throw FileError(invalidSiteFolderText(dir));
}

std::vector<SiteItem> SiteStore::list() const
{
    std::vector<SiteItem> out;
    Database db(folder_);
    // Orders by rowid, the same order one() uses, so list()[0] is the row that first() returns.
    Statement q = db.prepare(R"(SELECT SysName, Sys_ID FROM "SYS.DBF" ORDER BY rowid)");
    while (q.next())
        out.push_back({q["SysName"].text(), static_cast<int>(q["Sys_ID"].integer())});
    return out;
}

bool SiteStore::empty() const
{
    Database db(folder_);
    Statement q = db.prepare(R"(SELECT 1 FROM "SYS.DBF" LIMIT 1)");
    return !q.next();
}

std::optional<SysRecord> SiteStore::byId(int sysId) const
{
    // Nothing here keeps Sys_ID unique; with duplicates the earliest row is returned.
    return one(folder_, "WHERE Sys_ID = :id", {{"id", sysId}});
}

std::optional<SysRecord> SiteStore::byName(const std::string& name) const
{
    return one(folder_, "WHERE SysName = :name", {{"name", name}});
}

std::optional<SysRecord> SiteStore::first() const { return one(folder_, "", {}); }

bool SiteStore::nameExists(const std::string& name) const { return byName(name).has_value(); }

int SiteStore::nextId() const
{
    Database db(folder_);
    Statement q = db.prepare(R"(SELECT MAX(Sys_ID) AS M FROM "SYS.DBF")");
    // MAX over an empty table still yields one row, whose M is NULL, so next() needs no check.
    q.next();
    // Gaps are not reused: ids 1 and 4 give 5, and deleting the highest row lets its id be handed
    // out again.
    return q["M"].isNull() ? 1 : static_cast<int>(q["M"].integer()) + 1;
}

void SiteStore::appendAll(const SysRecord& r)
{
    Params columns = defaultColumns(r);
    // Adds the six columns that defaultColumns leaves out; CITY is turned back into an integer or
    // NULL.
    columns.insert(columns.end(),
                   {{"Telszam", r.Telszam},
                    {"Tel2", r.Tel2},
                    {"PRK", r.PRK},
                    {"CITY", cityValue(r.CITY)},
                    {"DefKorz", r.DefKorz},
                    {"DefSzolg", r.DefSzolg}});
    insert(folder_, columns);
}

void SiteStore::appendNew(RightProof<rights::Sites>, const SysRecord& r)
{
    // The folder name is checked before insert, so a rejected Dir leaves SYS.DBF unchanged.
    requireSiteDir(r.Dir);
    insert(folder_, defaultColumns(r));
}

void SiteStore::saveSettings(RightProof<rights::Sites>, const std::string& name, const SysRecord& r)
{
    requireSiteDir(r.Dir);
    Database db(folder_);
    // Rows are matched by name, not by Sys_ID: every row with that name is updated, and no
    // matching row means no change and no error.
    db.execute(R"(UPDATE "SYS.DBF" SET TIPUS = :tipus, Nod = :nod, ROUTE = :route, Dir = :dir, V24 = :v24,
                  Telszam = :telszam, Tel2 = :tel2, ONLINE = :online, Pinfigyel = :pinfigyel,
                  AccFigyel = :accfigyel, DefMelImpd = :melimpd, DefPinImpd = :pinimpd,
                  DefAccImpd = :accimpd, DefMelFizm = :melfizm, DefPinFizm = :pinfizm,
                  DefAccFizm = :accfizm, DefCoMint = :comint, DefCoMaxt = :comaxt, DefCoMod = :comod,
                  DefImpDij = :impdij, ExtWatch = :extwatch, ImpMod = :impmod, ComPort = :comport,
                  ComSpeed = :comspeed, Manualis = :manualis, DefCOElof = :coelof,
                  DefMelElof = :melelof, DefCoLevon = :colevon
                  WHERE SysName = :name)",
               {{"tipus", r.TIPUS},
                {"nod", r.Nod},
                {"route", r.ROUTE},
                {"dir", r.Dir},
                {"v24", r.V24},
                {"telszam", r.Telszam},
                {"tel2", r.Tel2},
                {"online", r.ONLINE},
                {"pinfigyel", r.Pinfigyel},
                {"accfigyel", r.AccFigyel},
                {"melimpd", r.DefMelImpd},
                {"pinimpd", r.DefPinImpd},
                {"accimpd", r.DefAccImpd},
                {"melfizm", r.DefMelFizm},
                {"pinfizm", r.DefPinFizm},
                {"accfizm", r.DefAccFizm},
                {"comint", r.DefCoMint},
                {"comaxt", r.DefCoMaxt},
                {"comod", r.DefCoMod},
                {"impdij", r.DefImpDij},
                {"extwatch", r.ExtWatch},
                {"impmod", r.ImpMod},
                {"comport", r.ComPort},
                {"comspeed", r.ComSpeed},
                {"manualis", r.Manualis},
                {"coelof", r.DefCOElof},
                {"melelof", r.DefMelElof},
                {"colevon", r.DefCoLevon},
                {"name", name}});
}

void SiteStore::rename(RightProof<rights::Sites>, const std::string& oldName, const std::string& newName)
{
    Database db(folder_);
    // Every row named oldName is renamed; no matching row gives no change and no error.
    db.execute(R"(UPDATE "SYS.DBF" SET SysName = :new WHERE SysName = :old)", {{"new", newName}, {"old", oldName}});
}

void SiteStore::remove(RightProof<rights::Sites>, const std::string& name)
{
    Database db(folder_);
    // Deletes every row of that name; the site's folder and its tables are not touched here.
    db.execute(R"(DELETE FROM "SYS.DBF" WHERE SysName = :name)", {{"name", name}});
}

void copySitesTo(RightProof<rights::Sites>, const SiteStore& store, const std::string& routeFolder)
{
    Database source(store.folder());
    Database target(routeFolder);
    const char* fresh = "SYS_copy.DBF";
    // Drops a leftover copy from an earlier run, so that copyTable starts on a free name.
    target.dropTable(fresh);
    // Only the drop and the rename below share the transaction; if the copy throws, the root's
    // SYS.DBF is never dropped.
    source.copyTable(kSysTable, fresh, &target);
    Transaction tx(target);
    target.dropTable(kSysTable);
    target.renameTable(fresh, kSysTable);
    tx.commit();
}

void renameInDownloadSchedule(RightProof<rights::Sites>, const std::string& routeFolder, const std::string& oldName,
                              const std::string& newName)
{
    // Only a folder that already keeps tables is looked at: no store is created there.
    if (!paths::fileExists(paths::joinPath(routeFolder, kStoreFileName)))
        return;
    Database db(routeFolder);
    if (!db.tableExists("letolt.db"))
        return;
    // SYSID holds site names here, so the rename matches by name and changes every row of the old
    // name.
    db.execute(R"(UPDATE "letolt.db" SET SYSID = :new WHERE SYSID = :old)", {{"new", newName}, {"old", oldName}});
}

}  // namespace klv
