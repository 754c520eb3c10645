#include "calc/sitemaster.h"

#include "calc/calchelpers.h"
#include "platform/rules/registerrules.h"
#include "platform/rules/structurerules.h"
#include "platform/store/database.h"
#include "platform/text/textform.h"

#include <algorithm>

namespace klv::calc {

namespace {

const Date kCurrentVersion{3000, 1, 1};

// A code a call names, as the master tables hold codes (platform/text/textform.h): without the
// blanks around it. A row of a ruled table is found by its code as stored, to the letter: a row
// whose code has blanks around it or a control character in it is no code the rules let in, and
// no call finds it beside the unit's own row.
std::string callCode(const std::string& text) { return std::string(withoutBlanks(text)); }

// The versions of each unit in the order of their last day, a version without a readable one
// counting as current, rows of one day in table order: a call of a date belongs to the first
// version that has not ended before it, whatever order the rows were written in.
template <class Map>
void orderVersions(Map& map)
{
    for (auto& [key, rows] : map)
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.valid.value_or(kCurrentVersion) < b.valid.value_or(kCurrentVersion);
        });
}

// The codes of the map with more than one current version, in code order.
template <class Map>
void noteDoubled(const Map& map, const char* table, std::vector<SiteMaster::DoubledUnit>& out)
{
    std::vector<std::string> codes;
    for (const auto& [key, rows] : map) {
        const auto current = std::count_if(rows.begin(), rows.end(), [](const auto& r) {
            return r.valid.value_or(kCurrentVersion) == kCurrentVersion;
        });
        if (current > 1)
            codes.push_back(key);
    }
    std::sort(codes.begin(), codes.end());
    for (std::string& code : codes)
        out.push_back({table, std::move(code)});
}

template <class Row>
const Row* versionAt(const std::vector<Row>& rows, const Date& date)
{
    for (const Row& r : rows)
        if (!r.valid || !(*r.valid < date))
            return &r;
    return &rows.front();
}

template <class Map>
auto* findVersion(const Map& map, const std::string& key, const Date& date)
{
    auto it = map.find(callCode(key));
    using Row = typename Map::mapped_type::value_type;
    return it == map.end() || it->second.empty() ? static_cast<const Row*>(nullptr) : versionAt(it->second, date);
}

}  // namespace

void SiteMaster::load(Database& db)
{
    *this = SiteMaster();
    {
        Statement st =
            db.prepare("SELECT Port, Csop, Imp, TMin, TMax, levon, GRP, Valid FROM \"pabx4.dbf\" ORDER BY rowid");
        while (st.next())
            trunkPorts_[callCode(st.field(0).text())].push_back(
                TrunkPortRow{st.field(7).date(), st.field(1).text(), st.field(2).boolean(), st.field(3).integer(),
                             st.field(4).integer(), st.field(5).integer(), st.field(6).integer()});
    }
    {
        Statement st = db.prepare("SELECT id, id_szolg, alv, belso, prk FROM \"cogrp.db\" ORDER BY rowid");
        while (st.next())
            trunkGroups_.emplace(st.field(0).integer(),
                                 TrunkGroup{st.field(1).integer(), st.field(2).boolean(), st.field(3).boolean(),
                                            callCode(st.field(4).text())});
    }
    {
        Statement st =
            db.prepare("SELECT Mellek, Csoport, ImpDij, Beszedjegy, Nev, Valid FROM \"mellek.dbf\" ORDER BY rowid");
        while (st.next())
            extensions_[st.field(0).text()].push_back(ExtensionRow{
                st.field(5).date(), st.field(1).text(), st.field(2).real(), st.field(3).boolean(), st.field(4).text()});
    }
    {
        Statement st = db.prepare("SELECT Kod, ID, ImpDij, Valid FROM \"pinkod.dbf\" ORDER BY rowid");
        while (st.next())
            pins_[st.field(0).text()].push_back(PinRow{st.field(3).date(), st.field(1).text(), st.field(2).real()});
    }
    {
        Statement st = db.prepare("SELECT Kod FROM \"account.dbf\"");
        while (st.next())
            accounts_.insert(st.field(0).text());
    }
    {
        Statement st = db.prepare("SELECT Kod, KODTBL FROM \"csoport.dbf\" ORDER BY rowid");
        while (st.next())
            costCentres_.emplace(st.field(0).text(), callCode(st.field(1).text()));
    }
    orderVersions(trunkPorts_);
    orderVersions(extensions_);
    orderVersions(pins_);
    noteDoubled(extensions_, "mellek.dbf", doubled_);
    noteDoubled(pins_, "pinkod.dbf", doubled_);
    noteDoubled(trunkPorts_, "pabx4.dbf", doubled_);
    customers_.load(db);
}

