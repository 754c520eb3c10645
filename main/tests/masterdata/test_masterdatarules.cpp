// The rules of the master-data tables as their stores keep them, whichever window, import or grid
// writes: a blank name or code, one longer than its column, one that another row has already.
// A refused write leaves its table exactly as it was; a row keeps its own name. A text import of
// a whole table meets the rule of one row over each row the file gives.
#include "main/tests/masterdata/masterdatafixture.h"

#include "main/core/masterdata/accountcodes.h"
#include "main/core/masterdata/banddiscounts.h"
#include "main/core/masterdata/chargegroups.h"
#include "main/core/masterdata/customernumbers.h"
#include "main/core/masterdata/diallingcodes.h"
#include "main/core/masterdata/places.h"
#include "main/core/masterdata/primaryareas.h"
#include "main/core/masterdata/servicepackages.h"
#include "main/core/masterdata/trunkgroups.h"
#include "main/core/masterdata/worldcities.h"
#include "platform/tableio/tableimport.h"
#include "testsupport/rights.h"
#include "testsupport/tablerows.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using mdtest::refusal;

// The fixture opens one store per master-data table and seeds the rows that the refusal cases run
// into. Each store is built on the shared folder or on the site folder, and each case reads back
// its table from the folder it names.
class MasterDataRules : public mdtest::MasterDataTest {
protected:
    // These five stores work on the shared folder. A case for any of them must name `shared`, or
    // its before-and-after snapshot would read a table the write never touches.
    klv::ChargeGroups groups{shared};
    klv::ServicePackages packages{shared};
    klv::DiallingCodes codes{shared};
    klv::Places places{shared};
    klv::PrimaryAreas areas{shared};
    // These stores work on the site folder, so their cases name `site`.
    klv::AccountCodes accounts{site};
    klv::TrunkGroups trunkGroups{site};
    klv::BandDiscounts discounts{site};
    klv::NumberCategories categories{site};
    klv::CustomerRegister customers{site};

    // The seeded rows give each refusal case something to collide with, and give the later tests
    // rows that must keep their own names.
    MasterDataRules()
    {
        // Group 2 is named 'Vezetékes' with a NULL SAP code. Adding 'vezetékes' or renaming group
        // 1 to 'Vezetékes' collides with it.
        exec(shared, R"(INSERT INTO "DIJCSOP.DB" VALUES (1, 'Mobil', 'M1'), (2, 'Vezetékes', NULL))");
        // The two providers let an add or rename clash with 'Második', even when the new name is
        // typed with a leading blank.
        exec(shared, R"(INSERT INTO "szolgn.db" VALUES (1, 'Első'), (2, 'Második'))");
        // Package 1 is 'Alap' with dial-in '12'. Renaming package 2 to 'Alap', or inserting a new
        // 'Alap', must be refused.
        exec(shared, R"(INSERT INTO "szolg.db" VALUES (1, 'Alap', '12'), (2, 'Kedvező', NULL))");
        exec(shared, R"(INSERT INTO "szolgx.db" VALUES (1, 1), (1, 2))");
        // Places 1 'Győr' and 2 'Pápa'. 'győr' or 'GYŐR' from another row collides, because names
        // are compared without letter case.
        exec(shared, R"(INSERT INTO "helynev.db" VALUES (1, 'Győr'), (2, 'Pápa'))");
        // Dialling code '2' is stored, so adding '2' for Pápa is refused as a code that exists.
        exec(shared, R"(INSERT INTO "kodok.db" VALUES ('0696', 1), ('2', 2))");
        // City number '0049' is stored, so checking it for a new row (0) reports @cCodeExists.
        exec(shared, R"(INSERT INTO "kodnvar.db" VALUES ('0049', 'Berlin'))");
        // Area '96' is written through the store itself, which needs the Primer right. Adding '96'
        // again must then be refused.
        areas.add(klvtest::granted<klv::rights::Primer>(), {"96", 1, 1});
        // Codes 11 and 22 are stored. Changing the row of 11 to code 22 collides with the other
        // row.
        exec(site, R"(INSERT INTO "account.dbf" VALUES ('11', 'Projekt', 1), ('22', 'Iroda', 1))");
        // Trunk group 1 exists, so saving a new group with id 1 is refused as an id that exists.
        exec(site, R"(INSERT INTO "cogrp.db" ("id", "parent", "name") VALUES (1, 0, 'Kimenő'))");
        exec(site, R"(INSERT INTO "discnt.dbf" VALUES ('Sáv', 1, 1000, 100, 0, 0))");
        // Categories Partner (code 1) and Szállító (code 2) are stored for the case-blind name
        // clashes.
        exec(site, R"(INSERT INTO "TSZCS.DBF" VALUES ('Partner', 1, NULL), ('Szállító', 2, NULL))");
        // Two register numbers are stored. Updating the row of 0612345 to 0699999 collides.
        exec(site,
             R"(INSERT INTO "UGYFEL.DBF" VALUES ('0612345', 'Kovács', NULL, 0, 1), ('0699999', 'Nagy', NULL, 0, 1))");
    }

