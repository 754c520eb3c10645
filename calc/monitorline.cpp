/*
 * Builds the fixed-width monitor line: padded extension, date, start, duration, called number and
 * place, then an arrow for incoming calls or the gross price, cut to the callback's 255 bytes.
 */
#include "calc/monitorline.h"

#include "calc/calchelpers.h"
#include "common/displaytext.h"
#include "common/money.h"

namespace klv::calc {

// For net 100 and VAT 27 the gross price is 100 + 27 = 127.
double grossPrice(double net, int vatPercent) { return net + net * 0.01 * vatPercent; }

std::string priceText(double gross, const std::string& currency)
{
    // One decimal and a literal "0" show two places: 12.3 becomes "    12.30 Ft".
    return PadLeft(formatFixed(gross, 1), 8) + "0 " + currency;
}

std::string buildMonitorLine(const MonitorCall& call, int vatPercent, const std::string& currency)
{
    std::string line = PadRight(call.ext, 7);
    line += call.date ? DateToStr(*call.date) : std::string();
    line += SecondsToText(call.start);
    line += ' ';
    line += SecondsToText(call.duration);
    line += ' ';
    line += PadRight(call.called, 17);
    line += PadRight(call.area, 17);
    line += ' ';
    line +=
        call.incoming ? std::string("<--") : PadLeft(priceText(grossPrice(call.netPrice, vatPercent), currency), 12);
    return CutUtf8(line, 255);
}

}  // namespace klv::calc
