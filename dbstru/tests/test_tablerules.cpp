// The rules of the master tables are the tables' own: a row that breaks one is refused by the store
// file whoever writes it (here plain SQL through the SQLite library, as an outside tool writes),
// with the rule's key, and the store turns that refusal into the Refused of the rule; a row that
// keeps the rules is taken. Rows an older site holds that break a rule stay and are named once,
// by the check that gives the table its rules; dropping a table's indexes leaves its rules.

#include "common/utf8text.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/tests/dbtestkit.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"
#include "platform/text/textform.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <cstdio>

using namespace dbtest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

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
    // The value the write gives the column, as a store names it; the refusal of a text too long
    // finds its column by it ("@cTooLong" says the width too).
    std::string value = "x";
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
         "Nev", "abcdefghijabcdefghijabcdefghijX"},
        {"a PIN code without a code", Where::Site, R"(INSERT INTO "pinkod.dbf" ("Kod", "Nev") VALUES ('', 'x'))",
         "@cCodeEmpty", "Kod"},
        {"a PIN code twice", Where::Site, R"(INSERT INTO "pinkod.dbf" ("Kod", "Valid") VALUES ('4711', '3000-01-01'))",
         "@cCodeExists", "Kod"},
        {"a PIN code too long", Where::Site, R"(INSERT INTO "pinkod.dbf" ("Kod") VALUES ('1234567890123'))",
         "@cTooLong", "Kod", "1234567890123"},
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
         R"(INSERT INTO "COGRP.DB" ("id", "name") VALUES (5, 'abcdefghijabcdefghijabcdefghijX'))", "@cTooLong", "name",
         "abcdefghijabcdefghijabcdefghijX"},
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
         R"(INSERT INTO "csomag.db" ("Hely_ID", "SP_ID", "PR_Kod") VALUES (1, 1, '12345'))", "@cTooLong", "PR_Kod",
         "12345"},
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
            klv::underTableRules([&] { db.exec(c.sql); }, {{"Other", "y"}, {c.column, c.value}});
            ADD_FAILURE() << c.what << ": taken through the store";
        } catch (const klv::Refused& r) {
            EXPECT_EQ(r.key(), c.key) << c.what;
            EXPECT_EQ(r.field(), c.column) << c.what;
            const std::string width =
                std::string(c.key) == "@cTooLong" ? std::to_string(klv::utf8Length(c.value) - 1) : std::string();
            EXPECT_EQ(r.detail(), width + ": " + c.value) << c.what;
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

// What a code and a name are (platform/text/textform.h) is the tables' rule too: a control
// character, a character that shows nothing or a special space in a code, a blank of any kind
// around it, a name that another row has in other letters of any alphabet or with blanks of any
// kind around it, a last day of a version that is no date: each refused, with its words; their
// look-alikes that are other codes and names are taken.
TEST_F(TableRules, OneFormOfACodeAndANameForAnOutsideWriter)
{
    RawDb db(site());
    db.exec("ATTACH '" + shared() + "kalvora.sqlite' AS shared");
    db.exec(R"(INSERT INTO "szolg.db" ("SZ_AZON", "SZ_NEV") VALUES (1, 'Alapcsomag'))");
    db.exec(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Valid") VALUES ('100', 'Kovács', '3000-01-01'))");
    db.exec(R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('VEZ', 'Vezetés'))");
    db.exec(R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('čaba', 1), ('łódź', 2), ('škoda', 3), ('ñandú', 4),
               ('москва', 5), ('ßtrasse', 6), ('Új' || char(160) || 'név', 7))");
    const struct {
        const char* what;
        std::string sql;
        const char* key;
    } refused[] = {
        {"a vertical tab after a code", R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES ('100' || char(11)))",
         "@cCodeControl"},
        {"a tab inside a code", R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES ('10' || char(9) || '1'))",
         "@cCodeControl"},
        {"a figure space inside a code", R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES ('10' || char(8199) || '1'))",
         "@cCodeControl"},
        {"a zero-width space after a code", R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES ('100' || char(8203)))",
         "@cCodeControl"},
        {"a byte-order mark before a code", R"(INSERT INTO "pinkod.dbf" ("Kod") VALUES (char(65279) || '4711'))",
         "@cCodeControl"},
        {"a no-break space after a code", R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES ('101' || char(160)))",
         "@cCodeBlanks"},
        {"an ideographic space before a code",
         R"(INSERT INTO "account.dbf" ("Kod", "Nev") VALUES (char(12288) || '11', 'x'))", "@cCodeBlanks"},
        {"a no-break space after a cost centre's code",
         R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('VEZ' || char(160), 'Más'))", "@cCodeBlanks"},
        {"a no-break space after a register number",
         R"(INSERT INTO "UGYFEL.DBF" ("Telszam") VALUES ('0696430033' || char(160)))", "@cCodeBlanks"},
        {"a name with a no-break space after it",
         R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A2', 'Vezetés' || char(160)))", "@cNameExists"},
        {"a name in capitals", R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A2', 'VEZETÉS'))", "@cNameExists"},
        {"a zero-width space inside a name",
         R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A2', 'Veze' || char(8203) || 'tés'))", "@cNameControl"},
        {"a vertical tab after a name", R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('Szállító' || char(11), 9))",
         "@cNameControl"},
        {"Czech capitals", R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('ČABA', 9))", "@cNameExists"},
        {"Polish capitals", R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('ŁÓDŹ', 9))", "@cNameExists"},
        {"Slovak capitals", R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('ŠKODA', 9))", "@cNameExists"},
        {"Spanish capitals", R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('ÑANDÚ', 9))", "@cNameExists"},
        {"Cyrillic capitals", R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('МОСКВА', 9))", "@cNameExists"},
        {"the capital sharp s", R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES (char(7838) || 'TRASSE', 9))",
         "@cNameExists"},
        {"a plain space for a no-break space inside a name",
         R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('Új név', 9))", "@cNameExists"},
        {"a name renamed to another's in capitals", R"(UPDATE "TSZCS.DBF" SET "Nev" = 'ŁÓDŹ' WHERE "Kod" = 1)",
         "@cNameExists"},
        {"an empty last day", R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('105', ''))", "@cValidDate"},
        {"a last day that is no date", R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('105', 'x'))",
         "@cValidDate"},
        {"a last day with a time",
         R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('105', '3000-01-01 00:00:00'))", "@cValidDate"},
        {"a last day as a day number", R"(INSERT INTO "pinkod.dbf" ("Kod", "Valid") VALUES ('4712', 401769))",
         "@cValidDate"},
        {"a day a month lacks", R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('105', '2023-02-30'))",
         "@cValidDate"},
        {"a current version's day changed to a time", R"(UPDATE "mellek.dbf" SET "Valid" = '3000-01-01 00:00:00')",
         "@cValidDate"},
        {"fullwidth digits in a code",
         R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES (char(65297) || char(65296) || char(65297)))", "@cCodeCompat"},
        {"a Cyrillic letter among Latin ones in a code",
         R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('V' || char(1045) || 'Z', 'Más'))", "@cCodeScripts"},
        {"an overlong vertical tab in a code",
         R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES (CAST(X'313030C08B' AS TEXT)))", "@cCodeControl"},
        {"a stray byte in a code", R"(INSERT INTO "pinkod.dbf" ("Kod") VALUES (CAST(X'31308532' AS TEXT)))",
         "@cCodeControl"},
        {"an overlong letter in a name", R"(UPDATE "mellek.dbf" SET "Nev" = CAST(X'4BE083A973' AS TEXT))",
         "@cNameControl"},
        {"a line separator in an extension's name", R"(UPDATE "mellek.dbf" SET "Nev" = 'Kov' || char(8232) || 'ács')",
         "@cNameControl"},
        {"a package's name with a no-break space after another's",
         R"(INSERT INTO "szolg.db" ("SZ_AZON", "SZ_NEV") VALUES (2, 'Alapcsomag' || char(160)))", "@cNameExists"},
    };
    for (const auto& c : refused) {
        const std::string before = dump(site());
        const Answer a = plainSql(db, c.sql);
        EXPECT_EQ(a.code, SQLITE_CONSTRAINT) << c.what << ": " << a.text;
        EXPECT_THAT(a.text, HasSubstr(std::string("[") + c.key + "]")) << c.what;
        EXPECT_THAT(a.text, HasSubstr(klv::tableRuleWords(c.key))) << c.what;
        EXPECT_EQ(dump(site()), before) << c.what;
    }
    for (const char* sql : {R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('čabai', 10))",
                            R"(INSERT INTO "TSZCS.DBF" ("Nev", "Kod") VALUES ('Uj név', 11))",
                            R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('vez', 'Vezetés 2'))",
                            R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('10 1', '2024-02-29'))",
                            R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ('106', NULL))",
                            R"(UPDATE "TSZCS.DBF" SET "Nev" = 'ŁÓDŹ' WHERE "Kod" = 2)"})
        EXPECT_EQ(plainSql(db, sql).code, SQLITE_OK) << sql << ": " << plainSql(db, "SELECT 1").text;
    EXPECT_THAT(messages(), IsEmpty());
}

