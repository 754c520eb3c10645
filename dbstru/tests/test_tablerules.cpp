// The rules of the master tables are the tables' own: a row that breaks one is refused by the store
// file whoever writes it (here plain SQL through the SQLite library, as an outside tool writes),
// with the rule's key, and the store turns that refusal into the Refused of the rule; a row that
// keeps the rules is taken. Rows an older site holds that break a rule stay and are named once,
// by the check that gives the table its rules; dropping a table's indexes leaves its rules.

#include "dbstru/klvdbstru.h"
#include "dbstru/tests/dbtestkit.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

using namespace dbtest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

enum class Where { Site, Shared };

// What SQLite says to a statement, as an outside tool sees it: its result code and text; 0 and ""
// when it went through.
struct Answer {
    int code = 0;
    std::string text;
};

Answer plainSql(RawDb& db, const std::string& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db.handle(), sql.c_str(), nullptr, nullptr, &err);
    Answer a{rc, err ? err : ""};
    sqlite3_free(err);
    return a;
}

class TableRules : public CheckTest {
protected:
    TableRules()
    {
        const char* C = sharedDir_.c_str();
        const char* S = siteDir_.c_str();
        for (auto check : {CHKDB_SYSDBF, CHKDB_FILTER, CHKDB_SZOLGDB, CHKDB_KODOKDB, CHKDB_HELYNEVDB, CHKDB_CSOMDB,
                           CHKDB_IMPTAB, CHKDB_DIJCSOP, CHKDB_ZONEV, CHKDB_PRIMER})
            check(C);
        for (auto check : {CHKDB_MELLEK, CHKDB_PIN, CHKDB_ACCOUNT, CHKDB_UGYFEL, CHKDB_TELSZCSOP, CHKDB_DISCNT})
            check(S);
        CHKDB_CSOPORT(S, "Telephely", 1);
        CHKDB_COGRP(S, "Telephely", "061", 1);
        EXPECT_THAT(messages(), IsEmpty());
    }

    std::string folder(Where w) const { return w == Where::Site ? site() : shared(); }
};

struct Breaking {
    const char* what;
    Where where;
    const char* sql;     // written by plain SQL
    const char* key;     // the rule it breaks
    const char* column;  // the column the refusal names
};

