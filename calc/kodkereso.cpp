#include "calc/kodkereso.h"

#include "calc/calchelpers.h"
#include "common/money.h"

#include <algorithm>

namespace klv::calc {

namespace {

// Copy(s, index, count) with a 1-based index; out of range gives what is there.
std::string_view copy1(std::string_view s, size_t index, size_t count)
{
    if (index < 1 || index > s.size())
        return {};
    return s.substr(index - 1, count);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const TariffVersion* versionAt(const std::vector<TariffVersion>& versions, const Date& date)
{
    for (const auto& v : versions)
        if (!v.valid || !(*v.valid < date))
            return &v;
    // No version reaches the call date: the first one prices it.
    return &versions.front();
}

void markOfficial(const KodkeresoContext& ctx, std::string_view num, CallState& st)
{
    auto search = [&](bool onlyPrivate) {
        if (auto official = ctx.customers->longestPrefix(num)) {
            if (!onlyPrivate)
                st.official = *official ? "H" : "M";
            else if (!*official)
                st.official = "M";
        }
    };
    auto registerNumber = [&] {
        if (ctx.offch && st.official != "I" && !num.empty() && !ctx.customers->find(num))
            ctx.customers->add(std::string(num), st.official);
    };
    switch (ctx.hivTip) {
    case 0:
        search(false);
        break;
    case 1:
        registerNumber();
        break;
    case 2:
        search(true);
        registerNumber();
        break;
    default:
        break;
    }
}

}  // namespace

double Kodkereso(const KodkeresoContext& ctx, std::string_view num, int64_t start, int64_t duration, int64_t& callId,
                 int64_t package, const Date& date, const std::string& importedOfficial, int64_t pulses, CallState& st)
{
    const TariffData& tariffs = *ctx.tariffs;

    // Service provider's dial-in prefix.
    if (const auto service = tariffs.servicePrefix(num)) {
        num.remove_prefix(service->first);
        package = service->second;
    }
    // Own area prefix of the trunk group.
    if (!st.prefix.empty() && num.starts_with(st.prefix))
        num.remove_prefix(st.prefix.size());

    // Dialling code, longest first, that the package has a tariff for.
    const PlaceTariff* chosen = nullptr;
    tariffs.diallingCodes(num, [&](size_t, int64_t place) {
        chosen = tariffs.placeTariff(place, package);
        return chosen != nullptr;
    });
    const bool classified = chosen != nullptr;
    if (classified) {
        package = chosen->package;
        if (chosen->shownName)
            st.place = *chosen->shownName;
    }

    // Finer place text: the city of an international number, the block of a domestic one.
    if (!num.empty()) {
        if (num.starts_with("00")) {
            if (const std::string* city = tariffs.city(num))
                st.place = *city;
        } else {
            std::string_view area, block;
            if (num.starts_with("061")) {
                area = copy1(num, 3, 1);
                block = copy1(num, 4, 3);
            } else if (num.starts_with("06")) {
                area = copy1(num, 3, 2);
                block = copy1(num, 5, 3);
            } else {
                area = copy1(st.prefix, 3, 2);
                block = copy1(num, 1, 3);
            }
            if (auto place = tariffs.block(area, block))
                if (const std::string* name = tariffs.placeName(*place))
                    st.place = *name;
        }
    }

    const std::string imported = Trim(importedOfficial);
    st.official = imported.empty() ? "I" : imported;
    markOfficial(ctx, num, st);

    // The tariff.
    static const TariffVersion kNoTariff{};
    const TariffVersion* tv = &kNoTariff;
    if (!classified) {
        st.place = "?";
        st.tariffId = "????";
        callId = 0;
    } else {
        // A tariff number that is no number fails the call, as reading it did.
        const int64_t number = chosen->hasNumber ? chosen->number : ParseInteger(tariffs.choice(*chosen).tariffNumber);
        callId = package * 40000 + number;
        if (const auto* versions = chosen->versions) {
            tv = versionAt(*versions, date);
            st.tariffId = tv->id;
        } else {
            st.tariffId = "-?"
                          "?-";  // split: "??-" would be a trigraph
        }
        st.chargeGroup = tv->chargeGroup;
    }
    static const std::string kNoZones(48, '0');
    const std::string& zones = tv->zones.size() >= 48 ? tv->zones : kNoZones;
    const char firstZoneChar = (tv->firstPeriodZone + "0")[0];
    const bool firstRule = tv->firstPeriodRule;
    const bool hasFirstZone = firstRule && isDigit(firstZoneChar);
    const int firstZone = firstZoneChar - '0';

    // Durations: free seconds, the trunk's time deduction, the first period.
    const int64_t d0 = duration;
    const int64_t d1 = tv->freeSeconds >= d0 ? 0 : d0;
    const int64_t d2 = std::max<int64_t>(d1 - st.deduction, 0);
    int64_t du = d2;
    if (firstRule)
        du = isDigit(firstZoneChar) ? std::max<int64_t>(d2 - tv->firstPeriodSeconds, 0)
                                    : std::max<int64_t>(d2, tv->firstPeriodSeconds);

    // Zone digit of the start hour.
    const int64_t hour = start / 3600;
    if (hour >= 0 && hour < 24)
        st.zone = std::string(1, zones[static_cast<size_t>(isHoliday(*ctx.holidays, date) ? hour + 24 : hour)]);

    ZoneCounts counts{};
    if (tv->unitLength >= 1) {
        try {
            counts = CalcTZons(start, du, tv->unitLength, date, ctx.holidayYear, *ctx.holidays, ctx.loadYear, ctx.log);
        } catch (const std::exception& e) {
            counts.fill(0);
            if (ctx.log)
                ctx.log(std::string("(Kodkereso-CalcTZons) ") + e.what());
        }
    }

    if (tv->imod > 0) {
        st.metered = tv->imod == 1;
        st.minTime = tv->itimeSeconds;
    }

    double price = 0;
    double connectionFee = 0;
    if (!classified) {
        price = 0;
    } else if (ctx.impMod && st.metered) {
        price = static_cast<double>(pulses) * ctx.defImpDij;
    } else if (d2 < st.maxTime && (d2 >= st.minTime || (st.metered && pulses > 0))) {
        if (hasFirstZone)
            price += static_cast<double>(tv->firstPeriodSeconds) * tv->i[static_cast<size_t>(firstZone)];
        for (size_t b = 0; b < 48; ++b)
            if (counts[b] != 0 && isDigit(zones[b]))
                price += counts[b] * tv->i[static_cast<size_t>(zones[b] - '0')];
        if (hasFirstZone) {
            connectionFee = tv->a[static_cast<size_t>(firstZone)];
        } else if (hour >= 0 && hour < 48 && isDigit(zones[static_cast<size_t>(hour)])) {
            // The workday position of the start hour, also on holidays; a start two days or
            // more after midnight has no position and pays no connection fee.
            connectionFee = tv->a[static_cast<size_t>(zones[static_cast<size_t>(hour)] - '0')];
        }
        price += connectionFee;
        price = roundHalfEven(price, 1);
    }
    st.connectionFee = connectionFee;
    return price;
}

}  // namespace klv::calc
