// One form of a code and a name for every writer of a ruled table: the web's administration
// forms, the department plug-in's dialogs and its import, the desktop program's windows and table
// import, and an outside tool (the system's sqlite3 shell on the store file). A control
// character, a character that shows nothing, a special space, blanks of any kind around a code,
// a compatibility character or letters of two scripts that look alike in a code, a byte that is no
// part of a character, a name another row has in other letters of any alphabet: each refused with
// its words, the table as it was. A writer that takes typed text cuts the spaces around it first,
// as it stores it: what is left is refused or taken by the same rule.
#include "common/utf8text.h"
#include "main/core/masterdata/accountcodes.h"
#include "main/core/masterdata/customernumbers.h"
#include "main/tests/masterdata/masterdatafixture.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/tablerules.h"
#include "platform/tableio/tableimport.h"
#include "platform/text/textform.h"
#include "plugins/dept/core/groupstore.h"
#include "plugins/dept/core/textexchange.h"
#include "plugins/dept/core/unitversions.h"
#include "testsupport/rights.h"
#include "testsupport/sqliteshell.h"
#include "web/core/masterstore.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using ::testing::HasSubstr;

// The text as an SQL expression: its bytes as they are, also those that are no part of a character.
std::string sqlText(const std::string& text)
{
    std::string hex;
    for (const char c : text) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        hex += byte;
    }
    return "CAST(X'" + hex + "' AS TEXT)";
}

// The key of the refusal words the web's forms say, found by their words.
std::string webKey(const std::optional<std::string>& said)
{
    if (!said)
        return "";
    static const std::pair<const char*, const char*> words[] = {
        {"vezérlőkaraktert, láthatatlan karaktert vagy különleges", "@cCodeControl"},
        {"A név vezérlőkaraktert", "@cNameControl"},
        {"elején vagy végén szóköz", "@cCodeBlanks"},
        {"Már létezik ilyen kódú", "@cCodeExists"},
        {"A kód egy másik karakter változatát", "@cCodeCompat"},
        {"latin, görög vagy cirill betűket", "@cCodeScripts"},
        {"Már létezik ilyen nevű", "@cNameExists"},
        {"Üres a kód", "@cCodeEmpty"},
    };
    for (const auto& [text, key] : words)
        if (said->find(text) != std::string::npos)
            return key;
    return "?" + *said;
}

// What a plain SQL write through the sqlite3 shell was refused with: the key in its text.
std::string shellKey(const klv::testing::ShellRun& run)
{
    if (run.exitCode == 0)
        return "";
    const size_t open = run.output.rfind("[@c");
    const size_t close = run.output.find(']', open);
    if (open == std::string::npos || close == std::string::npos)
        return "?" + run.output;
    // An outside tool reads the rule's words beside the key.
    const std::string key = run.output.substr(open + 1, close - open - 1);
    EXPECT_THAT(run.output, HasSubstr(klv::tableRuleWords(key)));
    return key;
}

class CodesAndNames : public mdtest::MasterDataTest {
protected:
    CodesAndNames()
    {
        CHKDB_MELLEK(site.c_str());
        CHKDB_PIN(site.c_str());
        CHKDB_CSOPORT(site.c_str(), "Telephely", 1);
        exec(site, R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Valid") VALUES ('100', 'Kovács', '3000-01-01'),
                      ('101', 'Nagy', '3000-01-01'))");
        exec(site, R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('VEZ', 'Vezetés'), ('C1', 'čaba'),
                      ('C2', 'łódź'), ('C3', 'škoda'), ('C4', 'ñandú'), ('C5', 'москва'), ('C6', 'ßtrasse'), ('C9', 'Kilenc'))");
        exec(site, R"(INSERT INTO "pinkod.dbf" ("Kod", "Nev", "Valid") VALUES ('100', 'Tóth', '3000-01-01'),
                      ('101', 'Kiss', '3000-01-01'))");
        exec(site, R"(INSERT INTO "account.dbf" ("Kod", "Nev") VALUES ('100', 'Projekt'), ('101', 'Iroda'))");
        exec(site, R"(INSERT INTO "UGYFEL.DBF" ("Telszam", "Nev") VALUES ('100', 'A'), ('101', 'B'))");
    }

