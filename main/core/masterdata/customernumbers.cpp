/*
 * Keeps a site's customer-number register (UGYFEL.DBF) and its number categories (TSZCS.DBF) in
 * the site folder. Each member method opens its own Database on the folder and, where it writes,
 * runs its checks and writes in one Transaction that it commits at the end; markRegisterNumber and
 * fileDirectoryNumber instead work on a Database the caller holds. Writes of a row go through
 * writeRuled or underTableRules with the column values a refusal by the table's rules is reported
 * with. The helpers checkCategory, insertCategory and categoryCode are shared by NumberCategories
 * and by directory filing, so a category made while filing follows the same name rules.
 */
#include "main/core/masterdata/customernumbers.h"

#include "common/textlines.h"
#include "common/utf8text.h"
#include "main/core/masterdata/nextid.h"
#include "platform/rules/columnfit.h"
#include "platform/rules/namerules.h"
#include "platform/rules/refused.h"
#include "platform/rules/registerrules.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

#include <memory>

namespace klv {

namespace {

// Runs one UPDATE for each number, binding the value as :v and the number as :telszam, all in one
// transaction on a new connection; a number with no row changes nothing, and an empty list commits
// a transaction that wrote nothing.
void forEachNumber(const std::string& folder, const std::string& sql, const std::vector<std::string>& numbers,
                   const Value& value)
{
    Database db(folder);
    Transaction tx(db);
    Statement st = db.prepare(sql);
    for (const std::string& n : numbers) {
        st.bind("v", value).bind("telszam", n);
        st.run();
    }
    tx.commit();
}

// Used by the import rule, before the code form is checked.
void requireNumber(const std::string& number) { requireNotBlank(number, "@cNumberEmpty"); }

// A category is chosen by its name: a name is not blank and is no other category's, letter case
// aside, as the list of categories finds a name.
void checkCategory(Database& db, std::optional<int> code, const std::string& name)
{
    requireName(name);
    requireFits(db, "TSZCS.DBF", "NEV", name);
    // requireFree is given the category's own code, nullopt for a new one, so a modified category
    // can keep its own name; because the index ignores letter case, a new "Bank" is refused when
    // "BANK" is stored.
    NameIndex(db, R"(SELECT "KOD", "NEV" FROM "TSZCS.DBF")", Letters::AnyCase).requireFree(name, code, "@cNameExists");
}

// A write of the register or its categories; a row the table refuses by its rules is refused so.
void writeRuled(Database& db, const std::string& sql, const Params& params, const ColumnValues& values)
{
    // values names the column and value a refusal by the table's rules is reported with.
    underTableRules([&] { db.execute(sql, params); }, values);
}

int insertCategory(Database& db, const std::string& name, const std::string& note)
{
    // The checks come before nextId, so a refused name or note takes no code and writes nothing.
    checkCategory(db, std::nullopt, name);
    requireFits(db, "TSZCS.DBF", "MEGJ", note);
    // The code is the one nextId gives for KOD; NEV goes to the table rules so that a refusal
    // names it.
    const int code = nextId(db, "TSZCS.DBF", "KOD");
    writeRuled(db, R"(INSERT INTO "TSZCS.DBF" ("NEV", "KOD", "MEGJ") VALUES (:nev, :kod, :megj))",
               {{"nev", name}, {"kod", code}, {"megj", note}}, {{"NEV", name}});
    return code;
}

// The category of that name, else the one whose name differs from it in letter case alone.
std::optional<int> categoryCode(Database& db, const std::string& name)
{
    // An exact match wins, earliest rowid first; only when there is none does the case-blind index
    // decide. With "Bank" stored, "BANK" gives Bank's code, and a name no category has gives
    // nullopt.
    Statement st = db.prepare(R"(SELECT "KOD" FROM "TSZCS.DBF" WHERE "NEV" = :nev ORDER BY rowid LIMIT 1)");
    st.bind("nev", name);
    if (st.next())
        return static_cast<int>(st.field(0).integer());
    const std::optional<int64_t> other =
        NameIndex(db, R"(SELECT "KOD", "NEV" FROM "TSZCS.DBF")", Letters::AnyCase).find(name);
    return other ? std::optional<int>(static_cast<int>(*other)) : std::nullopt;
}

}  // namespace

// params is cleared first, so the returned SQL and its params match whatever the caller passed in.
std::string registerQuery(const RegisterView& view, Params& params)
{
    // The LEFT JOIN keeps numbers whose CSOP matches no category; their CSOPNEV is NULL.
    std::string sql = R"(SELECT u.rowid AS rowid, u."TELSZAM", u."NEV", u."CIM", u."CSOP", t."NEV" AS "CSOPNEV", u."TIP"
        FROM "UGYFEL.DBF" u LEFT JOIN "TSZCS.DBF" t ON t."KOD" = u."CSOP")";
    std::string where;
    // Conditions are joined by AND: with type true and category 3 the clause reads u."TIP" = :tip
    // AND u."CSOP" = :csop.
    const auto add = [&where](const std::string& condition) { where += (where.empty() ? "" : " AND ") + condition; };
    params.clear();
    if (view.type) {
        add(R"(u."TIP" = :tip)");
        params.emplace_back("tip", *view.type);
    }
    if (view.category) {
        add(R"(u."CSOP" = :csop)");
        params.emplace_back("csop", *view.category);
    }
    if (view.name) {
        // A name that is empty or only spaces selects the rows whose NEV is NULL, with no
        // parameter.
        if (view.name->find_first_not_of(' ') == std::string::npos) {
            add(R"(u."NEV" IS NULL)");
        } else {
            // The typed text, not a pattern: "%" and "_" stand for themselves.
            add(R"(u."NEV" LIKE :nev ESCAPE '\')");
            params.emplace_back("nev", escapeLike(*view.name));
        }
    }
    if (!where.empty())
        sql += " WHERE " + where;
    std::string order;
    // byCategory puts the category name ahead of the chosen order; None without byCategory adds no
    // ORDER BY, so rows come in the store's order.
    switch (view.order) {
    case RegisterOrder::Name:
        order = view.byCategory ? R"("CSOPNEV", u."NEV")" : R"(u."NEV")";
        break;
    case RegisterOrder::Number:
        order = view.byCategory ? R"("CSOPNEV", u."TELSZAM")" : R"(u."TELSZAM")";
        break;
    case RegisterOrder::None:
        order = view.byCategory ? R"("CSOPNEV")" : "";
        break;
    }
    if (!order.empty())
        sql += " ORDER BY " + order;
    return sql;
}

