#include "calc/tariffdata.h"

#include "calc/calchelpers.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::calc {

namespace {

// Keys as the look-ups compare them: an empty key field reads as the empty code.
std::string keyText(const Field& f) { return Trim(f.text()); }

}  // namespace

int MaxCodeLength(Database& db, const std::string& table, const std::string& column)
{
    try {
        Statement st = db.prepare("SELECT MAX(LENGTH(TRIM(" + quoteIdent(column) + "))) FROM " + quoteIdent(table));
        if (!st.next() || st.field(0).isNull())
            return 0;
        return static_cast<int>(std::min<int64_t>(st.field(0).integer(), 17));
    } catch (const std::exception&) {
        // Without the length every prefix up to the widest code column is tried.
        return 16;
    }
}

void TariffData::addTariff(int64_t package, int64_t tariffNumber, TariffVersion v)
{
    auto& list = tariffs_[key(package, tariffNumber)];
    list.push_back(std::move(v));
    std::stable_sort(list.begin(), list.end(),
                     [](const TariffVersion& a, const TariffVersion& b) { return a.valid < b.valid; });
}

void TariffData::load(Database& db)
{
    *this = TariffData();
    {
        Statement st = db.prepare("SELECT sz_kod, sz_azon FROM \"szolg.db\" ORDER BY rowid");
        while (st.next()) {
            const std::string code = keyText(st.field(0));
            if (!code.empty())  // packages without a dial-in code are never chosen by prefix
                addServicePackage(code, st.field(1).integer());
        }
    }
    {
        Statement st = db.prepare("SELECT kod, hely_id FROM \"kodok.db\"");
        while (st.next())
            kodok_.emplace(keyText(st.field(0)), st.field(1).integer());
    }
    {
        Statement st = db.prepare("SELECT Hely_ID, SP_ID, Hely_ID_Mod, PR_Kod, Sp_mod FROM \"csomag.db\"");
        while (st.next())
            csomag_.emplace(key(st.field(0).integer(), st.field(1).integer()),
                            PackagePlace{st.field(2).integer(), Trim(st.field(3).text()), st.field(4).integer()});
    }
    {
        Statement st = db.prepare("SELECT Hely_ID, Hely FROM \"helynev.db\"");
        while (st.next())
            helynev_.emplace(st.field(0).integer(), st.field(1).text());
    }
    {
        Statement st = db.prepare("SELECT kod, varos FROM \"kodnvar.db\"");
        while (st.next())
            addCity(keyText(st.field(0)), st.field(1).text());
    }
    {
        Statement st = db.prepare("SELECT korzet, tol, hely_id FROM \"kodbelf.db\"");
        while (st.next())
            kodbelf_.emplace(keyText(st.field(0)) + '\x1f' + keyText(st.field(1)), st.field(2).integer());
    }
    {
        Statement st = db.prepare("SELECT * FROM \"tblDij.db\" ORDER BY Szolg_ID, Pr_ID, VALID");
        while (st.next()) {
            TariffVersion v;
            v.valid = st["VALID"].date();
            v.id = st["ID"].text();
            for (int z = 0; z < 10; ++z) {
                v.a[z] = st["A" + std::to_string(z)].real();
                v.i[z] = st["I" + std::to_string(z)].real();
            }
            v.freeSeconds = st["Kedv"].integer();
            v.unitLength = st["Egyseghossz"].integer();
            v.zones = st["ZONAK"].text();
            v.imod = st["IMOD"].integer();
            if (auto t = st["ITIME"].time())
                v.itimeSeconds = t->secondsOfDay();
            v.firstPeriodRule = st["ELSO_IMP"].boolean();
            v.firstPeriodSeconds = st["ELSO_SEC"].integer();
            v.firstPeriodZone = st["ELSO_DIJ"].text();
            v.chargeGroup = st["DIJCSOP"].integer();
            tariffs_[key(st["Szolg_ID"].integer(), st["Pr_ID"].integer())].push_back(std::move(v));
        }
    }
    serviceCodeLength_ = MaxCodeLength(db, "szolg.db", "sz_kod");
    diallingCodeLength_ = MaxCodeLength(db, "kodok.db", "kod");
}

void TariffData::addCity(const std::string& code, const std::string& name)
{
    kodnvar_.emplace(code, name);
    cityCodeLength_ = std::max(cityCodeLength_, code.size());
}

std::optional<int64_t> TariffData::servicePackage(std::string_view code) const
{
    // Most numbers start with no service code's first digit.
    if (code.empty() || !serviceFirst_[static_cast<unsigned char>(code[0])])
        return std::nullopt;
    auto it = szolg_.find(code);
    return it == szolg_.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

std::optional<int64_t> TariffData::codePlace(std::string_view code) const
{
    auto it = kodok_.find(code);
    return it == kodok_.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

const PackagePlace* TariffData::packagePlace(int64_t place, int64_t package) const
{
    auto it = csomag_.find(key(place, package));
    return it == csomag_.end() ? nullptr : &it->second;
}

const std::string* TariffData::placeName(int64_t place) const
{
    auto it = helynev_.find(place);
    return it == helynev_.end() ? nullptr : &it->second;
}

const std::string* TariffData::city(std::string_view code) const
{
    auto it = kodnvar_.find(code);
    return it == kodnvar_.end() ? nullptr : &it->second;
}

std::optional<int64_t> TariffData::block(const std::string& area, const std::string& from) const
{
    auto it = kodbelf_.find(area + '\x1f' + from);
    return it == kodbelf_.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

const std::vector<TariffVersion>* TariffData::tariff(int64_t package, int64_t tariffNumber) const
{
    auto it = tariffs_.find(key(package, tariffNumber));
    return it == tariffs_.end() || it->second.empty() ? nullptr : &it->second;
}

}  // namespace klv::calc