    // The text import of a table as the windows run it, with the store's rule over its rows: the
    // rule's refusal comes out of the import's transaction.
    void importRows(const std::string& folder, const char* table, const std::string& text,
                    const klv::ImportRowRule& rule)
    {
        // Each import opens its own connection on the folder it is given.
        klv::Database db(folder);
        klv::ImportCallbacks callbacks;
        // Every row of the file passes through the store's rule. A row the rule rejects must throw
        // out of `rule(row)`. The empty text returned otherwise puts no refusal text of its own on
        // the row.
        callbacks.refuseImport = [&](const klv::ImportRow& row) {
            rule(row);
            return std::string();
        };
        // Reaching this check means no rule threw. A refused import leaves through the exception,
        // which the case's `refusal()` catches.
        EXPECT_EQ(klv::importDelimitedText(db, table, text, ';', callbacks).outcome, klv::ImportOutcome::Done);
    }

    // The rowid of the first row whose column holds value.
    int64_t rowOf(const std::string& folder, const char* table, const char* column, const std::string& value)
    {
        klv::Database db(folder);
        // Table and column are spliced into the SQL, while the value is bound. `ORDER BY rowid
        // LIMIT 1` picks the earliest row when an older site holds the value twice.
        klv::Statement st = db.prepare(std::string("SELECT rowid FROM \"") + table + "\" WHERE \"" + column
                                       + "\" = :v ORDER BY rowid LIMIT 1");
        st.bind("v", value);
        // No matching row gives rowid 0.
        return st.next() ? st.field(0).integer() : 0;
    }

    // Builds a trunk group under parent 0 with only its id and name set. Every other field keeps
    // its default.
    klv::TrunkGroup group(int id, const std::string& name)
    {
        klv::TrunkGroup g;
        g.id = id;
        g.parent = 0;
        g.name = name;
        return g;
    }
};

