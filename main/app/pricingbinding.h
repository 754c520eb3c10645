// The pricing run through the pricing library that the program links.
#pragma once

#include "main/core/pricing/pricing.h"

namespace klv {

class CalcPricing : public Pricing {
public:
    bool Calcit(bool showForm, bool showCancel, bool newData, MonitorLineProc callback, int32_t sysId,
                const char* workTable) override;
};

}  // namespace klv
