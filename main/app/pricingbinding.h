// The pricing run and the split of a call by hour through the pricing library that the program
// links.
#pragma once

#include "main/core/lists/periodsummary.h"
#include "main/core/pricing/pricing.h"

#include <string>

namespace klv {

class CalcPricing : public Pricing {
public:
    bool Calcit(bool showForm, bool showCancel, bool newData, MonitorLineProc callback, int32_t sysId,
                const char* workTable) override;
};

// The pricing library's split of a call into tariff units by hour, holding the holiday calendar
// of the year it last read (from the shared data folder).
lists::ZoneSplit zoneSplit(const std::string& sharedFolder);

}  // namespace klv
