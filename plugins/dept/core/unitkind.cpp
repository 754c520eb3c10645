#include "plugins/dept/core/unitkind.h"

namespace klv::dept {

namespace {

constexpr UnitKindInfo kKinds[] = {
    {"mellek.dbf", "Mellek", "Csoport", "Nev", "@cCaptExt"},
    {"pinkod.dbf", "Kod", "ID", "Nev", "@cCaptPin"},
    {"pabx4.dbf", "Port", "Csop", "Telszam", "@cCaptCo"},
};

}  // namespace

const UnitKindInfo& kindInfo(UnitKind kind) { return kKinds[static_cast<int>(kind)]; }

UnitKind unitKindOf(int index)
{
    if (index == 1)
        return UnitKind::Pins;
    if (index == 2)
        return UnitKind::Trunks;
    return UnitKind::Extensions;
}

std::string blankSql(const std::string& quotedColumn)
{
    return "(" + quotedColumn + " IS NULL OR TRIM(" + quotedColumn + ") = '')";
}

}  // namespace klv::dept