bool CustomerRegister::exists(const std::string& number) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT COUNT(*) FROM "UGYFEL.DBF" WHERE "TELSZAM" = :telszam)");
    st.bind("telszam", number);
    // Counts every row of the number, so a number held twice still gives true.
    return st.next() && st.field(0).integer() > 0;
}

void CustomerRegister::add(RegisterRight, const CustomerNumber& row)
{
    Database db(folder_);
    Transaction tx(db);
    // The checks run inside the transaction, so the duplicate test and the insert see the same
    // table.
    checkNewCustomerNumber(db, row.number, row.name, row.address);
    writeRuled(db, R"(INSERT INTO "UGYFEL.DBF" ("TELSZAM", "NEV", "CIM", "CSOP", "TIP")
                  VALUES (:telszam, :nev, :cim, :csop, :tip))",
               {{"telszam", row.number},
                {"nev", row.name},
                {"cim", row.address},
                {"csop", row.category},
                {"tip", row.official}},
               {{"TELSZAM", row.number}});
    tx.commit();
}

int CustomerRegister::update(RegisterRight, int64_t rowId, const CustomerNumber& row,
                             const std::optional<std::string>& shown)
{
    Database db(folder_);
    Transaction tx(db);
    Statement before = db.prepare(R"(SELECT "TELSZAM" FROM "UGYFEL.DBF" WHERE rowid = :row)");
    before.bind("row", rowId);
    // A missing row, or one whose number differs from the shown one, returns 0 before anything is
    // checked or written.
    if (!before.next() || (shown && before.field(0).text() != *shown))
        return 0;
    const std::string numberBefore = before.field(0).text();
    // The read statement is finished before the checks and the write use the connection.
    before = Statement();
    checkCustomerNumber(db, row.number, row.name, row.address);
    // Uniqueness is tested only when the number changes, with this row left out by its rowid, so a
    // number an older site holds twice can still be edited; changing "123" to "124" is refused
    // when another row holds "124".
    if (row.number != numberBefore) {
        requireCodeForm(row.number);
        if (valueTaken(db, "UGYFEL.DBF", "TELSZAM", row.number, "rowid = :row", {{"row", rowId}}))
            throw Refused("@cExists");
    }
    const int64_t changed = underTableRules(
        [&] {
            // A number the row keeps is not written again: the store would write it in its own form.
            return db.execute(std::string(R"(UPDATE "UGYFEL.DBF" SET )")
                                  + (row.number == numberBefore ? "" : R"("TELSZAM" = :telszam, )")
                                  + R"("NEV" = :nev, "CIM" = :cim, "CSOP" = :csop, "TIP" = :tip WHERE rowid = :row)",
                              row.number == numberBefore ? Params{{"nev", row.name},
                                                                  {"cim", row.address},
                                                                  {"csop", row.category},
                                                                  {"tip", row.official},
                                                                  {"row", rowId}}
                                                         : Params{{"telszam", row.number},
                                                                  {"nev", row.name},
                                                                  {"cim", row.address},
                                                                  {"csop", row.category},
                                                                  {"tip", row.official},
                                                                  {"row", rowId}});
        },
        {{"TELSZAM", row.number}});
    tx.commit();
    return static_cast<int>(changed);
}

