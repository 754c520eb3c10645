#include "calc/calltables.h"

#include "dbstru/klvdbstru.h"

namespace klv::calc {

CallTableCreator chkdbCallTableCreator()
{
    return
        [](const std::string& folder, const std::string& table) { CHKDB_MUNKA(folder.c_str(), table.c_str(), true); };
}

}  // namespace klv::calc