const TrunkPortRow* SiteMaster::trunkPort(const std::string& port, const Date& date) const
{
    return findVersion(trunkPorts_, port, date);
}

const TrunkGroup* SiteMaster::trunkGroup(int64_t id) const
{
    auto it = trunkGroups_.find(id);
    return it == trunkGroups_.end() ? nullptr : &it->second;
}

const ExtensionRow* SiteMaster::extension(const std::string& ext, const Date& date) const
{
    return findVersion(extensions_, ext, date);
}

const PinRow* SiteMaster::pin(const std::string& code, const Date& date) const
{
    return findVersion(pins_, code, date);
}

bool SiteMaster::hasAccount(const std::string& code) const { return accounts_.contains(callCode(code)); }

bool SiteMaster::hasCostCentre(const std::string& code) const { return costCentres_.contains(callCode(code)); }

const std::string* SiteMaster::costCentreTable(const std::string& code) const
{
    auto it = costCentres_.find(callCode(code));
    return it == costCentres_.end() ? nullptr : &it->second;
}

void SiteMaster::addTrunkPort(const NewTrunkPort& given)
{
    NewTrunkPort p = given;
    p.port = callCode(p.port);
    trunkPorts_[p.port].push_back(TrunkPortRow{kCurrentVersion, "", p.metered, p.minTime, p.maxTime, p.deduction, 0});
    registrations_.push_back({"(ProcPabx) ",
                              true,
                              "INSERT INTO \"pabx4.dbf\" (PORT, TELSZAM, IMP, TMIN, TMAX, LEVON, ELOFIZ, GRP, VALID) "
                              "VALUES (:port, :telszam, :imp, :tmin, :tmax, :levon, :elofiz, :grp, :valid)",
                              {{"port", p.port},
                               {"telszam", p.port},
                               {"imp", p.metered},
                               {"tmin", p.minTime},
                               {"tmax", p.maxTime},
                               {"levon", p.deduction},
                               {"elofiz", p.subscription},
                               {"grp", 0},
                               {"valid", kCurrentVersion}},
                              {},
                              {}});
}

void SiteMaster::addExtension(const NewExtension& given, bool guarded)
{
    NewExtension e = given;
    e.extension = callCode(e.extension);
    // Later calls of the run take the unit as registered, also when its rule refuses it: the
    // refusal is told once.
    extensions_[e.extension].push_back(ExtensionRow{kCurrentVersion, e.costCentre, e.priceFactor, false, e.extension});
    registrations_.push_back(
        {"(ProcMell) ",
         guarded,
         "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, Fizmod, ImpDij, LastCall, Beszedjegy, Elof, Valid, Nod, "
         "MIdoKezd, MIdoBef) VALUES (:mellek, :nev, :csoport, :fizmod, :impdij, :lastcall, :beszedjegy, :elof, "
         ":valid, :nod, :midokezd, :midobef)",
         {{"mellek", e.extension},
          {"nev", e.extension},
          {"csoport", e.costCentre},
          {"fizmod", e.payment},
          {"impdij", e.priceFactor},
          {"lastcall", e.lastCall},
          {"beszedjegy", false},
          {"elof", e.subscription},
          {"valid", kCurrentVersion},
          {"nod", e.node},
          {"midokezd", 0},
          {"midobef", 86399}},
         [e](Database& site) {
             checkNewUnit(site, UnitTable::Extensions, e.extension,
                          UnitTexts{.name = e.extension, .group = e.costCentre});
         },
         unitTableName(UnitTable::Extensions)});
}