int CustomerRegister::remove(RegisterRight, int64_t rowId, const std::optional<std::string>& shown)
{
    Database db(folder_);
    Transaction tx(db);
    Statement before = db.prepare(R"(SELECT "TELSZAM" FROM "UGYFEL.DBF" WHERE rowid = :row)");
    before.bind("row", rowId);
    // The same guard as update: the row must still exist and, when shown is given, still hold that
    // number, otherwise 0 rows are deleted.
    if (!before.next() || (shown && before.field(0).text() != *shown))
        return 0;
    before = Statement();
    const int64_t deleted = db.execute(R"(DELETE FROM "UGYFEL.DBF" WHERE rowid = :row)", {{"row", rowId}});
    tx.commit();
    return static_cast<int>(deleted);
}

void CustomerRegister::setCategory(RegisterRight, const std::vector<std::string>& numbers, int category)
{
    // Every row holding a listed number takes the category.
    forEachNumber(folder_, R"(UPDATE "UGYFEL.DBF" SET "CSOP" = :v WHERE "TELSZAM" = :telszam)", numbers, category);
}

void CustomerRegister::setType(RegisterRight, const std::vector<std::string>& numbers, bool official)
{
    forEachNumber(folder_, R"(UPDATE "UGYFEL.DBF" SET "TIP" = :v WHERE "TELSZAM" = :telszam)", numbers, official);
}

