// The pricing library's entry as the desktop program calls it. The program calls the library it
// links (pricingbinding.h); tests may stand in for it.
#pragma once

#include <cstdint>

namespace klv {

// One display line per priced call (the pricing library's monitor line).
using MonitorLineProc = void (*)(const char* line);

class Pricing {
public:
    virtual ~Pricing() = default;
    // Prices the work table of the site; true when the run ended normally.
    virtual bool Calcit(bool showForm, bool showCancel, bool newData, MonitorLineProc callback, int32_t sysId,
                        const char* workTable) = 0;
};

}  // namespace klv
