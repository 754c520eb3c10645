/*
 * Supplies the CHKDB_MUNKA-based table creator and finds a site's DAT folder in any letter case.
 */
#include "calc/calltables.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/paths.h"

namespace klv::calc {

CallTableCreator chkdbCallTableCreator()
{
    return
        [](const std::string& folder, const std::string& table) { CHKDB_MUNKA(folder.c_str(), table.c_str(), true); };
}

std::string datFolderOf(const std::string& siteFolder)
{
    const auto dat = paths::findCaseInsensitive(siteFolder, "DAT");
    // With no DAT entry in any case, the path is still built as siteFolder/DAT.
    return paths::withTrailingSlash(dat ? *dat : paths::joinPath(siteFolder, "DAT"));
}

}  // namespace klv::calc