// The rules read a text as the program does (codeFault, nameHoldsControl), whatever it holds:
// marks, joiners, digits and letters of other scripts, emoji, characters SQLite reads otherwise.
TEST_F(TableRules, TheRulesAndTheProgramTellEveryOddTextAlike)
{
    RawDb db(site());
    db.exec(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Valid") VALUES ('100', 'Kovács', '3000-01-01'))");
    const auto sqlText = [](const std::string& text) {
        std::string hex;
        for (const char c : text) {
            char byte[3];
            std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            hex += byte;
        }
        return "CAST(X'" + hex + "' AS TEXT)";
    };
    const auto keyOf = [](const Answer& a) {
        const size_t open = a.text.rfind("[@c");
        return a.code == SQLITE_OK      ? std::string()
            : open == std::string::npos ? "?" + a.text
                                        : a.text.substr(open + 1, a.text.find(']', open) - open - 1);
    };
    const auto faultKey = [](klv::CodeFault f) -> std::string {
        switch (f) {
        case klv::CodeFault::None:
            return "";
        case klv::CodeFault::Empty:
            return "@cCodeEmpty";
        case klv::CodeFault::Control:
            return "@cCodeControl";
        case klv::CodeFault::Blanks:
            return "@cCodeBlanks";
        case klv::CodeFault::Compatibility:
            return "@cCodeCompat";
        case klv::CodeFault::Scripts:
            return "@cCodeScripts";
        }
        return "?";
    };
    for (const std::string inside : {"\u200d",       "e\u0301",      "\u00e9",
                                     "\u0131",       "\u0130",       "\u037e",
                                     "\u200f",       "\u202e",       "\u0151\u0171\u0150",
                                     "\u0661\u0660", "\u216b",       "\u00b9",
                                     "\U0001F600",   "\u2764\ufe0f", "\ufffd",
                                     "\ufffe",       "\uffff",       "\U0010FFFF",
                                     "\ue000",       "\u13aa",       "\u0585",
                                     "\U0001D400",   "\u2011",       "\u00aa",
                                     "*[]^?"}) {
        const std::string code = "1" + inside + "2";
        const Answer a = plainSql(
            db, R"(INSERT INTO "mellek.dbf" ("Mellek", "Valid") VALUES ()" + sqlText(code) + ", '3000-01-01')");
        EXPECT_EQ(keyOf(a), faultKey(klv::codeFault(code))) << klv::visibleText(code);
        plainSql(db, R"(DELETE FROM "mellek.dbf" WHERE "Mellek" <> '100')");
        const std::string name = "Kiss " + inside + " Anna";
        EXPECT_EQ(keyOf(plainSql(db, R"(UPDATE "mellek.dbf" SET "Nev" = )" + sqlText(name))),
                  klv::nameHoldsControl(name) ? "@cNameControl" : "")
            << klv::visibleText(name);
    }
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
    // Named by what their windows show: the code, the name, the version.
    EXPECT_THAT(messages(),
                ElementsAre("Mellek.dbf: ezek a meglévő sorok nem felelnek meg a tábla szabályainak. Megmaradtak; a "
                            "tábla ezentúl minden új sort és módosítást ezek szerint fogad el:\n"
                            "\"\", \"Üres\", aktuális változat: Üres kód !\n"
                            "\" 101\", \"Szóköz\", aktuális változat: A kód elején vagy végén szóköz áll\n"
                            "\"100\", \"Első\", aktuális változat: Ez a kód már szerepel\n"
                            "\"100\", \"Második\", aktuális változat: Ez a kód már szerepel"));
    EXPECT_EQ(db.one(R"(SELECT COUNT(*) FROM "mellek.dbf")"), "5") << "never lost";

    // A code's second current version is named by every check while it stands: pricing takes
    // the first for its calls, and the user is to see which one that is.
    clearMessages();
    CHKDB_MELLEK(site().c_str());
    EXPECT_THAT(messages(),
                ElementsAre("Mellek.dbf: ezek a meglévő sorok nem felelnek meg a tábla szabályainak. Megmaradtak; a "
                            "tábla ezentúl minden új sort és módosítást ezek szerint fogad el:\n"
                            "\"100\", \"Első\", aktuális változat: Ez a kód már szerepel\n"
                            "\"100\", \"Második\", aktuális változat: Ez a kód már szerepel"));

    // Their other fields can still be changed; a new row breaking the same rule cannot be written.
    db.exec(R"(UPDATE "mellek.dbf" SET "Nev" = 'Szóköz Béla' WHERE "Mellek" = ' 101')");
    db.exec(R"(UPDATE "mellek.dbf" SET "Nev" = 'Második Ádám' WHERE "Mellek" = '100' AND "Valid" IS NULL)");
    EXPECT_EQ(plainSql(db, R"(INSERT INTO "mellek.dbf" ("Mellek") VALUES (' 103'))").code, SQLITE_CONSTRAINT);
    EXPECT_EQ(plainSql(db, R"(UPDATE "mellek.dbf" SET "Mellek" = '102' WHERE "Mellek" = ' 101')").code,
              SQLITE_CONSTRAINT)
        << "a change that makes a row break a rule";
}

