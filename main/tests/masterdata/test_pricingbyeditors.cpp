// A tariff model entered through the editors' logic prices calls through the pricing library
// loaded by its path, as the editors show the fees: a provider and package, a tariff with fees
// typed per minute, a dialling code chosen for the package, the trunk group that names the
// package, and a closed version that prices the calls up to its last day.
#include "main/tests/masterdata/masterdatafixture.h"

#include "calc/klvcalc.h"
#include "common/money.h"
#include "dbstru/layouts.h"
#include "main/core/masterdata/diallingcodes.h"
#include "main/core/masterdata/packagecodes.h"
#include "main/core/masterdata/servicepackages.h"
#include "main/core/masterdata/tarifffees.h"
#include "main/core/masterdata/tariffstore.h"
#include "main/core/masterdata/trunkgroups.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/plugin/pluginlibrary.h"
#include "testsupport/rights.h"

#include <gmock/gmock.h>

namespace {

using CalcitFn = bool (*)(bool, bool, bool, TMonitorLineProc, int32_t, const char*);
using klv::FeeDisplay;

constexpr int kVat = 27;

class PricingByEditors : public mdtest::MasterDataTest {
protected:
    std::string bin = tmp.sub("bin");
    klv::PluginLibrary calc{std::string(KLV_BIN_DIR) + "/libklvcalc.so"};

    PricingByEditors()
    {
        klv::paths::setProgramFolder(bin);
        klv::IniFile(bin + "Kalvora.ini").writeString("MAIN", "Path2DB", shared);
        CHKDB_LOGDB(shared.c_str());
        for (auto check : {CHKDB_MELLEK, CHKDB_PIN})
            check(site.c_str());
        CHKDB_MUNKA(site.c_str(), "munka.dbf", false);
        CHKDB_CSOPORT(site.c_str(), "Telephely", 1);
        exec(shared, klv::layouts::createTableSql("user.db", klv::layouts::kUserDb));
        exec(shared, R"(INSERT INTO "user.db" ("Name", "Afa", "OneSys") VALUES ('Üzemeltető', 27, 0))");
        exec(shared, R"(INSERT INTO "SYS.DBF" ("SysName", "Dir", "Nod", "TIPUS", "ONLINE", "DefMelImpd", "DefMelFizm",
                        "DefCoMaxt", "DefCoMod", "ImpMod", "V24", "DefKorz", "DefSzolg", "Sys_ID")
                        VALUES ('Központ', 'site1', '01', 'PBX', '0', 1, 'K', 100000, 0, 0, 1, '1', 1, 1))");
        exec(shared, R"(INSERT INTO "KOZPONT.DB" ("Kozpont", "ImpTip", "OFFCH") VALUES ('PBX', 0, 0))");
        exec(site, R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "Imp", "TMin", "TMax", "levon", "GRP", "Valid")
                      VALUES ('010000000001', '1', 0, 0, 100000, 0, 0, '3000-01-01'))");
        exec(site, R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "ImpDij", "Beszedjegy", "Valid", "Nod")
                      VALUES ('100', 'Kovács', 1, 0, '3000-01-01', 1))");
    }
    ~PricingByEditors() override { klv::paths::setProgramFolder(std::nullopt); }

    void addCall(const klv::Date& date, int start, int duration)
    {
        exec(site, R"(INSERT INTO "munka.dbf" ("EXT", "DDATE", "START", "DUR", "CALLED", "CO", "IMP", "OUT", "NOD",
                      "DK", "DT", "IN_", "RING") VALUES ('100', :d, :s, :dur, '0696123456', '010000000001', 0, 'O',
                      '01', '????', 0, 0, 0))",
             {{"d", date}, {"s", start}, {"dur", duration}});
    }

    bool price()
    {
        auto calcit = calc.symbol<CalcitFn>("Calcit");
        EXPECT_TRUE(calcit) << calc.errorText();
        return calcit && calcit(false, false, true, nullptr, 1, "munka.dbf");
    }

    // What the tariff editor's fee edits write for the texts typed in the net per-minute display.
    void typeFees(const klv::TariffKey& key, int zone, const std::string& perMinute, const std::string& connection)
    {
        klv::TariffStore store(shared);
        const klv::TariffRow r = *store.version(key);
        std::array<double, 10> a = r.a, i = r.i;
        a[static_cast<size_t>(zone)] =
            klv::storedConnectionFee(*klv::typedFee(connection), FeeDisplay::NetPerMinute, kVat);
        i[static_cast<size_t>(zone)] =
            klv::storedUnitFee(*klv::typedFee(perMinute), FeeDisplay::NetPerMinute, r.unitLength, kVat);
        store.saveFees(klvtest::granted<klv::rights::Dij>(), key, a, i);
        // The editor shows what was typed.
        const klv::TariffRow saved = *store.version(key);
        EXPECT_EQ(klv::shownUnitFee(saved.i[static_cast<size_t>(zone)], FeeDisplay::NetPerMinute, r.unitLength, kVat),
                  klv::formatFixed(*klv::typedFee(perMinute), 4));
    }
};