TEST_F(MasterDataRules, EveryStoreRefusesWhatItsTableMustNotHoldAndWritesNothing)
{
    // At 41 characters, this name is refused as too long by both the charge-group store and the
    // provider store.
    const std::string longName(41, 'x');
    // Each case gives a description, the folder and table its snapshot reads, the write to try,
    // and the refusal key expected.
    const struct {
        const char* what;
        std::string folder;
        const char* table;
        std::function<void()> write;
        const char* key;
    } cases[] = {
        {"a charge group of blanks", shared, "DIJCSOP.DB",
         [&] { groups.add(klvtest::granted<klv::rights::Dij>(), "  ", ""); }, "@cNameEmpty"},
        {"a listed group in another case", shared, "DIJCSOP.DB",
         [&] { groups.add(klvtest::granted<klv::rights::Dij>(), "vezetékes", ""); }, "@cNameExists"},
        {"a group renamed to a listed one", shared, "DIJCSOP.DB",
         [&] { groups.update(klvtest::granted<klv::rights::Dij>(), 1, "Vezetékes", "M2"); }, "@cNameExists"},
        {"a group's name too long", shared, "DIJCSOP.DB",
         [&] { groups.add(klvtest::granted<klv::rights::Dij>(), longName, ""); }, "@cTooLong"},
        {"a group's SAP code too long", shared, "DIJCSOP.DB",
         [&] { groups.update(klvtest::granted<klv::rights::Dij>(), 1, "Mobil", "M1234"); }, "@cTooLong"},
        {"a zone without a name", shared, "tblZName.DB",
         [&] { groups.renameZone(klvtest::granted<klv::rights::Dij>(), "3", " "); }, "@cNameEmpty"},
        {"a zone named as another", shared, "tblZName.DB",
         [&] { groups.renameZone(klvtest::granted<klv::rights::Dij>(), "3", "ZONA 4"); }, "@cNameExists"},
        {"a provider of blanks", shared, "szolgn.db",
         [&] { packages.addProvider(klvtest::granted<klv::rights::Szolg>(), "   "); }, "@cNameEmpty"},
        {"a provider renamed to blanks", shared, "szolgn.db",
         [&] { packages.renameProvider(klvtest::granted<klv::rights::Szolg>(), 1, " "); }, "@cNameEmpty"},
        {"a provider's name too long", shared, "szolgn.db",
         [&] { packages.addProvider(klvtest::granted<klv::rights::Szolg>(), longName); }, "@cTooLong"},
        {"a listed provider again", shared, "szolgn.db",
         [&] { packages.addProvider(klvtest::granted<klv::rights::Szolg>(), " Második"); }, "@cProviderExists"},
        {"a provider renamed to another's", shared, "szolgn.db",
         [&] { packages.renameProvider(klvtest::granted<klv::rights::Szolg>(), 1, "Második"); }, "@cProviderExists"},
        {"a package without a name", shared, "szolg.db",
         [&] { packages.modifyPackage(klvtest::granted<klv::rights::Szolg>(), 1, "", "12", 1); }, "@cNameEmpty"},
        {"a package renamed to another's", shared, "szolg.db",
         [&] { packages.modifyPackage(klvtest::granted<klv::rights::Szolg>(), 2, "Alap", "99", 1); },
         "@cPackageExists"},
        {"a new package of a taken name", shared, "szolg.db",
         [&] { packages.insertPackage(klvtest::granted<klv::rights::Szolg>(), 3, "Alap", "", 1); }, "@cPackageExists"},
        {"a dial-in number too long", shared, "szolg.db",
         [&] { packages.insertPackage(klvtest::granted<klv::rights::Szolg>(), 3, "Új", "12345", 1); }, "@cTooLong"},
        {"a blank dialling code", shared, "kodok.db",
         [&] { codes.add(klvtest::granted<klv::rights::TavKod>(), " ", "Győr"); }, "@cCodeEmpty"},
        {"a stored code again", shared, "kodok.db",
         [&] { codes.add(klvtest::granted<klv::rights::TavKod>(), "2", "Pápa"); }, "@cCodeExists"},
        {"a code's place without a name", shared, "kodok.db",
         [&] { codes.setPlace(klvtest::granted<klv::rights::TavKod>(), "0696", ""); }, "@cPlaceEmpty"},
        {"a listed place in another case", shared, "helynev.db",
         [&] { places.add(klvtest::granted<klv::rights::TavKod>(), "győr"); }, "@cPlaceExists"},
        {"a place renamed to another's", shared, "helynev.db",
         [&] { places.rename(klvtest::granted<klv::rights::TavKod>(), 2, "GYŐR"); }, "@cPlaceExists"},
        {"an area code of blanks", shared, "Primer.db",
         [&] {
             // A code of one blank is refused as empty, not stored as ' '.
             areas.add(klvtest::granted<klv::rights::Primer>(), {" ", 2, 1});
         },
         "@cCodeEmpty"},
        {"an area code again", shared, "Primer.db",
         [&] {
             // '96' is the area the constructor already added.
             areas.add(klvtest::granted<klv::rights::Primer>(), {"96", 2, 1});
         },
         "@cAreaExists"},
        {"a city row without a number", shared, "kodnvar.db",
         [&] {
             // `checkCityRow` is the rule itself, called on a connection of its own without a
             // store.
             klv::Database db(shared);
             // Blanks for a city number give @cNoKod, not the @cCodeEmpty of the other stores.
             klv::checkCityRow(db, 0, "  ");
         },
         "@cNoKod"},
        {"a city number again", shared, "kodnvar.db",
         [&] {
             klv::Database db(shared);
             // '0049' is the seeded city number.
             klv::checkCityRow(db, 0, "0049");
         },
         "@cCodeExists"},
        {"an account code again", site, "account.dbf",
         [&] {
             // The name 'Más' is new, but code 11 is taken.
             accounts.add(klvtest::granted<klv::rights::Account>(), {"Más", "11", 1});
         },
         "@cCodeExists"},
        {"an account code without a name", site, "account.dbf",
         [&] {
             // Code 33 is free, so only the blank name is refused.
             accounts.add(klvtest::granted<klv::rights::Account>(), {" ", "33", 1});
         },
         "@cNameEmpty"},
        {"an account code of blanks", site, "account.dbf",
         [&] {
             accounts.add(klvtest::granted<klv::rights::Account>(), {"Más", "  ", 1});
         },
         "@cCodeEmpty"},
        {"an account code changed to another's", site, "account.dbf",
         [&] {
             // The row of code 11 is found by rowid. Giving it 22, the other seeded code,
             // collides.
             accounts.modify(klvtest::granted<klv::rights::Account>(), rowOf(site, "account.dbf", "KOD", "11"),
                             {"Projekt", "22", 1});
         },
         "@cCodeExists"},
        {"an account code too long", site, "account.dbf",
         [&] {
             // A code of 13 digits is refused as longer than its column.
             accounts.add(klvtest::granted<klv::rights::Account>(), {"Más", "1234567890123", 1});
         },
         "@cTooLong"},
        {"an account file with a code twice", site, "account.dbf",
         [&] { importRows(site, "account.dbf", "KOD;NEV\r\n33;A\r\n44;B\r\n33 ;C\r\n", klv::accountCodeImportRule()); },
         "@cCodeExists"},
        {"an account file with a blank code", site, "account.dbf",
         [&] { importRows(site, "account.dbf", "KOD;NEV\r\n33;A\r\n ;B\r\n", klv::accountCodeImportRule()); },
         "@cCodeEmpty"},
        {"an account file without codes", site, "account.dbf",
         [&] { importRows(site, "account.dbf", "NEV\r\nA\r\n", klv::accountCodeImportRule()); }, "@cCodeEmpty"},
        {"an account file with a blank name", site, "account.dbf",
         [&] { importRows(site, "account.dbf", "NEV;KOD\r\nA;33\r\n;44\r\n", klv::accountCodeImportRule()); },
         "@cNameEmpty"},
        {"a trunk group of a taken id", site, "cogrp.db",
         [&] { trunkGroups.save(klvtest::granted<klv::rights::CoGroup>(), group(1, "Új"), true); }, "@cIdExists"},
        {"a trunk group's name too long", site, "cogrp.db",
         [&] { trunkGroups.save(klvtest::granted<klv::rights::CoGroup>(), group(5, std::string(31, 'x')), true); },
         "@cTooLong"},
        {"a band discount without a name", site, "discnt.dbf",
         [&] {
             // The `{}` rule is left at its defaults. Only the blank name is at fault.
             discounts.add(klvtest::granted<klv::rights::DisCount>(), {"  ", 1, {}});
         },
         "@cNameEmpty"},
        {"a band discount renamed to blanks", site, "discnt.dbf",
         [&] {
             // The discount is chosen by its name 'Sáv' and renamed to nothing.
             discounts.modify(klvtest::granted<klv::rights::DisCount>(), "Sáv", {"", 1, {}});
         },
         "@cNameEmpty"},
        {"a category of a listed name", site, "TSZCS.DBF",
         [&] { categories.add(klvtest::granted<klv::rights::Numbers>(), "Partner", ""); }, "@cNameExists"},
        {"a category of a listed name in other letters", site, "TSZCS.DBF",
         [&] { categories.add(klvtest::granted<klv::rights::Numbers>(), "SZÁLLÍTÓ", ""); }, "@cNameExists"},
        {"a category renamed to another's", site, "TSZCS.DBF",
         [&] { categories.modify(klvtest::granted<klv::rights::Numbers>(), 2, "Partner", ""); }, "@cNameExists"},
        {"a category renamed to another's in other letters", site, "TSZCS.DBF",
         [&] { categories.modify(klvtest::granted<klv::rights::Numbers>(), 2, "partner", ""); }, "@cNameExists"},
        {"a category of blanks", site, "TSZCS.DBF",
         [&] { categories.add(klvtest::granted<klv::rights::Numbers>(), "  ", ""); }, "@cNameEmpty"},
        {"a register number again", site, "UGYFEL.DBF",
         [&] {
             // A taken register number gives the key @cExists, not @cCodeExists.
             customers.add(klvtest::granted<klv::rights::Numbers>(), {"0612345", "Más", "", 0, true});
         },
         "@cExists"},
        {"a register number of blanks", site, "UGYFEL.DBF",
         [&] {
             customers.add(klvtest::granted<klv::rights::Numbers>(), {" ", "Más", "", 0, true});
         },
         "@cNumberEmpty"},
        {"a register file with a number twice", site, "UGYFEL.DBF",
         [&] { importRows(site, "UGYFEL.DBF", "TELSZAM;NEV\r\n061;A\r\n061;B\r\n", klv::customerImportRule()); },
         "@cExists"},
        {"a register file with a blank number", site, "UGYFEL.DBF",
         [&] { importRows(site, "UGYFEL.DBF", "TELSZAM;NEV\r\n;A\r\n", klv::customerImportRule()); }, "@cNumberEmpty"},
        {"a trunk group file with an id twice", site, "cogrp.db",
         [&] {
             // '01' after '1' is refused, so trunk-group ids in a file are compared as numbers.
             // Account codes are compared as text instead: '33 ' against '33' is refused only
             // because the blank is dropped.
             importRows(site, "cogrp.db", "id;parent;name\r\n0;-1;Gyökér\r\n1;0;A\r\n01;0;B\r\n",
                        klv::trunkGroupImportRule());
         },
         "@cIdExists"},
        {"a register number changed to another's", site, "UGYFEL.DBF",
         [&] {
             // The row of 0612345 is given the number that the other seeded row holds.
             customers.update(klvtest::granted<klv::rights::Numbers>(), rowOf(site, "UGYFEL.DBF", "TELSZAM", "0612345"),
                              {"0699999", "Kovács", "", 0, true});
         },
         "@cExists"},
    };
    for (const auto& c : cases) {
        // Names the case in every failure inside this pass of the loop.
        SCOPED_TRACE(c.what);
        // The whole table in rowid order, so any added, removed or changed row differs from the
        // snapshot.
        const std::string table = std::string(R"(SELECT * FROM ")") + c.table + R"(" ORDER BY rowid)";
        const std::vector<std::string> before = rows(c.folder, table);
        // `refusal()` runs the write and returns the key that the store refused it with.
        EXPECT_EQ(refusal(c.write), c.key);
        // An import that wrote its first rows before refusing a later one fails here. In the file
        // with 33, 44 and '33 ', the rows 33 and 44 must not stay.
        EXPECT_EQ(rows(c.folder, table), before);
    }
}

// Letter case, blanks around a name, rows that shared a name before the rules, and the tables
// that allow a name twice: what the rules must let through.
TEST_F(MasterDataRules, ARowKeepsItsOwnNameAndTheRulesRefuseNoMore)
{
    // The third 'Vezetékes' is written past the rules, as an older site would have written it. The
    // stores must still let each row keep its name.
    klv::testing::execAsOlderSite(shared, "DIJCSOP.DB",
                                  R"(INSERT INTO "DIJCSOP.DB" VALUES (3, 'Vezetékes', NULL))");  // twice from before
    // Changing only the letter case of a group's own name is no clash with itself.
    groups.update(klvtest::granted<klv::rights::Dij>(), 1, "MOBIL", "M9");
    // Row 3 keeps the name row 2 also has, and only its SAP code changes.
    groups.update(klvtest::granted<klv::rights::Dij>(), 3, "Vezetékes", "V3");
    groups.renameZone(klvtest::granted<klv::rights::Dij>(), "3", "zona 3");
    // Package 1 keeps its name 'Alap' while its dial-in number changes. The name check must pass
    // over the row being changed.
    packages.modifyPackage(klvtest::granted<klv::rights::Szolg>(), 1, "Alap", "99", 1);
    packages.renameProvider(klvtest::granted<klv::rights::Szolg>(), 1, "ELSŐ");
    // The trailing blank is dropped, so 'Második' is stored as before.
    packages.renameProvider(klvtest::granted<klv::rights::Szolg>(), 2, "Második ");
    places.rename(klvtest::granted<klv::rights::TavKod>(), 1, "GYŐR");
    // The row of code 11 keeps code 11 while its name and IMPDIJ change.
    accounts.modify(klvtest::granted<klv::rights::Account>(), rowOf(site, "account.dbf", "KOD", "11"),
                    {"Projekt X", "11", 2});
    customers.update(klvtest::granted<klv::rights::Numbers>(), rowOf(site, "UGYFEL.DBF", "TELSZAM", "0612345"),
                     {"0612345", "Kovács Béla", "", 0, true});
    // Category 1 keeps its name, and only its note changes.
    categories.modify(klvtest::granted<klv::rights::Numbers>(), 1, "Partner", "fontos");
    // Band discounts may share a name. A second 'Sáv' with package 2 is added, and the table then
    // holds two rows.
    discounts.add(klvtest::granted<klv::rights::DisCount>(), {"Sáv", 2, {}});
    // `false` saves an existing group, so its own id 1 is no clash.
    trunkGroups.save(klvtest::granted<klv::rights::CoGroup>(), group(1, "Kimenő vonalak"), false);
    const int found = [&] {
        klv::Database db(shared);
        // ' gYőR' is trimmed and compared without case, so place 1 is returned and no third place
        // is made.
        return klv::findOrCreatePlace(klvtest::granted<klv::rights::TavKod>(), db, " gYőR");
    }();
    EXPECT_EQ(found, 1) << "a place is found in any case, not made again";

    // `rows()` joins columns with '|' and shows NULL as '-'.
    EXPECT_THAT(rows(shared, R"(SELECT "ID", "Nev", "SAP_KOD" FROM "DIJCSOP.DB" WHERE "ID" > 0 ORDER BY "ID")"),
                ::testing::ElementsAre("1|MOBIL|M9", "2|Vezetékes|-", "3|Vezetékes|V3"));
    EXPECT_EQ(one(shared, R"(SELECT "Nev" FROM "tblZName.DB" WHERE "ID" = '3')"), "zona 3");
    EXPECT_EQ(one(shared, R"(SELECT "SZ_NEV", "SZ_KOD" FROM "szolg.db" WHERE "SZ_AZON" = 1)"), "Alap|99");
    EXPECT_EQ(one(shared, R"(SELECT "Hely" FROM "helynev.db" WHERE "Hely_ID" = 1)"), "GYŐR");
    // Still two places: `findOrCreatePlace` made none.
    EXPECT_EQ(one(shared, R"(SELECT COUNT(*) FROM "helynev.db")"), "2");
    EXPECT_EQ(one(site, R"(SELECT "NEV", "IMPDIJ" FROM "account.dbf" WHERE "KOD" = '11')"), "Projekt X|2");
    EXPECT_EQ(one(site, R"(SELECT "NEV" FROM "UGYFEL.DBF" WHERE "TELSZAM" = '0612345')"), "Kovács Béla");
    EXPECT_THAT(rows(shared, R"(SELECT "Szolg_id", "Nev" FROM "szolgn.db" ORDER BY 1)"),
                ::testing::ElementsAre("1|ELSŐ", "2|Második"));
    EXPECT_EQ(one(site, R"(SELECT "MEGJ" FROM "TSZCS.DBF" WHERE "KOD" = 1)"), "fontos");
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "discnt.dbf")"), "2");
    EXPECT_EQ(one(site, R"(SELECT "name" FROM "cogrp.db" WHERE "id" = 1)"), "Kimenő vonalak");
}