void SiteMaster::setLastCall(const std::string& ext, const Date& date, bool guarded)
{
    lastCalls_.insert_or_assign(callCode(ext), LastCall{date, guarded});
}

void SiteMaster::addPin(const NewPin& given)
{
    NewPin p = given;
    p.code = callCode(p.code);
    pins_[p.code].push_back(PinRow{kCurrentVersion, "", p.priceFactor});
    registrations_.push_back(
        {"(ProcPin) ",
         true,
         "INSERT INTO \"pinkod.dbf\" (Kod, Nev, ID, Fizmod, ImpDij, Valid, Nod) "
         "VALUES (:kod, :nev, :id, :fizmod, :impdij, :valid, :nod)",
         {{"kod", p.code},
          {"nev", p.code},
          {"id", ""},
          {"fizmod", p.payment},
          {"impdij", p.priceFactor},
          {"valid", kCurrentVersion},
          {"nod", p.node}},
         [code = p.code](Database& site) { checkNewUnit(site, UnitTable::PinCodes, code, UnitTexts{.name = code}); },
         unitTableName(UnitTable::PinCodes)});
}

void SiteMaster::addAccount(const std::string& given, double priceFactor)
{
    const std::string code = callCode(given);
    accounts_.insert(code);
    registrations_.push_back({"(ProcAcc) ",
                              false,
                              "INSERT INTO \"account.dbf\" (Kod, Nev, ImpDij) VALUES (:kod, :nev, :impdij)",
                              {{"kod", code}, {"nev", code}, {"impdij", priceFactor}},
                              [code](Database& site) { checkNewAccountCode(site, code, code); },
                              kAccountTable});
}

void SiteMaster::addCostCentre(const std::string& given)
{
    const std::string code = callCode(given);
    costCentres_.emplace(code, "0");
    registrations_.push_back(
        {"(CalcForm) ",
         false,
         "INSERT INTO \"csoport.dbf\" (Nev, Kod, Fizmod, KODTBL) VALUES (:nev, :kod, :fizmod, :kodtbl)",
         {{"nev", code}, {"kod", code}, {"fizmod", "K"}, {"kodtbl", "0"}},
         [code](Database& site) { checkNewGroup(site, code, GroupTexts{.name = code}); },
         kGroupTable});
}

PendingWrites SiteMaster::writes() const
{
    PendingWrites out = registrations_;
    // The customer numbers are registered by the classification, after the units of the call.
    // Their order against the units does not matter: they are different tables.
    out.insert(out.end(), customers_.pending().begin(), customers_.pending().end());
    // In extension order, so that a run always writes them alike. The date of a call is no value
    // the rules of the table are about.
    std::map<std::string, const LastCall*> ordered;
    for (const auto& [ext, entry] : lastCalls_)
        ordered.emplace(ext, &entry);
    for (const auto& [ext, entry] : ordered)
        out.push_back({"(ProcMell) ",
                       entry->guarded,
                       "UPDATE \"mellek.dbf\" SET LastCall = :lastcall WHERE Mellek = :mellek",
                       {{"lastcall", entry->date}, {"mellek", ext}},
                       {},
                       {}});
    return out;
}

std::vector<SiteMaster::KeyedTable> SiteMaster::keylessRowTables()
{
    return {{"mellek.dbf", "MELLEK"}, {"pabx4.dbf", "PORT"}, {"pinkod.dbf", "KOD"}};
}

}  // namespace klv::calc