TEST_F(TableRules, EveryRuledTableRefusesARowBreakingItsRulesFromAnyWriter)
{
    RawDb siteDb(site()), sharedDb(shared());
    // The rows a table holds, each keeping the rules.
    siteDb.exec(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Valid") VALUES ('100', 'Kovács', '2023-01-31'),
                   ('100', 'Kovács Anna', '3000-01-01'))");
    siteDb.exec(R"(INSERT INTO "pinkod.dbf" ("Kod", "Nev", "Valid") VALUES ('4711', 'Nagy', '3000-01-01'))");
    siteDb.exec(R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A1', 'Ügyfelek'))");
    siteDb.exec(R"(INSERT INTO "account.dbf" ("Kod", "Nev") VALUES ('11', 'Projekt'))");
    siteDb.exec(R"(INSERT INTO "UGYFEL.DBF" ("Telszam", "Nev", "Tip") VALUES ('0612345', 'Kovács', 1))");
    siteDb.exec(R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('Ügyfelek', 1))");
    sharedDb.exec(R"(INSERT INTO "DIJCSOP.DB" ("ID", "Nev") VALUES (1, 'Mobil'))");
    sharedDb.exec(R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (1, 'Győr'))");
    sharedDb.exec(R"(INSERT INTO "Primer.db" ("Prk", "Hely_id") VALUES ('96', 1))");
    sharedDb.exec(R"(INSERT INTO "kodok.db" ("KOD", "Hely_ID") VALUES ('06', 1))");
    sharedDb.exec(R"(INSERT INTO "kodnvar.db" ("KOD", "VAROS") VALUES ('0049', 'Berlin'))");
    sharedDb.exec(R"(INSERT INTO "szolgn.db" ("Szolg_id", "Nev") VALUES (1, 'Első'))");
    sharedDb.exec(R"(INSERT INTO "szolg.db" ("SZ_AZON", "SZ_NEV") VALUES (1, 'Alap'))");
    sharedDb.exec(R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID", "ID") VALUES (1, 1, '3000-01-01', 'A'))");

    const Breaking cases[] = {
        {"an extension without a number", Where::Site, R"(INSERT INTO "mellek.dbf" ("Nev") VALUES ('x'))",
         "@cCodeEmpty", "Mellek"},
        {"an extension of blanks", Where::Site, R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES ('   '))", "@cCodeEmpty",
         "Mellek"},
        {"an extension with a blank before it", Where::Site, R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES (' 101'))",
         "@cCodeBlanks", "Mellek"},
        {"a second current version", Where::Site,
         R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('100', '3000-01-01'))", "@cCodeExists", "Mellek"},
        {"a version without an end, which is current", Where::Site,
         R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES ('100'))", "@cCodeExists", "Mellek"},
        {"an older version made current again", Where::Site,
         R"(UPDATE "mellek.dbf" SET "Valid" = '3000-01-01' WHERE "Valid" = '2023-01-31')", "@cCodeExists", "Mellek"},
        {"an extension's name too long", Where::Site,
         R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev") VALUES ('102', 'abcdefghijabcdefghijabcdefghijX'))", "@cTooLong",
         "Nev"},
        {"a PIN code without a code", Where::Site, R"(INSERT INTO "pinkod.dbf" ("Kod", "Nev") VALUES ('', 'x'))",
         "@cCodeEmpty", "Kod"},
        {"a PIN code twice", Where::Site, R"(INSERT INTO "pinkod.dbf" ("Kod", "Valid") VALUES ('4711', '3000-01-01'))",
         "@cCodeExists", "Kod"},
        {"a PIN code too long", Where::Site, R"(INSERT INTO "pinkod.dbf" ("Kod") VALUES ('1234567890123'))",
         "@cTooLong", "Kod"},
        {"a cost centre coded as the top mark", Where::Site,
         R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('------', 'x'))", "@cCodeExists", "Kod"},
        {"a cost centre's code again", Where::Site, R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A1', 'x'))",
         "@cCodeExists", "Kod"},
        {"a cost centre code with a blank after it", Where::Site,
         R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A2 ', 'x'))", "@cCodeBlanks", "Kod"},
        {"a cost centre without a name", Where::Site, R"(INSERT INTO "CSOPORT.DBF" ("Kod") VALUES ('A2'))",
         "@cNameEmpty", "Nev"},
        {"a cost centre's name in other letters", Where::Site,
         R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A2', ' ÜGYFELEK'))", "@cNameExists", "Nev"},
        {"a cost centre renamed to another's", Where::Site,
         R"(UPDATE "CSOPORT.DBF" SET "Nev" = 'ügyfelek' WHERE "Kod" IS NULL)", "@cNameExists", "Nev"},
        {"an account code without a code", Where::Site, R"(INSERT INTO "account.dbf" ("Nev") VALUES ('x'))",
         "@cCodeEmpty", "Kod"},
        {"an account code again", Where::Site, R"(INSERT INTO "account.dbf" ("Kod", "Nev") VALUES ('11', 'x'))",
         "@cCodeExists", "Kod"},
        {"a new account code without a topic", Where::Site, R"(INSERT INTO "account.dbf" ("Kod") VALUES ('12'))",
         "@cNameEmpty", "Nev"},
        {"a register number without a number", Where::Site, R"(INSERT INTO "UGYFEL.DBF" ("Nev") VALUES ('x'))",
         "@cNumberEmpty", "Telszam"},
        {"a register number again", Where::Site, R"(INSERT INTO "UGYFEL.DBF" ("Telszam") VALUES ('0612345'))",
         "@cExists", "Telszam"},
        {"a register number with a blank before it", Where::Site,
         R"(INSERT INTO "UGYFEL.DBF" ("Telszam") VALUES (' 0612346'))", "@cCodeBlanks", "Telszam"},
        {"a category in other letters", Where::Site, R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('ügyfelek', 2))",
         "@cNameExists", "Nev"},
        {"a category without a name", Where::Site, R"(INSERT INTO "TSZCS.DBF" ("Kod") VALUES (2))", "@cNameEmpty",
         "Nev"},
        {"a band discount without a name", Where::Site, R"(INSERT INTO "DISCNT.DBF" ("Kod") VALUES (1))", "@cNameEmpty",
         "Name"},
        {"a trunk group's name too long", Where::Site,
         R"(INSERT INTO "COGRP.DB" ("id", "name") VALUES (5, 'abcdefghijabcdefghijabcdefghijX'))", "@cTooLong", "name"},
        {"a trunk group's ID again", Where::Site, R"(INSERT INTO "COGRP.DB" ("id", "name") VALUES (0, 'x'))",
         "@cIdExists", "id"},
        {"a charge group in other letters", Where::Shared,
         R"(INSERT INTO "DIJCSOP.DB" ("ID", "Nev") VALUES (2, 'MOBIL'))", "@cNameExists", "Nev"},
        {"a zone named as another", Where::Shared, R"(UPDATE "tblZName.DB" SET "Nev" = 'zona 1' WHERE "ID" = '2')",
         "@cNameExists", "Nev"},
        {"a dialling code without a code", Where::Shared, R"(INSERT INTO "kodok.db" ("Hely_ID") VALUES (1))",
         "@cCodeEmpty", "KOD"},
        {"a dialling code with a blank after it", Where::Shared, R"(INSERT INTO "kodok.db" ("KOD") VALUES ('06 '))",
         "@cCodeBlanks", "KOD"},
        {"a dialling code again", Where::Shared, R"(INSERT INTO "kodok.db" ("KOD") VALUES ('06'))", "@cCodeExists",
         "KOD"},
        {"a world city number again", Where::Shared, R"(INSERT INTO "kodnvar.db" ("KOD") VALUES ('0049'))",
         "@cCodeExists", "KOD"},
        {"a place with a semicolon", Where::Shared,
         R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (2, 'Pápa;'))", "@cPlaceSemicolon", "Hely"},
        {"a place in other letters", Where::Shared,
         R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (2, 'GYŐR'))", "@cPlaceExists", "Hely"},
        {"a primary area again", Where::Shared, R"(INSERT INTO "Primer.db" ("Prk") VALUES ('96'))", "@cCodeExists",
         "Prk"},
        {"a provider again", Where::Shared, R"(INSERT INTO "szolgn.db" ("Szolg_id", "Nev") VALUES (2, 'Első'))",
         "@cNameExists", "Nev"},
        {"a package without a name", Where::Shared, R"(INSERT INTO "szolg.db" ("SZ_AZON") VALUES (2))", "@cNameEmpty",
         "SZ_NEV"},
        {"a tariff's ID that another tariff of the package has", Where::Shared,
         R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID", "ID") VALUES (1, 2, '3000-01-01', 'A'))",
         "@cIdExists", "ID"},
        {"a place choice's tariff number too long", Where::Shared,
         R"(INSERT INTO "csomag.db" ("Hely_ID", "SP_ID", "PR_Kod") VALUES (1, 1, '12345'))", "@cTooLong", "PR_Kod"},
        {"a world city number with a blank before it", Where::Shared,
         R"(INSERT INTO "kodnvar.db" ("KOD", "VAROS") VALUES (' 0049', 'Berlin'))", "@cCodeBlanks", "KOD"},
        {"a profile in other letters", Where::Shared, R"(INSERT INTO "filter.db" ("Profile") VALUES ('DEFAULT'))",
         "@cNameExists", "Profile"},
    };
    for (const Breaking& c : cases) {
        RawDb& raw = c.where == Where::Site ? siteDb : sharedDb;
        const std::string before = dump(folder(c.where));
        const Answer a = plainSql(raw, c.sql);
        EXPECT_EQ(a.code, SQLITE_CONSTRAINT) << c.what << ": " << a.text;
        EXPECT_EQ(dump(folder(c.where)), before) << c.what << ": the table is as it was";
        // The store turns the table's refusal into the Refused of the rule, told in its words.
        klv::Database db(folder(c.where));
        try {
            klv::underTableRules([&] { db.exec(c.sql); }, {{c.column, "x"}});
            ADD_FAILURE() << c.what << ": taken through the store";
        } catch (const klv::Refused& r) {
            EXPECT_EQ(r.key(), c.key) << c.what;
            EXPECT_EQ(r.field(), c.column) << c.what;
            EXPECT_EQ(r.detail(), ": x") << c.what;
            EXPECT_THAT(a.text, HasSubstr(klv::tableRuleWords(c.key))) << c.what << ": in words";
        }
    }

    // Rows that keep the rules are taken: another version, another code, a name of its own, the
    // same tariff ID in another package, an older row's other fields changed.
    for (const char* sql : {R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('100', '2022-12-31'))",
                            R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('101', '3000-01-01'))",
                            R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A2', 'Ügyfelek 2'))",
                            R"(UPDATE "account.dbf" SET "Nev" = NULL WHERE "Kod" = '11')",
                            R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('Szállítók', 2))"})
        EXPECT_EQ(plainSql(siteDb, sql).code, SQLITE_OK) << sql;
    for (const char* sql :
         {R"(INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID", "ID") VALUES (2, 1, '3000-01-01', 'A'))",
          R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (2, 'Győrszentiván'))",
          R"(INSERT INTO "filter.db" ("Profile") VALUES ('Havi'))"})
        EXPECT_EQ(plainSql(sharedDb, sql).code, SQLITE_OK) << sql;
    EXPECT_THAT(messages(), IsEmpty());
}

