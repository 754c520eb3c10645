// menu.db of a shared data folder with every right, one entry taken from a level: the user of
// that level lacks just that entry.
#pragma once

#include "main/core/users/mainmenu.h"
#include "main/core/users/menurights.h"
#include "platform/store/database.h"
#include "testsupport/rights.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace menutest {

// Every right but those of the entries for the level.
template <class Entries>
void forbidEntries(const std::string& sharedFolder, const Entries& entries, int level = 3)
{
    klv::Database db(sharedFolder);
    if (!db.tableExists(klv::kMenuTable))
        klv::createMenuTable(db);
    klv::rebuildMenuTable(klvtest::granted<klv::rights::PasswSet>(), db, klv::mainMenuShape());
    const auto rows = klv::defaultMenuRows(klv::mainMenuShape());
    for (std::string_view entry : entries) {
        const auto at = klv::menuEntryPosition(entry);
        ASSERT_TRUE(at) << entry;
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].item == at->item && rows[r].subItem - 1 == at->sub)
                klv::setMenuRight(klvtest::granted<klv::rights::PasswSet>(), db, static_cast<int>(r), level, false);
    }
}

// An empty entry leaves every right.
inline void forbidEntry(const std::string& sharedFolder, std::string_view entry, int level = 3)
{
    forbidEntries(sharedFolder, entry.empty() ? std::vector<std::string_view>{} : std::vector{entry}, level);
}

}  // namespace menutest
