#include "main/app/pricingbinding.h"

#include "calc/klvcalc.h"

namespace klv {

bool CalcPricing::Calcit(bool showForm, bool showCancel, bool newData, MonitorLineProc callback, int32_t sysId,
                         const char* workTable)
{
    return ::Calcit(showForm, showCancel, newData, callback, sysId, workTable);
}

}  // namespace klv