    std::string dump(const char* table)
    {
        std::string text;
        for (const std::string& row :
             mdtest::rowsOf(site, std::string(R"(SELECT * FROM ")") + table + R"(" ORDER BY rowid)"))
            text += row + "\n";
        return text;
    }

    std::string storeFile() const { return site + "kalvora.sqlite"; }
};

struct Writer {
    const char* name;
    const char* table;
    bool typed;  // takes typed text: the spaces around it are cut before the rules see it
    std::function<std::string(const std::string& text)> write;
    bool file = false;  // reads a file, whose text that is no UTF-8 is read as Windows-1250
};

struct Case {
    const char* what;
    std::string text;
    const char* typedKey;  // what a writer of typed text is refused with ("" taken)
    const char* key;       // what every other writer is refused with
    // Not for the writers that read files: bytes that are no UTF-8 (read as Windows-1250 there), a
    // line break (which ends the file's line).
    bool bytes = false;
};

template <class F>
std::string keyOf(F&& write)
{
    return mdtest::refusal(std::forward<F>(write));
}

TEST_F(CodesAndNames, EveryWriterRefusesWhatIsNoCodeWithItsWords)
{
    const Case cases[] = {
        {"a vertical tab after the code", "100\v", "@cCodeControl", "@cCodeControl"},
        {"a tab inside the code", "10\t2", "@cCodeControl", "@cCodeControl"},
        {"a figure space inside the code", "10\u20072", "@cCodeControl", "@cCodeControl"},
        {"a zero-width space after the code", "100\u200b", "@cCodeControl", "@cCodeControl"},
        {"a byte-order mark before the code", "\ufeff100", "@cCodeControl", "@cCodeControl"},
        {"a no-break space after another's code", "101\u00a0", "@cCodeExists", "@cCodeBlanks"},
        {"an ideographic space before another's code", "\u3000100", "@cCodeExists", "@cCodeBlanks"},
        {"the code again", "100", "@cCodeExists", "@cCodeExists"},
        {"fullwidth digits", "\uff11\uff10\uff11", "@cCodeCompat", "@cCodeCompat"},
        {"a fullwidth digit among plain ones", "1\uff101", "@cCodeCompat", "@cCodeCompat"},
        {"a ligature", "\ufb01x", "@cCodeCompat", "@cCodeCompat"},
        {"a Cyrillic letter among Latin ones", "V\u0415Z", "@cCodeScripts", "@cCodeScripts"},
        {"a Greek letter among Latin ones", "\u0391B1", "@cCodeScripts", "@cCodeScripts"},
        {"an overlong vertical tab", "100\xC0\x8B", "@cCodeControl", "@cCodeControl", true},
        {"a stray byte",
         "10\x85"
         "2",
         "@cCodeControl", "@cCodeControl", true},
        {"a first byte without the rest",
         "10\xC3"
         "2",
         "@cCodeControl", "@cCodeControl", true},
        {"an overlong letter", "10\xE0\x83\xA9", "@cCodeControl", "@cCodeControl", true},
        {"a surrogate", "10\xED\xA0\x80", "@cCodeControl", "@cCodeControl", true},
    };
    klv::ImportCallbacks told;
    std::string refusedRow;
    told.rowRefused = [&](const klv::RefusedRow& r) {
        refusedRow = r.reason;
        return false;  // the file is not taken
    };
    const auto importKey = [&](const klv::ImportResult& r) {
        if (r.outcome == klv::ImportOutcome::Done)
            return std::string();
        const std::string reason = r.outcome == klv::ImportOutcome::Refused ? r.refusal : refusedRow;
        return reason.substr(0, reason.find_first_of(": "));
    };
    const Writer writers[] = {
        {"the web's form of a new extension", "mellek.dbf", true,
         [&](const std::string& code) {
             klv::Database db(site);
             klv::web::UnitForm unit;
             unit.name = "Új";
             return webKey(klv::web::insertExtension(db, code, unit));
         }},
        {"the plug-in's dialog of a new PIN code", "pinkod.dbf", false,
         [&](const std::string& code) {
             return keyOf([&] {
                 klv::Database db(site);
                 klv::dept::UnitFields f;
                 f.key = code;
                 f.name = "Új";
                 klv::dept::insertUnit(db, klv::dept::UnitKind::Pins, f);
             });
         }},
        {"the plug-in's units import", "mellek.dbf", false,
         [&](const std::string& code) {
             klv::Database db(site);
             const std::string file = "Mellek;Nev\r\n100;Kovács\r\n101;Nagy\r\n" + code + ";Új\r\n";
             return importKey(klv::dept::importTableText(db, "mellek.dbf", file, ';', told,
                                                         [](std::string_view key) { return std::string(key); }));
         },
         true},
        {"the account code window", "account.dbf", true,
         [&](const std::string& code) {
             return keyOf([&] {
                 klv::AccountCodes(site).add(klvtest::granted<klv::rights::Account>(),
                                             {"Új", std::string(klv::withoutSpaces(code)), 1});
             });
         }},
        {"the desktop's import of account codes", "account.dbf", false,
         [&](const std::string& code) {
             klv::Database db(site);
             klv::ImportCallbacks callbacks = told;
             callbacks.refuseImport = klv::inWindowWords(klv::accountCodeImportRule(),
                                                         [](std::string_view key) { return std::string(key); });
             return importKey(klv::importDelimitedText(
                 db, "account.dbf", "KOD;NEV\r\n100;Projekt\r\n101;Iroda\r\n" + code + ";Új\r\n", ';', callbacks));
         },
         true},
        {"the register window", "UGYFEL.DBF", true,
         [&](const std::string& number) {
             return keyOf([&] {
                 klv::CustomerRegister(site).add(klvtest::granted<klv::rights::Numbers>(),
                                                 {std::string(klv::withoutSpaces(number)), "Új", "", 0, true});
             });
         }},
        {"the sqlite3 shell", "mellek.dbf", false,
         [&](const std::string& code) {
             return shellKey(
                 klv::testing::runSqliteShell(storeFile(),
                                              R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Valid") VALUES ()"
                                                  + sqlText(code) + ", 'Új', '3000-01-01');"));
         }},
    };
    for (const Writer& w : writers)
        for (const Case& c : cases) {
            if (w.file && c.bytes)
                continue;
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            const std::string before = dump(w.table);
            std::string key = w.write(c.text);
            // The register says a number taken in words of its own.
            if (key == "@cExists")
                key = "@cCodeExists";
            if (std::string(w.table) == "UGYFEL.DBF" && std::string(c.key) == "@cCodeExists")
                EXPECT_EQ(key, "@cCodeExists");
            else
                EXPECT_EQ(key, w.typed ? c.typedKey : c.key);
            EXPECT_EQ(dump(w.table), before);
        }
}

TEST_F(CodesAndNames, EveryWriterRefusesANameAnotherRowHasOrOneThatHoldsAControl)
{
    const Case cases[] = {
        {"a no-break space after the name", "Vezetés\u00a0", "@cNameExists", "@cNameExists"},
        {"the name in capitals", "VEZETÉS", "@cNameExists", "@cNameExists"},
        {"Czech capitals", "ČABA", "@cNameExists", "@cNameExists"},
        {"Polish capitals", "ŁÓDŹ", "@cNameExists", "@cNameExists"},
        {"Slovak capitals", "ŠKODA", "@cNameExists", "@cNameExists"},
        {"Spanish capitals", "ÑANDÚ", "@cNameExists", "@cNameExists"},
        {"Cyrillic capitals", "МОСКВА", "@cNameExists", "@cNameExists"},
        {"the capital sharp s", "\u1e9eTRASSE", "@cNameExists", "@cNameExists"},
        {"a zero-width space inside the name", "Veze\u200btés", "@cNameControl", "@cNameControl"},
        {"a vertical tab after the name", "Vezetés\v", "@cNameControl", "@cNameControl"},
    };
    const Writer writers[] = {
        {"the web's form of a new department", "CSOPORT.DBF", true,
         [&](const std::string& name) {
             klv::Database db(site);
             klv::web::DepartmentForm dept;
             dept.name = name;
             return webKey(klv::web::insertDepartment(db, "UJ", dept));
         }},
        {"the web's form of a department", "CSOPORT.DBF", true,
         [&](const std::string& name) {
             klv::Database db(site);
             klv::web::DepartmentForm dept;
             dept.name = name;
             return webKey(klv::web::updateDepartment(db, "C9", dept));
         }},
        {"the plug-in's dialog of a new cost centre", "CSOPORT.DBF", false,
         [&](const std::string& name) {
             return keyOf([&] {
                 klv::Database db(site);
                 klv::dept::GroupFields g;
                 g.kod = "UJ";
                 g.nev = name;
                 klv::dept::insertGroup(db, g);
             });
         }},
        {"the plug-in's import of cost centres", "CSOPORT.DBF", false,
         [&](const std::string& name) {
             klv::Database db(site);
             const std::string file = "Kod;Nev\r\n;Telephely\r\nVEZ;Vezetés\r\nC1;čaba\r\nC2;łódź\r\nC3;škoda\r\n"
                                      "C4;ñandú\r\nC5;москва\r\nC6;ßtrasse\r\nC9;Kilenc\r\nUJ;"
                 + name + "\r\n";
             const klv::ImportResult r = klv::dept::importTableText(
                 db, "csoport.dbf", file, ';', {}, [](std::string_view key) { return std::string(key); });
             return r.outcome == klv::ImportOutcome::Done ? std::string() : r.refusal.substr(0, r.refusal.find(':'));
         }},
        {"the sqlite3 shell", "CSOPORT.DBF", false,
         [&](const std::string& name) {
             return shellKey(klv::testing::runSqliteShell(
                 storeFile(), R"(INSERT INTO "CSOPORT.DBF" ("Kod", "Nev") VALUES ('UJ', )" + sqlText(name) + ");"));
         }},
    };
    for (const Writer& w : writers)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            const std::string before = dump(w.table);
            EXPECT_EQ(w.write(c.text), w.typed ? c.typedKey : c.key);
            EXPECT_EQ(dump(w.table), before);
        }
}

