#pragma once
// TListInfo: the one-row information record beside a list table (list type, unit, period,
// daily window, limits, totals, call-kind switches, profile). The list windows read it for
// their titles and totals; list generation and the period collection write it.

#include "common/datetime.h"
#include "platform/store/value.h"

#include <optional>
#include <string>

namespace klv {
class Database;
class Statement;
}  // namespace klv

namespace klv::lists {

struct ListInfo {
    std::string lt;  // list type letter: "E", "C", "D", "P", "A", "F", "H", "G"
    std::string unit;
    DateTime ki;  // period start
    DateTime vi;  // period end
    Time nki;     // daily window
    Time nvi;
    double re = 0;    // value limit
    double ne = 0;    // net total
    double elof = 0;  // subscription fee
    int64_t rs = 0;   // rows before the summary rows
    bool nemzetk = true, belfold = true, mobil = true, helyi = true;
    bool hiv = true, mag = true, ism = true, pin = true, tema = true;
    int profId = 0;
};

// The first row of an information table; nullopt when the table is missing or empty. Throws
// DbError when it cannot be read.
std::optional<ListInfo> readListInfo(Database& db, const std::string& table);
// The information of the row a statement stands on (its columns named as the table's).
ListInfo listInfoOfRow(const Statement& row);

// Makes the table anew from the shared layout, holding this one row. schema names an attached
// database ("main": the connection's own). Throws DbError.
void writeListInfo(Database& db, const std::string& table, const ListInfo& info, const std::string& schema = "main");
// Adds the row to an information table already made from the layout.
void insertListInfo(Database& db, const std::string& table, const ListInfo& info, const std::string& schema = "main");

// The columns of an information row, the parameters that take its values in a statement, and
// their values.
inline constexpr const char* kListInfoColumns = "LT, UNIT, KI, VI, NKI, NVI, RE, NE, ELOF, RS, Nemzetk, Belfold, "
                                                "Mobil, Helyi, Hiv, Mag, Ism, Pin, Tema, PROF_ID";
inline constexpr const char* kListInfoValues = ":lt, :unit, :ki, :vi, :nki, :nvi, :re, :ne, :elof, :rs, :nemzetk, "
                                               ":belfold, :mobil, :helyi, :hiv, :mag, :ism, :pin, :tema, :prof";
Params listInfoParams(const ListInfo& info);

}  // namespace klv::lists
