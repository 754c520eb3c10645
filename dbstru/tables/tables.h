#pragma once
// The checks of every table and table family. Each reports its own failure (one message with the
// table's prefix) and returns normally, except datConv and deleteIndexes, which throw.

#include <string>
#include <vector>

namespace klv::dbstru {

struct TableDef;

// Call and list record layouts (callrecords.cpp).
void chkMunka(const std::string& path, const std::string& tableFile, bool recreate);
void chkGyujtok(const std::string& path, const std::string& tableFile, bool recreate);
void chkInfo(const std::string& path, const std::string& tableFile);
void chkGongy(const std::string& path, const std::string& tableFile, bool recreate);
void datConv(const std::string& path);

// Site master tables (sitemaster.cpp).
void chkMellek(const std::string& path);
void chkCsoport(const std::string& path, const std::string& rootName, int defaultService);
void chkPin(const std::string& path);
void chkPabx(const std::string& path);
void chkCogrp(const std::string& path, const std::string& rootName, const std::string& rootPrk, int defaultService);
void chkAccount(const std::string& path);
void chkUgyfel(const std::string& path);
void chkTelszcsop(const std::string& path);
void chkDiscnt(const std::string& path);
void chkKkrt(const std::string& path);
void chkHotel(const std::string& path);

// Sites and exchange layouts (siteandlayout.cpp).
void chkSysdbf(const std::string& path);
void chkKozp(const std::string& path);

// Users, levels and the event log (users.cpp).
void chkPppdscr(const std::string& path);
void chkLogdb(const std::string& path);

// List profiles (profiles.cpp).
void chkFilter(const std::string& path);
void chkFiltnod(const std::string& path);
void chkView(const std::string& path);

// Batch jobs and invoices (batchjobs.cpp).
void chkBatmain(const std::string& path);
void chkBatunit(const std::string& path);
void chkBatfile(const std::string& path);
void chkBatmail(const std::string& path);
void chkBatnods(const std::string& path);
void chkSzladef(const std::string& path);

// Tariff model (tariff.cpp).
void chkImptab(const std::string& path);
void chkSzolg(const std::string& path);
void chkCsom(const std::string& path);
void chkKodok(const std::string& path);
void chkHelynev(const std::string& path);
void chkDijcsop(const std::string& path);
void chkZonev(const std::string& path);
void chkPrimer(const std::string& path);

// Tables of outside programs (outside.cpp).
void chkQxw640(const std::string& path);
void chkRemlog(const std::string& path);
void chkReclog(const std::string& path);
void chkLetolt(const std::string& path);

// The tables of each family that have rules, for the check that makes missing rules again.
struct RuledTable {
    const char* table;
    const char* prefix;  // of its messages, as its own check says them
    const TableDef* def;
};
std::vector<RuledTable> siteRuledTables();     // sitemaster.cpp
std::vector<RuledTable> tariffRuledTables();   // tariff.cpp
std::vector<RuledTable> profileRuledTables();  // profiles.cpp

// Makes the missing rules of each ruled table the folder holds, and nothing else: a table that is
// missing is left to its own check (rules.cpp).
void chkRules(const std::string& path);

// Drops every index of a table (indexes.cpp).
void deleteIndexes(const std::string& path, const std::string& tableFile);

}  // namespace klv::dbstru