// The names of extensions and PIN codes follow the rule the other tables' names have: no control
// character, none that shows nothing, no line break, no byte that is no part of a character; the
// same at every writer. A name may be blank (pricing registers units without one).
TEST_F(CodesAndNames, EveryWriterRefusesAUnitNameThatHoldsAControl)
{
    const Case cases[] = {
        {"a vertical tab after the name", "Kiss\v", "@cNameControl", "@cNameControl"},
        {"a zero-width space inside the name", "Ki\u200bss", "@cNameControl", "@cNameControl"},
        {"a line break inside the name", "Kiss\r\nAnna", "@cNameControl", "@cNameControl", true},
        {"a line separator inside the name", "Kiss\u2028Anna", "@cNameControl", "@cNameControl"},
        {"an overlong vertical tab", "Kiss\xC0\x8B", "@cNameControl", "@cNameControl", true},
        {"an overlong letter", "Ki\xE0\x83\xA9ss", "@cNameControl", "@cNameControl", true},
        {"a stray byte", "Ki\x85ss", "@cNameControl", "@cNameControl", true},
        {"letters of two scripts", "Kiss \u0410nna", "", ""},
        {"a no-break space inside", "Kiss\u00a0Anna", "", ""},
        {"no name at all", "", "", ""},
    };
    int made = 0;
    const Writer writers[] = {
        {"the web's form of a new extension", "mellek.dbf", true,
         [&](const std::string& name) {
             klv::Database db(site);
             klv::web::UnitForm unit;
             unit.name = name;
             return webKey(klv::web::insertExtension(db, "9" + std::to_string(++made), unit));
         }},
        {"the web's form of an extension", "mellek.dbf", true,
         [&](const std::string& name) {
             klv::Database db(site);
             klv::web::UnitForm unit;
             unit.name = name;
             return webKey(klv::web::updateExtension(db, "101", std::nullopt, unit));
         }},
        {"the plug-in's dialog of a PIN code", "pinkod.dbf", false,
         [&](const std::string& name) {
             return keyOf([&] {
                 klv::Database db(site);
                 klv::dept::UnitFields f = klv::dept::readVersions(db, klv::dept::UnitKind::Pins, "101").front();
                 f.name = name;
                 klv::dept::updateVersion(db, klv::dept::UnitKind::Pins, "101", f.valid, f, false, false, f.rowId);
             });
         }},
        {"the plug-in's units import", "pinkod.dbf", false,
         [&](const std::string& name) {
             klv::Database db(site);
             klv::ImportCallbacks told;
             std::string refused;
             told.rowRefused = [&](const klv::RefusedRow& r) {
                 refused = r.reason;
                 return false;
             };
             const klv::ImportResult r =
                 klv::dept::importTableText(db, "pinkod.dbf", "Kod;Nev\r\n100;Tóth\r\n101;" + name + "\r\n", ';', told,
                                            [](std::string_view key) { return std::string(key); });
             return r.outcome == klv::ImportOutcome::Done ? std::string() : refused.substr(0, refused.find(':'));
         },
         true},
        {"the sqlite3 shell", "mellek.dbf", false,
         [&](const std::string& name) {
             return shellKey(klv::testing::runSqliteShell(
                 storeFile(), R"(UPDATE "mellek.dbf" SET "Nev" = )" + sqlText(name) + R"( WHERE "Mellek" = '101';)"));
         }},
    };
    for (const Writer& w : writers)
        for (const Case& c : cases) {
            if (w.file && c.bytes)
                continue;
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            const std::string before = dump(w.table);
            EXPECT_EQ(w.write(c.text), w.typed ? c.typedKey : c.key);
            if (*c.key) {
                EXPECT_EQ(dump(w.table), before);
            }
        }
}

}  // namespace