// A text import replaces a whole table: codes stored twice before the rules stay editable, and a
// file whose rows the rules take replaces them, with what a row may leave blank (a register
// number's name, a trunk group's name shared).
TEST_F(MasterDataRules, AnImportOfRowsTheRulesTakeReplacesTheTable)
{
    // An older-site row gives code 11 a second row, named 'Régi'.
    klv::testing::execAsOlderSite(site, "account.dbf", R"(INSERT INTO "account.dbf" VALUES ('11', 'Régi', 1))");
    // The row chosen by rowid keeps code 11, which the other row shares, and takes IMPDIJ 3.
    accounts.modify(klvtest::granted<klv::rights::Account>(), rowOf(site, "account.dbf", "NEV", "Régi"),
                    {"Régi", "11", 3});
    // Only the chosen row changed: the first row of 11 keeps IMPDIJ 1.
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "account.dbf" WHERE "KOD" = '11' AND "IMPDIJ" = 3)"), "1");
    // A row no longer as the window showed it (another program changed its name) is not the one chosen.
    const int64_t shown = rowOf(site, "account.dbf", "NEV", "Régi");
    // The shown name 'Régebbi' is not the row's name 'Régi', so nothing is changed and the count
    // is 0.
    EXPECT_EQ(accounts.modify(klvtest::granted<klv::rights::Account>(), shown, {"Más", "11", 4},
                              klv::AccountCodes::Shown{"11", "Régebbi"}),
              0);
    // The shown code '12' is not the row's code '11', so nothing is removed.
    EXPECT_EQ(accounts.remove(klvtest::granted<klv::rights::Account>(), shown, klv::AccountCodes::Shown{"12", "Régi"}),
              0);
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "account.dbf" WHERE "NEV" = 'Régi' AND "IMPDIJ" = 3)"), "1");
    // '11' and '011' both pass, because account codes in a file are compared as text. The table
    // then holds only the file's two rows.
    importRows(site, "account.dbf", "KOD;NEV;IMPDIJ\r\n11;Projekt;1\r\n011;Iroda;2\r\n", klv::accountCodeImportRule());
    // A register row may leave its name blank.
    importRows(site, "UGYFEL.DBF", "TELSZAM;NEV\r\n0612345;\r\n0699999;Nagy\r\n", klv::customerImportRule());
    // Trunk groups 1 and 2 may share the name 'Kimenő'. Only ids must differ.
    importRows(site, "cogrp.db", "id;parent;name\r\n0;-1;Gyökér\r\n1;0;Kimenő\r\n2;0;Kimenő\r\n",
               klv::trunkGroupImportRule());
    // The older rows of 11 and the row of 22 are gone. The table is exactly the file.
    EXPECT_THAT(rows(site, R"(SELECT "KOD", "NEV", "IMPDIJ" FROM "account.dbf" ORDER BY rowid)"),
                ::testing::ElementsAre("11|Projekt|1", "011|Iroda|2"));
    // The blank name of 0612345 reads back as '-'.
    EXPECT_THAT(rows(site, R"(SELECT "TELSZAM", "NEV" FROM "UGYFEL.DBF" ORDER BY rowid)"),
                ::testing::ElementsAre("0612345|-", "0699999|Nagy"));
    // All three names of the file, the shared 'Kimenő' twice.
    EXPECT_EQ(one(site, R"(SELECT group_concat("name", ',') FROM "cogrp.db")"), "Gyökér,Kimenő,Kimenő");
}

}  // namespace