TEST_F(PricingByEditors, ACallIsPricedAsTheEditorsShowIt)
{
    ASSERT_TRUE(calc.isLoaded()) << calc.errorText();

    klv::ServicePackages packages(shared);
    const int provider = packages.addProvider(klvtest::granted<klv::rights::Szolg>(), "Szolgáltató");
    const int package = packages.nextPackageId();
    packages.insertPackage(klvtest::granted<klv::rights::Szolg>(), package, "Üzleti", "", provider);

    klv::TariffStore tariffs(shared);
    const klv::TariffKey key = tariffs.create(klvtest::granted<klv::rights::Dij>(), package).key;
    klv::TariffBase base;
    base.desr = "Távolsági";
    base.id = "B9";
    base.unitLength = 30;
    base.timeLimit = "00:00:00";
    base.firstPeriodZone = klv::firstZoneStored(0);
    tariffs.saveBase(klvtest::granted<klv::rights::Dij>(), key, base);
    tariffs.setZone(klvtest::granted<klv::rights::Dij>(), key, 1, 11, '2');  // workdays 10:00-10:59 in zone 2
    typeFees(key, 2, "12", "10");
    typeFees(key, 1, "4", "1");

    klv::DiallingCodes(shared).add(klvtest::granted<klv::rights::TavKod>(), "0696", "Győr");
    klv::PackageCodes codes(shared);
    const std::vector<klv::TariffChoice> choices = codes.tariffs();
    ASSERT_EQ(choices.size(), 1u);
    codes.add(klvtest::granted<klv::rights::TavKod>(), package, "Győr", "Győr", choices[0]);

    klv::TrunkGroups groups(site);
    klv::TrunkGroup root = *groups.byId(0);
    root.package = package;
    groups.save(klvtest::granted<klv::rights::CoGroup>(), root, false);

    // The tariff as it was until the end of March; from April 24 a minute in zone 2.
    tariffs.closeVersion(klvtest::granted<klv::rights::Dij>(), package, key.number, {2024, 3, 31});
    typeFees(key, 2, "24", "10");

    addCall({2024, 3, 5}, 10 * 3600, 90);        // Tuesday 10:00, 3 units in zone 2
    addCall({2024, 3, 5}, 9 * 3600 + 3570, 60);  // 9:59:30, one unit in zone 1, one in zone 2
    addCall({2024, 4, 2}, 10 * 3600, 90);        // the current version
    ASSERT_TRUE(price()) << ::testing::PrintToString(notifier.texts());

    EXPECT_THAT(rows(site + "DAT/", R"(SELECT "DK", "AREA", "ZONA", "N_VAL", "K_DIJ" FROM "TO240300.dbf"
                                       ORDER BY "START" DESC)"),
                ::testing::ElementsAre("B9|Győr|2|28|10",                          // 3 x 6 + 10
                                       "B9|Győr|1|9|1"));                          // 2 + 6 + 1
    EXPECT_EQ(one(site + "DAT/", R"(SELECT "N_VAL" FROM "TO240400.dbf")"), "46");  // 3 x 12 + 10
    EXPECT_EQ(one(site + "DAT/", R"(SELECT "CALLID" FROM "TO240400.dbf")"),
              std::to_string(package * 40000 + key.number));
}

}  // namespace
