/*
 * Records the user's official, private or unknown choice for a statistics row: setCallType writes
 * the register entry for the row's key through markRegisterNumber, then marks the matching calls
 * of the collected period with H, M or I.
 */
#include "main/core/calledstats/calledmarking.h"

#include "main/core/lists/calledprefix.h"
#include "main/core/masterdata/customernumbers.h"
#include "platform/store/database.h"

namespace klv::calledstats {

std::string calledRegisterKey(const CalledStatRow& row, bool cut)
{
    // The uncut form keeps a number whose first byte is '0' or lower as it is and puts prk in
    // front of any other, so "1234" with prk "0611" becomes "06111234".
    if (cut)
        return lists::registerKey(row.called, row.prk);
    const bool asItIs = !row.called.empty() && static_cast<unsigned char>(row.called[0]) <= '0';
    return asItIs ? row.called : row.prk + row.called;
}

bool setCallType(RightProof<rights::Called> right, Database& site, const CalledStatRow& row, CallType type,
                 const AskName& askName)
{
    const char* mark = "I";
    if (type == CallType::Unknown) {
        // Unknown passes no type and no name for the uncut key and never returns early.
        markRegisterNumber(right, site, calledRegisterKey(row, false), std::nullopt, {});
    } else {
        const bool official = type == CallType::Official;
        // Equal only when the row already has a type matching the choice, so an unregistered row
        // always proceeds.
        if (row.tipus == official)
            return false;
        mark = official ? "H" : "M";
        const std::string key = calledRegisterKey(row);
        std::string name = key;
        if (askName)
            if (const std::optional<std::string> typed = askName(type, key))
                name = *typed;
        markRegisterNumber(right, site, key, official, name);
    }
    // The calls to the number over the trunks of a group with the row's area prefix. A row
    // without a prefix matches no group, so no call changes.
    site.execute("UPDATE \"gyujto.dbf\" SET OFFICIAL = :mark WHERE CALLED = :called AND CO IN (SELECT C.PORT FROM "
                 "\"PABX4.DBF\" AS C JOIN \"COGRP.DB\" AS D ON D.ID = C.GRP WHERE D.PRK = :prk)",
                 {{"mark", std::string(mark)}, {"called", row.called}, {"prk", row.prk}});
    return true;
}

}  // namespace klv::calledstats
