// Builds the data folder of a browser or load test: one site with extensions, departments and
// three months of calls, and web users. Usage: klvnet_testdata <data folder> [load users] [calls]
// (calls of each month and direction, 3000 unless given; the benchmarks ask for a busy month)
// Users: "admin" (password "admin-pw") with every right; "anna" ("anna-pw") who may query
// the outgoing and incoming calls of extensions 100 and 101; "load1".."loadN" ("load-pw"),
// each with the extension 100 + n.

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"
#include "web/core/querysql.h"
#include "web/core/rights.h"
#include "web/core/webtables.h"
#include "web/core/webusers.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace klv;
using namespace klv::web;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <data folder> [load users] [calls]\n", argv[0]);
        return 2;
    }
    // A slash is added only when missing, so "out" and "out/" both give "out/" and the DAT folder
    // below is always a subfolder of the data folder.
    const std::string data = std::string(argv[1]) + (std::string(argv[1]).ends_with('/') ? "" : "/");
    // Without a second argument no load users are made; std::stoi throws on text that does not
    // start with a number.
    const int loadUsers = argc > 2 ? std::stoi(argv[2]) : 0;
    // This count is used for each of the six call tables (three months, two directions), so the
    // default gives 18000 call rows in all.
    const int calls = argc > 3 ? std::stoi(argv[3]) : 3000;
    // create_directories makes the data folder and its DAT subfolder together and does not fail
    // when they already exist.
    std::filesystem::create_directories(data + "DAT");
    {
        Database db(data);
        db.exec(layouts::createTableSql("user.db", layouts::kUserDb));
        db.exec("INSERT INTO \"user.db\" (\"Name\", \"Afa\", \"OneSys\") VALUES ('Próba Kft.', 27, 1)");
    }
    CHKDB_SYSDBF(data.c_str());
    CHKDB_MELLEK(data.c_str());
    CHKDB_PIN(data.c_str());
    CHKDB_CSOPORT(data.c_str(), "Központ", 0);
    CHKDB_PABX(data.c_str());
    CHKDB_COGRP(data.c_str(), "Fővonalak", "", 0);
    CHKDB_ACCOUNT(data.c_str());
    // A failed table check ends the program with 1, apart from the usage error's 2, before any
    // site or call data is written.
    if (!CheckWebTables(data).ok)
        return 1;

    Database db(data);
    // One transaction holds the site rows and the web users; nothing of them is stored until
    // tx.commit at the very end.
    Transaction tx(db);
    db.exec("DELETE FROM \"SYS.DBF\"; INSERT INTO \"SYS.DBF\" (\"Sys_ID\", \"SysName\", \"Nod\") VALUES (0, 'Központ', "
            "'1')");
    // Top departments have the parent '------'; P2 lies under P1, so the tree has two levels.
    db.exec("INSERT INTO \"CSOPORT.DBF\" (\"Kod\", \"Nev\", \"Parent\") VALUES ('P1', 'Pénzügy', '------'), ('P2', "
            "'Könyvelés', 'P1'), ('K1', 'Kereskedelem', '------')");
    // At least 60 extensions, and at least two more than the load users, so load user n's
    // extension 100 + n always exists: 100 load users give 102 extensions, 100 to 201.
    const int extensions = std::max(60, loadUsers + 2);
    // The department goes by e % 3: extension 100 is in P1, 101 in P2, 102 in K1, 103 in P1 again.
    for (int e = 0; e < extensions; ++e)
        db.execute("INSERT INTO \"mellek.dbf\" (\"Mellek\", \"Nev\", \"Csoport\", \"Nod\", \"Valid\", \"ImpDij\", "
                   "\"Elof\", \"Fizmod\") VALUES (:m, :n, :c, -1, '3000-01-01', 1, 0, 'K')",
                   {{"m", std::to_string(100 + e)},
                    {"n", "Dolgozó " + std::to_string(100 + e)},
                    {"c",
                     e % 3 == 0       ? "P1"
                         : e % 3 == 1 ? "P2"
                                      : "K1"}});

    // The call tables live in a second database in DAT/, with a transaction of its own that is
    // committed before the users are added.
    Database dat(data + "DAT/");
    Transaction datTx(dat);
    const char* zones[] = {"H1", "B2", "M1", "N3"};
    for (int month = 1; month <= 3; ++month)
        for (const bool incoming : {false, true}) {
            // Each month and direction gets its own table, named by CallTableName from the
            // direction and the first day of the month.
            const std::string table = CallTableName(incoming, {2024, month, 1});
            dat.exec(layouts::createTableSql(table, layouts::kCallRecord));
            Statement ins = dat.prepare("INSERT INTO " + quoteIdent(table)
                                        + " (\"EXT\", \"DDATE\", \"START\", \"DUR\", \"CALLED\", \"N_VAL\", \"DK\", "
                                          "\"EXTCLASS\", \"NOD\", \"RING\", \"OFFICIAL\", \"OUT\", \"IMP\", \"AREA\") "
                                          "VALUES (:e, :d, :s, :du, :c, :v, :dk, :x, '1', :r, 'H', :o, 1, :a)");
            // Every field is derived from i. The extension goes round all extensions, and the day
            // 1 + i % 28 is valid in any month. The start lies from 7:00 to before 18:00, e.g. i =
            // 1 gives 25200 + 97 seconds. Durations run from 5 to 904 seconds. Every fourth call
            // dials "00" with a foreign area. The rest dial "06", followed by seven digits from
            // 1000000 up. Only outgoing calls have a value, 0.5 to 61.75; EXTCLASS follows the
            // extension's own department.
            for (int i = 0; i < calls; ++i) {
                const int e = i % extensions;
                ins.bind("e", std::to_string(100 + e))
                    .bind("d", Date{2024, month, 1 + i % 28})
                    .bind("s", 7 * 3600 + (i * 97) % (11 * 3600))
                    .bind("du", 5 + (i * 37) % 900)
                    .bind("c", std::string(i % 4 == 3 ? "00" : "06") + std::to_string(1000000 + i * 7919 % 8999999))
                    .bind("v", incoming ? 0.0 : 0.5 + (i % 50) * 1.25)
                    .bind("dk", zones[i % 4])
                    .bind("x",
                          e % 3 == 0       ? "P1"
                              : e % 3 == 1 ? "P2"
                                           : "K1")
                    .bind("r", incoming ? i % 30 : 0)
                    .bind("o", incoming ? "I" : "O")
                    .bind("a", i % 4 == 3 ? "Külföld" : "Budapest");
                // The prepared statement is reused, so each row binds all its parameters again
                // before run.
                ins.run();
            }
        }
    datTx.commit();

    // The admin gets this union of every right flag used here.
    const int all =
        kRightDetails | kRightAdmin | kRightOutgoing | kRightIncoming | kRightExtensions | kRightDepartments;
    // addUser gives back the user's ID, which the UPDATEs below use to set the rights.
    const int admin = addUser(db, "Adminisztrátor", "admin", "admin-pw");
    const int anna = addUser(db, "Kiss Anna", "anna", "anna-pw");
    db.execute("UPDATE \"wwwUsers.db\" SET \"RTypes\" = :r WHERE \"UserID\" = :u", {{"r", all}, {"u", admin}});
    db.execute("UPDATE \"wwwUsers.db\" SET \"RTypes\" = :r WHERE \"UserID\" = :u",
               {{"r", kRightDetails | kRightOutgoing | kRightIncoming | kRightExtensions}, {"u", anna}});
    // Anna may see only extensions 100 and 101.
    grantUnit(db, anna, kUnitExtension, "100", 0);
    grantUnit(db, anna, kUnitExtension, "101", 0);
    // Load users get outgoing calls only, no incoming right, each limited to its single extension.
    for (int n = 1; n <= loadUsers; ++n) {
        const int u = addUser(db, "Terhelés " + std::to_string(n), "load" + std::to_string(n), "load-pw");
        db.execute("UPDATE \"wwwUsers.db\" SET \"RTypes\" = :r WHERE \"UserID\" = :u",
                   {{"r", kRightDetails | kRightOutgoing | kRightExtensions}, {"u", u}});
        grantUnit(db, u, kUnitExtension, std::to_string(100 + n), 0);
    }
    tx.commit();
    return 0;
}
