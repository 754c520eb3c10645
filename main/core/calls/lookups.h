// The six lookups of the data module over a site folder: PIN codes, extensions and cost centres
// to names, customer numbers to name and address, trunk ports to line number and area prefix,
// account codes to names. They hold every row (every version of dated records); a key keeps the
// first row of table order. Loaded once and held, since they serve every painted cell.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace klv {

struct CustomerEntry {
    std::string nev;
    std::string cim;
};

struct PortEntry {
    std::string telszam;
    std::string prk;  // area prefix of the port's trunk group
};

struct Lookups {
    std::unordered_map<std::string, std::string> pin;     // kod -> nev (pinkod.dbf)
    std::unordered_map<std::string, std::string> ext;     // mellek -> nev (mellek.dbf)
    std::unordered_map<std::string, std::string> ktg;     // kod -> nev (csoport.dbf)
    std::unordered_map<std::string, PortEntry> co;        // port -> line (pabx4.dbf, cogrp.db)
    std::unordered_map<std::string, std::string> acc;     // kod -> nev (account.dbf)
    std::unordered_map<std::string, CustomerEntry> ugyf;  // telszam -> name (ugyfel.dbf)

    void clear();
};

// Reads the six tables of folder, in the order pin, ext, ktg, co, acc, ugyf. A missing table
// leaves its lookup empty. Throws DbError when a table cannot be read.
Lookups loadLookups(const std::string& folder);

}  // namespace klv
