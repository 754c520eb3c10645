#pragma once
// A list folder holding many saved lists, for the benchmarks: one list made through the saved-
// lists module (calls of one extension, its information row, its units file) and its files
// copied under the names that monthly runs of 1,000 extensions give their lists.

#include "dbstru/layouts.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/listtables.h"
#include "main/core/lists/savedlists.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace benchlists {

// The name of the i-th list of the folder: extension i % 1000 of the (i / 1000)-th month.
inline std::string savedListName(int i)
{
    const int e = i % 1000;
    const int run = i / 1000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-28_180000", 2000 + run / 12, 1 + run % 12);
    return "[" + std::to_string(1000 + e) + "]_Employee_" + std::to_string(e) + "_" + stamp;
}

// Fills lstFolder (made when missing) with count saved lists of `calls` calls each.
inline void fillListFolder(const std::string& lstFolder, int count, int calls = 10)
{
    namespace fs = std::filesystem;
    fs::create_directories(lstFolder);
    klv::testing::TempFolder scratch;
    const std::string model = scratch.sub("LST");
    {
        klv::Database db(scratch.path());
        klv::lists::createTableIn(db, "temp", "calls", klv::layouts::kCallListRecord);
        klv::Statement call = db.prepare("INSERT INTO temp.calls (EXT, DDATE, START, DUR, CALLED, N_VAL, OFFICIAL, OO) "
                                         "VALUES ('1000', '2022-01-05', :s, 60, '0612345678', 2.5, 'I', 'I')");
        for (int c = 0; c < calls; ++c)
            call.bind("s", 8 * 3600 + c).run();
        klv::lists::ListInfo info;
        info.lt = "E";
        info.unit = "[1000] Employee 0";
        info.rs = calls;
        info.ne = 2.5 * calls;
        klv::lists::saveList(db, "temp.calls", model, "model", info, {info.unit});
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = savedListName(i);
        fs::copy_file(model + klv::lists::listStoreFile("model"), lstFolder + klv::lists::listStoreFile(name),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(model + "model.txt", lstFolder + name + ".txt", fs::copy_options::overwrite_existing);
    }
    // The index of the lists' names as the programs keep it for a folder they made the lists in.
    fs::remove_all(klv::lists::listOwnFolder(lstFolder, false));
    klv::lists::ListNames(lstFolder).find("");
}

}  // namespace benchlists