// DELETEINDEXES drops a table's indexes, not its rules: they hold in between, and the next check
// makes again the indexes, without naming any row.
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

// A site whose cost centres were written by an earlier build: without any rules of the table
// (or the text tables they read), or with the rules that compared a name with every row and no
// keys of the names. The check keeps every row, names the two whose names are one in any letter
// case, and from then on the keys of the names hold every row, renamed ones too.
TEST_F(TableRules, ASiteOfAnEarlierBuildKeepsItsRowsAndGetsTheKeysOfItsNames)
{
    const struct {
        const char* what;
        const char* sql;
    } earlier[] = {
        {"no rules at all",
         R"(DROP TABLE "keys of csoport.dbf.nev"; DROP TRIGGER "rules of csoport.dbf on insert";
            DROP TRIGGER "rules of csoport.dbf on update"; DROP TRIGGER "rules of csoport.dbf on delete";
            DROP TABLE "text form"; DROP TABLE "text fold";)"},
        {"rules comparing every row",
         R"(DROP TABLE "keys of csoport.dbf.nev"; DROP TRIGGER "rules of csoport.dbf on delete";
            DROP TRIGGER "rules of csoport.dbf on insert"; DROP TRIGGER "rules of csoport.dbf on update";
            CREATE TRIGGER "rules of csoport.dbf on update" BEFORE UPDATE ON "CSOPORT.DBF" BEGIN
              SELECT CASE WHEN EXISTS (SELECT 1 FROM "CSOPORT.DBF" o WHERE lower(o."Nev") = lower(NEW."Nev")
                AND o."Kod" IS NOT NEW."Kod") THEN RAISE(ABORT, 'older') END; END;
            DROP TABLE "text fold"; CREATE TABLE "text fold" (c TEXT PRIMARY KEY, f TEXT, g TEXT);)"},
    };
    for (const auto& e : earlier) {
        SCOPED_TRACE(e.what);
        CHKDB_CSOPORT(site().c_str(), "Telephely", 1);
        RawDb db(site());
        db.exec(R"(DELETE FROM "CSOPORT.DBF" WHERE "Kod" LIKE 'A_')");
        db.exec(e.sql);
        db.exec(R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A1', 'Vezetés'), ('A2', 'VEZETÉS'),
                   ('A3', 'Árukiadás'), ('A4', 'Új' || char(160) || 'név'))");
        const std::string rows = db.one(R"(SELECT group_concat("Kod" || '=' || "Nev", ';') FROM "CSOPORT.DBF")");
        clearMessages();

        CHKDB_CSOPORT(site().c_str(), "Telephely", 1);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_THAT(messages()[0], HasSubstr("\"A1\", \"Vezetés\": Ez a név már szerepel"));
        EXPECT_THAT(messages()[0], HasSubstr("\"A2\", \"VEZETÉS\": Ez a név már szerepel"));
        EXPECT_THAT(messages()[0], Not(HasSubstr("A3")));
        EXPECT_EQ(db.one(R"(SELECT group_concat("Kod" || '=' || "Nev", ';') FROM "CSOPORT.DBF")"), rows)
            << "never lost";
        EXPECT_EQ(db.one(R"(SELECT COUNT(*) FROM "keys of csoport.dbf.nev")"),
                  db.one(R"(SELECT COUNT(*) FROM "CSOPORT.DBF")"));

        for (const char* sql : {R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A5', 'ÁRUKIADÁS'))",
                                R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A5', 'új név'))",
                                R"(UPDATE "CSOPORT.DBF" SET "Nev" = 'árukiadás' WHERE "Kod" = 'A4')"})
            EXPECT_THAT(plainSql(db, sql).text, HasSubstr("[@cNameExists]")) << sql;
        // A row of the pair renamed leaves its old name to the other, and its new one is held.
        EXPECT_EQ(plainSql(db, R"(UPDATE "CSOPORT.DBF" SET "Nev" = 'Vezetés 2' WHERE "Kod" = 'A2')").code, SQLITE_OK);
        EXPECT_THAT(plainSql(db, R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A5', 'VEZETÉS 2'))").text,
                    HasSubstr("[@cNameExists]"));
        EXPECT_THAT(plainSql(db, R"(UPDATE "CSOPORT.DBF" SET "Nev" = 'VEZETÉS' WHERE "Kod" = 'A3')").text,
                    HasSubstr("[@cNameExists]"));

        clearMessages();
        CHKDB_CSOPORT(site().c_str(), "Telephely", 1);
        EXPECT_THAT(messages(), IsEmpty()) << "named once";
    }
}

// The keys of the names take no write of an outside tool; one that drops or unguards them is
// caught by the next check, which makes them again from the table's rows, as it makes dropped
// rules again.
TEST_F(TableRules, TheKeysOfNamesEditedFromOutsideAreMadeAgain)
{
    RawDb db(site());
    db.exec(R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A1', 'Vezetés'), ('A2', 'Árukiadás'))");
    CHKDB_CSOPORT(site().c_str(), "Telephely", 1);
    const std::string keys = R"("keys of csoport.dbf.nev")";
    const std::string before = dump(site());
    for (const std::string& sql : {"UPDATE " + keys + " SET k = 'x'", "DELETE FROM " + keys,
                                   "INSERT INTO " + keys + R"( (r, k, v) VALUES (1000, 'x', 'Vezetés'))",
                                   "INSERT OR REPLACE INTO " + keys + R"( (r, k, v) SELECT r, 'x', v FROM )" + keys}) {
        EXPECT_EQ(plainSql(db, sql).code, SQLITE_CONSTRAINT) << sql;
        EXPECT_EQ(dump(site()), before) << sql;
    }

    const std::string dropIndex = R"(DROP INDEX "keys of csoport.dbf.nev by key")";
    for (const std::string& sql :
         {R"(DROP TRIGGER "keys of csoport.dbf.nev read only on delete"; DELETE FROM )" + keys,
          R"(DROP TRIGGER "keys of csoport.dbf.nev read only on update"; UPDATE )" + keys + " SET k = 'x'", dropIndex,
          "DROP TABLE " + keys}) {
        SCOPED_TRACE(sql);
        db.exec(sql);
        CHKDB_CSOPORT(site().c_str(), "Telephely", 1);
        EXPECT_EQ(dump(site()), before);
        // A writer that opens the site now (one that saw the table dropped reads the schema anew
        // only after its next statement that goes through).
        RawDb writer(site());
        EXPECT_THAT(plainSql(writer, R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('A3', 'ÁRUKIADÁS'))").text,
                    HasSubstr("[@cNameExists]"));
    }
    EXPECT_THAT(messages(), IsEmpty());
}

}  // namespace
