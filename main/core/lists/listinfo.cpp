/*
 * Reads and writes the one-row information table beside a list. readListInfo takes the first row
 * of a table and maps its columns by name through listInfoOfRow. writeListInfo drops the table and
 * makes it again in the given schema from the shared layout, and then insertListInfo adds the row.
 * That row is bound from listInfoParams, whose parameter names match kListInfoValues.
 */
#include "main/core/lists/listinfo.h"

#include "dbstru/layouts.h"
#include "main/core/lists/listtables.h"
#include "platform/store/database.h"

namespace klv::lists {

std::optional<ListInfo> readListInfo(Database& db, const std::string& table)
{
    // A missing table and an empty one both give nullopt, so callers cannot tell them apart.
    if (!db.tableExists(table))
        return std::nullopt;
    Statement q = db.prepare("SELECT * FROM " + quoteIdent(table) + " LIMIT 1");
    if (!q.next())
        return std::nullopt;
    return listInfoOfRow(q);
}

ListInfo listInfoOfRow(const Statement& q)
{
    ListInfo i;
    i.lt = q["LT"].text();
    i.unit = q["UNIT"].text();
    // A column with no date or time leaves the default DateTime or Time, so the row is still read.
    i.ki = q["KI"].dateTime().value_or(DateTime{});
    i.vi = q["VI"].dateTime().value_or(DateTime{});
    i.nki = q["NKI"].time().value_or(Time{});
    i.nvi = q["NVI"].time().value_or(Time{});
    i.re = q["RE"].real();
    i.ne = q["NE"].real();
    i.elof = q["ELOF"].real();
    i.rs = q["RS"].integer();
    i.nemzetk = q["Nemzetk"].boolean();
    i.belfold = q["Belfold"].boolean();
    i.mobil = q["Mobil"].boolean();
    i.helyi = q["Helyi"].boolean();
    i.hiv = q["Hiv"].boolean();
    i.mag = q["Mag"].boolean();
    i.ism = q["Ism"].boolean();
    i.pin = q["Pin"].boolean();
    i.tema = q["Tema"].boolean();
    i.profId = static_cast<int>(q["PROF_ID"].integer());
    return i;
}

void writeListInfo(Database& db, const std::string& table, const ListInfo& i, const std::string& schema)
{
    const std::string qualified = quoteIdent(schema) + "." + quoteIdent(table);
    // Dropping the table first means that, once written, it holds only this row, whatever it held
    // before.
    db.exec("DROP TABLE IF EXISTS " + qualified);
    createTableIn(db, schema, table, layouts::kListInfo);
    insertListInfo(db, table, i, schema);
}

void insertListInfo(Database& db, const std::string& table, const ListInfo& i, const std::string& schema)
{
    // Schema and table are each quoted, so "main" or an attached database's name is taken as it
    // stands.
    db.execute("INSERT INTO " + quoteIdent(schema) + "." + quoteIdent(table) + " (" + kListInfoColumns + ") VALUES ("
                   + kListInfoValues + ")",
               listInfoParams(i));
}

Params listInfoParams(const ListInfo& i)
{
    return {{"lt", i.lt},           {"unit", i.unit},       {"ki", i.ki},       {"vi", i.vi},       {"nki", i.nki},
            {"nvi", i.nvi},         {"re", i.re},           {"ne", i.ne},       {"elof", i.elof},   {"rs", i.rs},
            {"nemzetk", i.nemzetk}, {"belfold", i.belfold}, {"mobil", i.mobil}, {"helyi", i.helyi}, {"hiv", i.hiv},
            {"mag", i.mag},         {"ism", i.ism},         {"pin", i.pin},     {"tema", i.tema},   {"prof", i.profId}};
}

}  // namespace klv::lists
