#pragma once
// Classification of the called number of an outgoing call and the computation of its charge.

#include "calc/callstate.h"
#include "calc/customerregister.h"
#include "calc/holidays.h"
#include "calc/tariffdata.h"
#include "calc/zonesplit.h"

#include <string>
#include <string_view>

namespace klv::calc {

// What the classification reads besides the call: the run's tables, switches and calendar.
struct KodkeresoContext {
    const TariffData* tariffs = nullptr;
    CustomerRegister* customers = nullptr;
    int hivTip = 0;        // official/private mode
    bool offch = false;    // the exchange marks calls official or private
    bool impMod = false;   // the site prices metered calls by pulses
    double defImpDij = 0;  // price of one pulse
    int holidayYear = 0;   // year of *holidays
    const HolidayDays* holidays = nullptr;
    HolidayLoader loadYear;  // the calendar of another year, for calls that roll into it
    CalcLogWriter log;
};

// Classifies `number` and returns the net price (before data-call and price factors). The
// place, official mark, tariff id, charge group, zone digit, connection fee and call id go into
// st; a tariff with IMOD above 0 also changes st.metered and st.minTime. Errors other than those
// of the zone split and the register insert are thrown.
double Kodkereso(const KodkeresoContext& ctx, std::string_view number, int64_t start, int64_t duration, int64_t& callId,
                 int64_t package, const Date& date, const std::string& importedOfficial, int64_t pulses, CallState& st);

}  // namespace klv::calc
