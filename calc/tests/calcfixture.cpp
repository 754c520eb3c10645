/*
 * Builds the same starting data for every pricing test. The table checks create the shared and
 * site tables, and the constructor then inserts one system (Sys_ID 1) with its PBX type, a small
 * tariff model and the site's master data. The helpers change a field of that system row, add work
 * rows, load the settings, run CalcStart with the monitor lines captured, and read klvcalc.log
 * back.
 */
#include "calc/tests/calcfixture.h"

#include "calc/calltables.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/fs/filecontent.h"

#include <filesystem>
#include <sstream>

namespace calctest {

namespace {

// Gives one zone digit for each of the 48 slots a tariff's ZONAK holds.
std::string zones(char digit) { return std::string(48, digit); }

}  // namespace

CalcFixture::CalcFixture()
{
    ini("MAIN", "Path2DB", shared);
    // These pointers stay valid only while shared and site are not modified.
    const char* C = shared.c_str();
    const char* S = site.c_str();

    CHKDB_SYSDBF(C);
    CHKDB_LOGDB(C);
    CHKDB_KOZP(C);
    CHKDB_IMPTAB(C);
    CHKDB_SZOLGDB(C);
    CHKDB_CSOMDB(C);
    CHKDB_KODOKDB(C);
    CHKDB_HELYNEVDB(C);
    CHKDB_MUNKA(S, "munka.dbf", false);
    CHKDB_MELLEK(S);
    CHKDB_CSOPORT(S, "Telephely", 1);
    CHKDB_COGRP(S, "Telephely", "061", 1);
    CHKDB_ACCOUNT(S);
    CHKDB_PIN(S);
    CHKDB_PABX(S);
    CHKDB_UGYFEL(S);
    EXPECT_TRUE(notifier.texts().empty()) << "the table checks failed";
    // user.db is made from its layout because no table check creates it.
    exec(shared, klv::layouts::createTableSql("user.db", klv::layouts::kUserDb));
    exec(shared,
         "INSERT INTO \"user.db\" (Name, Addr, Addr2, Afa, OneSys) VALUES ('Üzemeltető Kft', 'Fő utca 1', "
         "'Budapest', 27, 0)");

    // This is the one system row. settings() loads it by Sys_ID 1 and siteField changes it. Its
    // TIPUS must match the kozpont.db row inserted next.
    exec(shared,
         "INSERT INTO \"sys.dbf\" (SysName, Dir, Nod, TIPUS, ONLINE, DefMelImpd, DefMelFizm, DefPinImpd, DefPinFizm, "
         "DefAccImpd, DefCoMint, DefCoMaxt, DefCoMod, ROUTE, Pinfigyel, AccFigyel, DefImpDij, ImpMod, V24, DefKorz, "
         "DefCOElof, DefMelElof, DefCoLevon, DefSzolg, Sys_ID) VALUES ('Központ', 'site1', '01', 'TESTPBX', '0', 1, "
         "'K', "
         "1, 'A', 1, 0, 100000, 0, '', 1, 1, 0, 0, 1.5, '1', 100, 50, 0, 1, 1)");
    exec(shared, "INSERT INTO \"kozpont.db\" (Kozpont, ImpTip, OFFCH) VALUES ('TESTPBX', 1, 0)");

    // Tariff model: local, domestic, mobile and international calls of package 1, domestic of 2.
    exec(shared,
         "INSERT INTO \"szolg.db\" (SZ_AZON, SZ_NEV, SZ_KOD) VALUES (1, 'Alap', NULL), (2, 'Kedvezmény', NULL)");
    // For the default called number "0662123456", the dialling code length here is 4. "0662", then
    // "066", find no code, and "06" matches, so the call goes to place 100 (Belföld). A number
    // starting "0620" stops at place 200 (Mobil) instead.
    exec(shared, "INSERT INTO \"kodok.db\" (KOD, Hely_ID) VALUES ('2', 1), ('06', 100), ('0620', 200), ('00', 300)");
    exec(shared,
         "INSERT INTO \"helynev.db\" (Hely_ID, Hely) VALUES (1, 'Budapest'), (100, 'Belföld'), (200, 'Mobil'), "
         "(300, 'Külföld')");
    // Package 1 maps each place to itself with tariff numbers 1 to 4. Package 2 covers only place
    // 100, with number 2, which leads to tariff (2, 2), "B2".
    exec(shared,
         "INSERT INTO \"csomag.db\" (Hely_ID, SP_ID, Hely_ID_Mod, PR_Kod, Sp_mod) VALUES (1, 1, 1, '1', 1), "
         "(100, 1, 100, '2', 1), (200, 1, 200, '3', 1), (300, 1, 300, '4', 1), (100, 2, 100, '2', 2)");
    struct T {
        int package, number;
        const char* id;
        double unitFee;
    };
    // Every tariff has a single version. All its zone digits are '1', its unit fee sits in I1 with
    // A1 at 0, the unit length is 60 seconds and the charge group is 4.
    for (const T& t : {T{1, 1, "H1", 1}, T{1, 2, "B1", 2}, T{1, 3, "M1", 3}, T{1, 4, "N1", 10}, T{2, 2, "B2", 5}})
        exec(shared,
             "INSERT INTO \"tblDij.db\" (Szolg_ID, Pr_ID, VALID, ID, Kedv, Egyseghossz, ZONAK, I1, A1, IMOD, ELSO_IMP, "
             "DIJCSOP) VALUES (:p, :n, '3000-01-01', :id, 0, 60, :z, :fee, 0, 0, 0, 4)",
             {{"p", t.package}, {"n", t.number}, {"id", t.id}, {"z", zones('1')}, {"fee", t.unitFee}});

    // Site master data: ports of the root group, an internal group and a group that drops the
    // first digit; two extensions, one billed per call; cost centres; a PIN code.
    exec(site,
         "INSERT INTO \"cogrp.db\" (id, parent, name, id_szolg, alv, belso, prk) VALUES "
         "(1, 0, 'Belső', 1, 0, 1, '061'), (2, 0, 'Kilépő', 1, 1, 0, '061')");
    // Port 1 belongs to group 0, which has no cogrp.db row. Port 2 is in the internal group 1, and
    // port 3 is in group 2, which drops the first digit. The default Call uses port 1.
    exec(site,
         "INSERT INTO \"pabx4.dbf\" (Port, Telszam, Imp, TMin, TMax, Csop, levon, GRP, Valid) VALUES "
         "('010000000001', '1', 0, 0, 100000, 'KK1', 0, 0, '3000-01-01'), "
         "('010000000002', '2', 0, 0, 100000, 'KK1', 0, 1, '3000-01-01'), "
         "('010000000003', '3', 0, 0, 100000, 'KK1', 0, 2, '3000-01-01')");
    exec(site,
         "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, ImpDij, Beszedjegy, Valid, Nod) VALUES "
         "('100', 'Kovács', 'KK1', 1, 0, '3000-01-01', 1), ('200', 'Szoba 200', 'KK1', 2, 1, '3000-01-01', 1)");
    exec(site,
         "INSERT INTO \"csoport.dbf\" (Nev, Kod, Fizmod, KODTBL) VALUES ('Kereskedelem', 'KK1', 'K', '0'), "
         "('Kedvezményes', 'KK2', 'K', '2')");
    // The PIN code charges cost centre KK1.
    exec(site,
         "INSERT INTO \"pinkod.dbf\" (Kod, ID, Nev, ImpDij, Valid) VALUES ('1234', 'KK1', 'Kód', 1, '3000-01-01')");
}

// A missing folder answers false without opening a Database on it.
bool CalcFixture::hasTable(const std::string& folder, const std::string& table)
{
    if (!std::filesystem::exists(folder))
        return false;
    klv::Database db(folder);
    return db.tableExists(table);
}

void CalcFixture::siteField(const std::string& column, const klv::Value& value)
{
    // The column name is quoted and the value is bound. Only the Sys_ID 1 row changes.
    exec(shared, "UPDATE \"sys.dbf\" SET " + klv::quoteIdent(column) + " = :v WHERE Sys_ID = 1", {{"v", value}});
}

void CalcFixture::addWork(const Call& c, const std::string& table)
{
    // Columns that Call does not carry get fixed values, such as AREA 'area', OUT 'O', RING 3 and
    // a DK of four '?'.
    exec(
        site,
        "INSERT INTO " + klv::quoteIdent(table)
            + " (EXT, DDATE, START, DUR, CALLED, CO, IMP, PIN, ACC, AREA, OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, DK, DT, "
              "IN_, RING, DIJCSOP, K_DIJ, CALLID) VALUES (:ext, :ddate, :start, :dur, :called, :co, :imp, :pin, :acc, "
              "'area', :official, :nval, :extclass, 'O', :nod, :dk, :dt, :in, 3, 0, 0, 0)",
        {{"ext", c.ext},
         {"ddate", c.date},
         {"start", c.start},
         {"dur", c.duration},
         {"called", c.called},
         {"co", c.co},
         {"imp", c.pulses},
         {"pin", c.pin},
         {"acc", c.acc},
         {"official", c.official},
         {"nval", c.netValue},
         {"extclass", c.extClass},
         {"nod", c.nod},
         {"dk", std::string(4, '?')},
         {"dt", c.data},
         {"in", c.incoming}});
}

klv::calc::CalcSettings CalcFixture::settings() const { return klv::calc::LoadCalcSettings(bin, 1); }

bool CalcFixture::price(bool newData, klv::calc::CalcProgress* progress, klv::calc::TicketPrinter* printer,
                        const std::string& workTable)
{
    // When the caller passes no progress object, a headless one is built from the settings'
    // monitor and duplicate-check switches.
    const klv::calc::CalcSettings s = settings();
    klv::calc::CalcProgress headless(s.monitor, s.chkDups);
    klv::calc::PricingOptions o;
    o.workTable = workTable;
    o.newData = newData;
    o.monitor = [this](const std::string& line) { monitorLines.push_back(line); };
    o.createCallTable = klv::calc::chkdbCallTableCreator();
    o.ticketPrinter = printer;
    o.pricedMemoryLimit = pricedMemoryLimit;
    return klv::calc::CalcStart(s, progress ? *progress : headless, o);
}

std::vector<std::string> CalcFixture::calcLog() const
{
    const klv::FileRead f = klv::readFileBytes(shared + "klvcalc.log");
    std::vector<std::string> out;
    std::istringstream in(f.bytes);
    // Each line ends at '\n'. A '\r' stays on the line, and a last line without a newline is still
    // returned.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

}  // namespace calctest
