/*
 * Builds the lines of totals under a desktop export: the number of calls first, then the net
 * total, its VAT and the gross total. Each label comes from the caller's word table, or from the
 * built-in text when there is none.
 */
#include "export/core/listtotals.h"

#include "common/displaytext.h"
#include "common/money.h"

namespace klv::exporter {

std::vector<TotalLine> listTotals(const ExportRequest& request, int64_t calls)
{
    // A batch request has no desktop part, so it gets no totals.
    if (!request.desktop)
        return {};
    // A missing word table or key falls back to the built-in text.
    auto label = [&](const char* key, const char* fallback) {
        if (request.words)
            if (auto text = request.words->find(key, request.language))
                return *text;
        return std::string(fallback);
    };
    // The net is rounded half to even to two places before the VAT is taken, so the gross is the
    // rounded net plus its VAT. For example, 100.125 becomes 100.12.
    const double net = roundHalfEven(request.netTotal, 2);
    const double vat = PercentOf(request.vatPercent, net);
    std::vector<TotalLine> lines;
    lines.push_back(
        {label("@cNumOfCalls", "Hívások száma: "), static_cast<double>(calls), false, std::to_string(calls)});
    for (auto [key, fallback, value] : {std::tuple{"@cSumOfAll", "Nettó: ", net}, std::tuple{"@cVAT", "Áfa:", vat},
                                        std::tuple{"@cBrutto", "Bruttó: ", net + vat}})
        lines.push_back({label(key, fallback), value, true, CurrToStr(value)});
    return lines;
}

}  // namespace klv::exporter
