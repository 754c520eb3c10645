#pragma once
// Column lists of the layouts that many tables share, for the programs and libraries that read
// or write those tables without retyping the names: the call record, the list record, the list
// information record and the cumulative totals. Also the layouts of the few tables that the
// desktop program's site table check creates itself (user.db, menu.db, kodnvar.db, TMOBIL.DBF,
// TESZKOZ.DB), so that they are written down once.
//
// Header only: nothing here crosses the library boundary.

#include "platform/store/database.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace klv::layouts {

struct Column {
    const char* name;
    const char* type;  // as declared in CREATE TABLE: "CHAR(12)", "DECIMAL(20,4)" ...
};

// TCallRecord: work table munka.dbf, the pricing library's work tables, monthly call tables.
inline constexpr Column kCallRecord[] = {
    {"EXT", "CHAR(12)"},        {"DDATE", "DATE"},       {"START", "DECIMAL(6)"},    {"DUR", "DECIMAL(6)"},
    {"CALLED", "CHAR(16)"},     {"CO", "CHAR(12)"},      {"IMP", "DECIMAL(6)"},      {"TRF", "CHAR(12)"},
    {"PIN", "CHAR(12)"},        {"ACC", "CHAR(12)"},     {"AREA", "CHAR(16)"},       {"OFFICIAL", "CHAR(1)"},
    {"N_VAL", "DECIMAL(20,4)"}, {"EXTCLASS", "CHAR(6)"}, {"OUT", "CHAR(1)"},         {"NOD", "CHAR(2)"},
    {"DK", "CHAR(4)"},          {"DT", "BOOLEAN"},       {"IN_", "BOOLEAN"},         {"RING", "DECIMAL(6)"},
    {"DIJCSOP", "DECIMAL(6)"},  {"ZONA", "CHAR(1)"},     {"K_DIJ", "DECIMAL(20,4)"}, {"CALLID", "DECIMAL(11)"},
};

// TCallListRecord: collected-period tables, report and search work tables, saved lists.
inline constexpr Column kCallListRecord[] = {
    {"EXT", "CHAR(12)"},        {"DDATE", "DATE"},          {"START", "DECIMAL(6)"}, {"DUR", "DECIMAL(11)"},
    {"CALLED", "CHAR(16)"},     {"CO", "CHAR(12)"},         {"IMP", "DECIMAL(6)"},   {"TRF", "CHAR(12)"},
    {"PIN", "CHAR(12)"},        {"ACC", "CHAR(12)"},        {"AREA", "CHAR(16)"},    {"OFFICIAL", "CHAR(1)"},
    {"N_VAL", "DECIMAL(20,4)"}, {"EXTCLASS", "CHAR(6)"},    {"OUT", "CHAR(1)"},      {"NOD", "CHAR(2)"},
    {"DK", "CHAR(4)"},          {"OO", "CHAR(1)"},          {"RING", "DECIMAL(6)"},  {"DIJCSOP", "DECIMAL(6)"},
    {"ZONA", "CHAR(1)"},        {"K_DIJ", "DECIMAL(20,4)"},
};

// TListInfo: the one-row information record beside a list table.
inline constexpr Column kListInfo[] = {
    {"LT", "CHAR(1)"},      {"UNIT", "CHAR(40)"},   {"KI", "TIMESTAMP"},  {"VI", "TIMESTAMP"},  {"NKI", "TIME"},
    {"NVI", "TIME"},        {"RE", "MONEY"},        {"NE", "MONEY"},      {"ELOF", "MONEY"},    {"RS", "INTEGER"},
    {"Nemzetk", "BOOLEAN"}, {"Belfold", "BOOLEAN"}, {"Mobil", "BOOLEAN"}, {"Helyi", "BOOLEAN"}, {"Hiv", "BOOLEAN"},
    {"Mag", "BOOLEAN"},     {"Ism", "BOOLEAN"},     {"Pin", "BOOLEAN"},   {"Tema", "BOOLEAN"},  {"PROF_ID", "SMALLINT"},
};

// Cumulative totals (gongy.dbf, GONGY.DBF, BatGongy.DBF).
inline constexpr Column kCumulativeTotals[] = {
    {"egyseg", "CHAR(12)"},      {"Nev", "CHAR(30)"},        {"SAP", "CHAR(8)"},         {"DUR", "DECIMAL(11)"},
    {"locdb", "DECIMAL(11)"},    {"locpr", "DECIMAL(20,4)"}, {"loct", "DECIMAL(11)"},    {"mobdb", "DECIMAL(11)"},
    {"mobpr", "DECIMAL(20,4)"},  {"mobt", "DECIMAL(11)"},    {"natdb", "DECIMAL(11)"},   {"natpr", "DECIMAL(20,4)"},
    {"natt", "DECIMAL(11)"},     {"intdb", "DECIMAL(11)"},   {"intpr", "DECIMAL(20,4)"}, {"intt", "DECIMAL(11)"},
    {"db", "DECIMAL(11)"},       {"ossz", "DECIMAL(20,4)"},  {"ktgh", "CHAR(12)"},       {"trx", "DECIMAL(11)"},
    {"STRL", "DECIMAL(11)"},     {"datum", "CHAR(50)"},      {"TIP", "CHAR(50)"},        {"Exp", "CHAR(1)"},
    {"Elof", "DECIMAL(20,4)"},   {"MASZK", "CHAR(1)"},       {"PARENT", "CHAR(6)"},      {"MOBIL", "CHAR(25)"},
    {"MOB_ND", "DECIMAL(20,4)"}, {"MAGAN", "DECIMAL(20,4)"}, {"HIVAT", "DECIMAL(20,4)"},
};