LookupNamesWritten CustomerRegister::writeLookupNames(RegisterRight, const std::string& numbersText,
                                                      const std::string& namesText)
{
    const std::vector<std::string> numbers = splitTextLines(numbersText);
    const std::vector<std::string> names = splitTextLines(namesText);
    LookupNamesWritten written;
    // The line counts must match and not be zero; otherwise the default result comes back: last
    // nullopt, nothing shortened, width 0.
    if (numbers.size() != names.size() || numbers.empty())
        return written;
    Database db(folder_);
    const ColumnInfo* column = db.column("UGYFEL.DBF", "NEV");
    // A missing column gives width 0, which turns off the shortening below.
    written.width = column ? column->width : 0;
    Transaction tx(db);
    Statement st = db.prepare(R"(UPDATE "UGYFEL.DBF" SET "NEV" = :nev WHERE "TELSZAM" = :telszam)");
    for (size_t i = 0; i < numbers.size(); ++i) {
        // An empty name: the directory knew nobody, and the stored name stays.
        if (numbers[i].empty() || names[i].find_first_not_of(' ') == std::string::npos)
            continue;
        // The store would keep the name's start without a sign that there is more.
        std::string name = names[i];
        // For example, with a width of 30, a 35-character name is cut to 30 characters with the
        // mark, and its number goes into shortened.
        if (written.width > 0 && longerThan(name, static_cast<size_t>(written.width))) {
            name = cutWithMark(name, static_cast<size_t>(written.width));
            written.shortened.push_back(numbers[i]);
        }
        st.bind("nev", name).bind("telszam", numbers[i]);
        st.run();
        // last is the number of the last line run, whether or not a row held it: numbers "111" and
        // "222" with names "Bank" and " " give last "111".
        written.last = numbers[i];
    }
    tx.commit();
    return written;
}

std::vector<std::string> CustomerRegister::addImportIndexes(RegisterRight)
{
    Database db(folder_);
    std::vector<std::string> refused;
    try {
        // Nev is tried only once Telsz stands; a failure of Nev is reported but changes nothing
        // else.
        db.createIndex("UGYFEL.DBF", "Telsz", {"TELSZAM"}, true);
    } catch (const DbError& e) {
        refused.push_back("Telsz: " + std::string(e.what()));
        // The unique index replaced the table check's plain one of that name; put that back, so
        // that look-ups by number stay fast.
        db.createIndex("UGYFEL.DBF", "telsz", {"TELSZAM"});
        return refused;
    }
    try {
        db.createIndex("UGYFEL.DBF", "Nev", {"NEV"});
    } catch (const DbError& e) {
        refused.push_back("Nev: " + std::string(e.what()));
    }
    return refused;
}

ImportRowRule customerImportRule()
{
    // The ImportedNames set is shared by every copy of the returned rule, so all rows of one
    // import are checked against each other, while each call of customerImportRule starts with an
    // empty set; numbers are compared in exact letter case.
    return [numbers = std::make_shared<ImportedNames>(Letters::Exact)](const ImportRow& imported) {
        const std::string number = importedText(imported, "TELSZAM");
        // Refusals come in this order: blank, then code form, then a number an earlier row gave.
        requireNumber(number);
        requireCodeForm(number);
        numbers->add(number, "@cExists");
    };
}

void markRegisterNumber(RegisterRight, Database& site, const std::string& number, std::optional<bool> official,
                        const std::string& name)
{
    Transaction tx(site);
    if (!official) {
        // nullopt deletes every row of the number and commits straight away.
        site.execute(R"(DELETE FROM "UGYFEL.DBF" WHERE "TELSZAM" = :telszam)", {{"telszam", number}});
        tx.commit();
        return;
    }
    requireFits(site, "UGYFEL.DBF", "TELSZAM", number);
    // A number already present only changes its type, on all its rows, and keeps its name; a new
    // one is inserted with number, name and type alone.
    if (valueTaken(site, "UGYFEL.DBF", "TELSZAM", number)) {
        site.execute(R"(UPDATE "UGYFEL.DBF" SET "TIP" = :tip WHERE "TELSZAM" = :telszam)",
                     {{"tip", *official}, {"telszam", number}});
    } else {
        // The store would keep the name's start without a sign that there is more.
        const int width = columnWidth(site, "UGYFEL.DBF", "NEV");
        // With a width of 20 and a 25-character name, 20 characters are stored with the mark at
        // the end; a width of 0 stores the name whole.
        const std::string stored = width > 0 && longerThan(name, static_cast<size_t>(width))
            ? cutWithMark(name, static_cast<size_t>(width))
            : name;
        site.execute(R"(INSERT INTO "UGYFEL.DBF" ("TELSZAM", "NEV", "TIP") VALUES (:telszam, :nev, :tip))",
                     {{"telszam", number}, {"nev", stored}, {"tip", *official}});
    }
    tx.commit();
}