// The check that gives a table of an older site its rules: the rows that break them stay, named
// once; the next check says nothing. The rows keep their other fields editable.
TEST_F(TableRules, RowsOfAnOlderSiteThatBreakARuleStayAndAreNamedOnce)
{
    RawDb db(site());
    db.exec(R"(DROP TRIGGER "rules of mellek.dbf on insert")");
    db.exec(R"(DROP TRIGGER "rules of mellek.dbf on update")");
    db.exec(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Valid") VALUES (NULL, 'Üres', '3000-01-01'),
               (' 101', 'Szóköz', '3000-01-01'), ('100', 'Első', '3000-01-01'), ('100', 'Második', NULL),
               ('102', 'Rendben', '3000-01-01'))");

    CHKDB_MELLEK(site().c_str());
    EXPECT_THAT(messages(),
                ElementsAre("Mellek.dbf: ezek a meglévő sorok nem felelnek meg a tábla szabályainak. Megmaradtak; a "
                            "tábla ezentúl minden új sort és módosítást ezek szerint fogad el:\n"
                            "1. sor, Mellek \"\", Nev \"Üres\": Üres kód !\n"
                            "2. sor, Mellek \" 101\", Nev \"Szóköz\": A kód elején vagy végén szóköz áll\n"
                            "3. sor, Mellek \"100\", Nev \"Első\": Ez a kód már szerepel\n"
                            "4. sor, Mellek \"100\", Nev \"Második\": Ez a kód már szerepel"));
    EXPECT_EQ(db.one(R"(SELECT COUNT(*) FROM "mellek.dbf")"), "5") << "never lost";

    clearMessages();
    CHKDB_MELLEK(site().c_str());
    EXPECT_THAT(messages(), IsEmpty()) << "named once";

    // Their other fields can still be changed; a new row breaking the same rule cannot be written.
    db.exec(R"(UPDATE "mellek.dbf" SET "Nev" = 'Szóköz Béla' WHERE "Mellek" = ' 101')");
    db.exec(R"(UPDATE "mellek.dbf" SET "Nev" = 'Második Ádám' WHERE "Mellek" = '100' AND "Valid" IS NULL)");
    EXPECT_EQ(plainSql(db, R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES (' 103'))").code, SQLITE_CONSTRAINT);
    EXPECT_EQ(plainSql(db, R"(UPDATE "mellek.dbf" SET "Mellek" = '102' WHERE "Mellek" = ' 101')").code,
              SQLITE_CONSTRAINT)
        << "a change that makes a row break a rule";
}

// DELETEINDEXES drops a table's indexes, not its rules: they hold in between, and the next check
// makes again the index that finds a name in any letter case, without naming any row.
TEST_F(TableRules, DroppingTheIndexesLeavesTheRules)
{
    RawDb db(site());
    db.exec(R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A1', 'Árukiadás'))");
    const std::vector<std::string> indexes = db.indexes("CSOPORT.DBF");
    DELETEINDEXES(site().c_str(), "CSOPORT.DBF", nullptr, 0);
    EXPECT_THAT(db.indexes("CSOPORT.DBF"), IsEmpty());
    EXPECT_EQ(plainSql(db, R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A2', 'ÁRUKIADÁS'))").code,
              SQLITE_CONSTRAINT);
    EXPECT_EQ(plainSql(db, R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A1', 'Más'))").code, SQLITE_CONSTRAINT);
    CHKDB_CSOPORT(site().c_str(), "Telephely", 1);
    EXPECT_EQ(db.indexes("CSOPORT.DBF"), indexes);
    EXPECT_THAT(messages(), IsEmpty());
}

}  // namespace