// ---- tables that the desktop program creates itself ---------------------

// user.db: operator data, one row.
inline constexpr Column kUserDb[] = {
    {"Name", "CHAR(40)"}, {"Addr", "CHAR(40)"},  {"Addr2", "CHAR(40)"},  {"Tel", "CHAR(20)"},
    {"Aa", "CHAR(20)"},   {"Mask", "SMALLINT"},  {"Afa", "SMALLINT"},    {"Szsorsz", "INTEGER"},
    {"SzJ", "CHAR(20)"},  {"OneSys", "BOOLEAN"}, {"Bszlsz", "CHAR(30)"}, {"MaskM", "SMALLINT"},
};

// menu.db: menu rights; one Boolean column per access level, named "1" to "10".
inline constexpr Column kMenuDb[] = {
    {"Item", "SMALLINT"}, {"SubItem", "SMALLINT"}, {"1", "BOOLEAN"}, {"2", "BOOLEAN"},
    {"3", "BOOLEAN"},     {"4", "BOOLEAN"},        {"5", "BOOLEAN"}, {"6", "BOOLEAN"},
    {"7", "BOOLEAN"},     {"8", "BOOLEAN"},        {"9", "BOOLEAN"}, {"10", "BOOLEAN"},
};

// kodnvar.db: international codes to city; key KOD (the desktop adds an index "Varos").
inline constexpr Column kKodnvar[] = {{"KOD", "CHAR(16)"}, {"VAROS", "CHAR(16)"}};
inline constexpr const char* kKodnvarKey[] = {"KOD"};

// Primer.db: primary areas, no key. Its check is exported for other programs; the editors of the
// desktop program create it when they first write one.
inline constexpr Column kPrimer[] = {{"Prk", "CHAR(16)"}, {"Hely_id", "INTEGER"}, {"Szolg_id", "INTEGER"}};

// tblHld.db: the holiday calendar, one row per holiday date. No table check makes it: its first
// user (pricing or the holiday calendar) creates it, through ensureHolidayTable below.
inline constexpr const char* kHolidayTable = "tblHld.db";
inline constexpr Column kHolidays[] = {{"Hld", "DATE"}};

// TMOBIL.DBF: mobile-bill rows.
inline constexpr Column kTMobil[] = {
    {"ESZKOZ", "CHAR(25)"}, {"HIVASTIPUS", "CHAR(10)"}, {"IDOPONT", "NUMERIC(15,8)"}, {"SZ_EGYS", "CHAR(25)"},
    {"M_EGYS", "CHAR(10)"}, {"HIVOTT_SZ", "CHAR(25)"},  {"ORSZAG", "CHAR(25)"},       {"HALOZAT", "CHAR(25)"},
    {"IRANY", "CHAR(25)"},  {"DIJOV", "CHAR(25)"},      {"IDOSZAK", "CHAR(25)"},      {"SZOLGALTAT", "CHAR(50)"},
    {"NETTO_DIJ", "MONEY"}, {"HIVOTT_TIP", "CHAR(1)"},
};

// TESZKOZ.DB: mobile devices.
inline constexpr Column kTEszkoz[] = {
    {"TULAJDONOS", "CHAR(25)"},
    {"ESZKOZ", "CHAR(25)"},
    {"RENDELVE", "CHAR(1)"},
    {"SZAMLAZANDO", "CHAR(1)"},
};

// ---- SQL text from a layout -------------------------------------------------------------------

// "EXT", "DDATE", ... for a SELECT or INSERT column list.
inline std::string columnList(std::span<const Column> columns)
{
    std::string out;
    for (const Column& c : columns) {
        if (!out.empty())
            out += ", ";
        out += quoteIdent(c.name);
    }
    return out;
}

// CREATE TABLE "table" ("EXT" CHAR(12), ..., PRIMARY KEY ("a", "b")). Columns are anything with
// `name` and `type` (such as Column); the key a list of column names.
template <class Columns, class Key = std::initializer_list<const char*>>
std::string createTableSql(std::string_view table, const Columns& columns, const Key& key = {})
{
    std::string out = "CREATE TABLE " + quoteIdent(table) + " (";
    bool first = true;
    for (const auto& c : columns) {
        if (!first)
            out += ", ";
        first = false;
        out += quoteIdent(c.name);
        out += ' ';
        out += c.type;
    }
    first = true;
    for (const auto& k : key) {
        out += first ? ", PRIMARY KEY (" : ", ";
        first = false;
        out += quoteIdent(k);
    }
    if (!first)
        out += ')';
    out += ')';
    return out;
}

// Creates tblHld.db in db's folder when it is missing.
inline void ensureHolidayTable(Database& db)
{
    if (!db.tableExists(kHolidayTable))
        db.exec(createTableSql(kHolidayTable, kHolidays));
}

}  // namespace klv::layouts
