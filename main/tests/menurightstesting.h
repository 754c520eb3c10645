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

namespace menutest {

// An empty entry leaves every right.
inline void forbidEntry(const std::string& sharedFolder, std::string_view entry, int level = 3)
{
    klv::Database db(sharedFolder);
    if (!db.tableExists(klv::kMenuTable))
        klv::createMenuTable(db);
    klv::rebuildMenuTable(klvtest::granted<klv::rights::PasswSet>(), db, klv::mainMenuShape());
    if (entry.empty())
        return;
    const auto at = klv::menuEntryPosition(entry);
    ASSERT_TRUE(at) << entry;
    const auto rows = klv::defaultMenuRows(klv::mainMenuShape());
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].item == at->item && rows[r].subItem - 1 == at->sub)
            klv::setMenuRight(klvtest::granted<klv::rights::PasswSet>(), db, static_cast<int>(r), level, false);
}

}  // namespace menutest
