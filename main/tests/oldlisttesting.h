#pragma once
// Saved lists as an earlier version kept them: two tables of the list folder's one store, the
// calls "<name>.dbf" and the information row "<name>.db", with the units file beside the store.

#include "dbstru/layouts.h"
#include "main/core/lists/listinfo.h"
#include "platform/fs/filecontent.h"
#include "platform/store/database.h"

#include <string>

namespace liststest {

// An earlier version's list of `calls` calls (extension ext, a price and a start each its own)
// in the store of lstFolder, with its units file when units is not empty.
inline void writeOldList(klv::Database& store, const std::string& lstFolder, const std::string& name,
                         const std::string& ext, int calls, const std::string& units = "[100] Anna\r\n")
{
    klv::Transaction tx(store);
    store.exec(klv::layouts::createTableSql(name + ".dbf", klv::layouts::kCallListRecord));
    klv::Statement row = store.prepare("INSERT INTO " + klv::quoteIdent(name + ".dbf")
                                       + " (EXT, DDATE, START, DUR, N_VAL, OFFICIAL, OO) VALUES (:e, '2024-03-05', :s, "
                                         "60, :v, 'H', 'I')");
    for (int i = 0; i < calls; ++i)
        row.bind("e", ext).bind("s", 3600 + i).bind("v", 0.25 * (i + 1)).run();
    klv::lists::ListInfo info;
    info.lt = "E";
    info.unit = "[" + ext + "] " + name;
    info.rs = calls;
    info.ne = 0.125 * calls * (calls + 1);
    klv::lists::writeListInfo(store, name + ".db", info);
    tx.commit();
    if (!units.empty())
        klv::writeFileAtomic(lstFolder + name + ".txt", units);
}

}  // namespace liststest
