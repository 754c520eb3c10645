/*
 * Dispatches a table check request by its name to the matching function of the linked table
 * definitions library. Checks that need only a folder path are looked up in a table of function
 * pointers. Those that need extra text, flag or number arguments are matched one by one, and an
 * unknown name throws invalid_argument. deleteIndexes passes its arguments straight through.
 */
#include "main/app/dbstrubinding.h"

#include "dbstru/klvdbstru.h"

#include <stdexcept>
#include <unordered_map>

namespace klv {

namespace {

using PathCheck = void (*)(const char*);
using TableCheck = void (*)(const char*, const char*);
using RecreateCheck = void (*)(const char*, const char*, bool);

// Each of these functions takes only the folder path, so they share one pointer type; the map is
// built once on first use.
const std::unordered_map<std::string, PathCheck>& pathChecks()
{
    static const std::unordered_map<std::string, PathCheck> checks{
        {"CHKDB_LSTCONV", CHKDB_LSTCONV},
        {"CHKDB_MELLEK", CHKDB_MELLEK},
        {"CHKDB_PIN", CHKDB_PIN},
        {"CHKDB_PABX", CHKDB_PABX},
        {"CHKDB_ACCOUNT", CHKDB_ACCOUNT},
        {"CHKDB_UGYFEL", CHKDB_UGYFEL},
        {"CHKDB_TELSZCSOP", CHKDB_TELSZCSOP},
        {"CHKDB_DISCNT", CHKDB_DISCNT},
        {"CHKDB_KKRT", CHKDB_KKRT},
        {"CHKDB_HOTEL", CHKDB_HOTEL},
        {"CHKDB_SYSDBF", CHKDB_SYSDBF},
        {"CHKDB_KOZP", CHKDB_KOZP},
        {"CHKDB_PPPDSCR", CHKDB_PPPDSCR},
        {"CHKDB_LOGDB", CHKDB_LOGDB},
        {"CHKDB_FILTER", CHKDB_FILTER},
        {"CHKDB_FILTNOD", CHKDB_FILTNOD},
        {"CHKDB_VIEW", CHKDB_VIEW},
        {"CHKDB_BATMAINDB", CHKDB_BATMAINDB},
        {"CHKDB_BATUNITDB", CHKDB_BATUNITDB},
        {"CHKDB_BATFILEDB", CHKDB_BATFILEDB},
        {"CHKDB_BATMAILDB", CHKDB_BATMAILDB},
        {"CHKDB_BATNODSDB", CHKDB_BATNODSDB},
        {"CHKDB_SZLADEF", CHKDB_SZLADEF},
        {"CHKDB_IMPTAB", CHKDB_IMPTAB},
        {"CHKDB_SZOLGDB", CHKDB_SZOLGDB},
        {"CHKDB_CSOMDB", CHKDB_CSOMDB},
        {"CHKDB_KODOKDB", CHKDB_KODOKDB},
        {"CHKDB_HELYNEVDB", CHKDB_HELYNEVDB},
        {"CHKDB_DIJCSOP", CHKDB_DIJCSOP},
        {"CHKDB_ZONEV", CHKDB_ZONEV},
        {"CHKDB_PRIMER", CHKDB_PRIMER},
    };
    return checks;
}

// Reading is bounds-checked: a call that carries too few texts for its check throws, naming the
// call, instead of reading past the vector.
const std::string& text(const TableCheckCall& call, size_t i)
{
    if (i >= call.texts.size())
        throw std::invalid_argument(call.describe() + ": missing argument");
    return call.texts[i];
}

}  // namespace

void DbstruTableChecks::run(const TableCheckCall& call)
{
    // The pointer stays valid while call lives, which covers each synchronous library call below.
    const char* path = call.path.c_str();
    // The path-only checks are tried first, so a name found in the map never reaches the branches
    // below.
    if (auto it = pathChecks().find(call.name); it != pathChecks().end())
        return it->second(path);
    // Missing optional values default here: a CHKDB_CSOPORT call with no number passes 0, and a
    // CHKDB_MUNKA call with no flag passes false.
    const bool flag = call.flag.value_or(false);
    const int32_t number = call.number.value_or(0);
    if (call.name == "CHKDB_MUNKA")
        return CHKDB_MUNKA(path, text(call, 0).c_str(), flag);
    if (call.name == "CHKDB_GYUJTOK")
        return CHKDB_GYUJTOK(path, text(call, 0).c_str(), flag);
    if (call.name == "CHKDB_GONGY")
        return CHKDB_GONGY(path, text(call, 0).c_str(), flag);
    if (call.name == "CHKDB_INFO")
        return CHKDB_INFO(path, text(call, 0).c_str());
    if (call.name == "CHKDB_CSOPORT")
        return CHKDB_CSOPORT(path, text(call, 0).c_str(), number);
    // This is the only check that needs two texts; if the second is missing, text() throws before
    // the library is called.
    if (call.name == "CHKDB_COGRP")
        return CHKDB_COGRP(path, text(call, 0).c_str(), text(call, 1).c_str(), number);
    // This check takes the path as a std::string from the dbstru namespace, not a C string.
    if (call.name == "CHKDB_DATCONV")
        return dbstru::CHKDB_DATCONV(call.path);
    throw std::invalid_argument("No such table check: " + call.name);
}

void DbstruTableChecks::deleteIndexes(const std::string& folder, const std::string& table)
{
    dbstru::DELETEINDEXES(folder, table);
}

}  // namespace klv