DirectoryFiling fileDirectoryNumber(RightProof<rights::Numbers>, Database& site, const std::string& number,
                                    const std::string& name, const std::string& category)
{
    // The row starts with no address, category 0 and official, so a number filed with an empty
    // category keeps CSOP 0.
    CustomerNumber row{number, name, {}, 0, true};
    // The number is checked before any category is made, so a refused number leaves the category
    // table untouched.
    checkCustomerNumber(site, row.number, row.name, row.address);
    // The category is made only for a number the register takes.
    if (!category.empty()) {
        const std::optional<int> known = categoryCode(site, category);
        // A category is reused by categoryCode's match, exact first, then in any letter case;
        // otherwise one is made with an empty note, under checkCategory's rules.
        row.category = known ? *known : insertCategory(site, category, {});
    }
    // An existing number takes the name and category on all its rows but keeps its type; a new one
    // is inserted official (TIP 1) with no address.
    if (valueTaken(site, "UGYFEL.DBF", "TELSZAM", number)) {
        site.execute(R"(UPDATE "UGYFEL.DBF" SET "NEV" = :nev, "CSOP" = :csop WHERE "TELSZAM" = :telszam)",
                     {{"nev", row.name}, {"csop", row.category}, {"telszam", row.number}});
        return DirectoryFiling::Updated;
    }
    site.execute(R"(INSERT INTO "UGYFEL.DBF" ("TELSZAM", "NEV", "CSOP", "TIP") VALUES (:telszam, :nev, :csop, 1))",
                 {{"telszam", row.number}, {"nev", row.name}, {"csop", row.category}});
    return DirectoryFiling::Added;
}

std::vector<NumberCategory> NumberCategories::all() const
{
    Database db(folder_);
    // Rows come in rowid order.
    Statement st = db.prepare(R"(SELECT "KOD", "NEV", "MEGJ" FROM "TSZCS.DBF" ORDER BY rowid)");
    std::vector<NumberCategory> out;
    while (st.next())
        out.push_back({static_cast<int>(st.field(0).integer()), st.field(1).text(), st.field(2).text()});
    return out;
}

int NumberCategories::codeOf(const std::string& name) const
{
    Database db(folder_);
    // 0 stands for no category, as in the default CustomerNumber.category.
    return categoryCode(db, name).value_or(0);
}

int NumberCategories::add(RightProof<rights::Numbers>, const std::string& name, const std::string& note)
{
    Database db(folder_);
    Transaction tx(db);
    const int code = insertCategory(db, name, note);
    tx.commit();
    return code;
}

void NumberCategories::modify(RightProof<rights::Numbers>, int code, const std::string& name, const std::string& note)
{
    Database db(folder_);
    Transaction tx(db);
    // The category's own code is passed, so it may keep its own name.
    checkCategory(db, code, name);
    requireFits(db, "TSZCS.DBF", "MEGJ", note);
    writeRuled(db, R"(UPDATE "TSZCS.DBF" SET "NEV" = :nev, "MEGJ" = :megj WHERE "KOD" = :kod)",
               {{"nev", name}, {"megj", note}, {"kod", code}}, {{"NEV", name}});
    tx.commit();
}

void NumberCategories::remove(RightProof<rights::Numbers>, int code)
{
    Database db(folder_);
    // A plain delete with no transaction; register rows that carry the code are not changed.
    db.execute(R"(DELETE FROM "TSZCS.DBF" WHERE "KOD" = :kod)", {{"kod", code}});
}

}  // namespace klv
