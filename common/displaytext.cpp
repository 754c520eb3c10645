/*
 * Formats dates, times and money for display. The currency text is process-wide state behind a
 * mutex and is read afresh for each amount, so a change through setCurrencyString applies to every
 * later text.
 */
#include "common/displaytext.h"

#include "common/money.h"

#include <cstdio>
#include <mutex>

namespace klv {

namespace {
std::mutex gCurrencyMutex;
std::string gCurrency = " Ft";
}  // namespace

std::string DateToStr(const Date& date)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", date.year, date.month, date.day);
    return buf;
}

std::string TimeToStr(const Time& time)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return buf;
}

std::string DateTimeToStr(const DateTime& when) { return DateToStr(when.date) + ' ' + TimeToStr(when.time); }

std::string currencyString()
{
    std::lock_guard lock(gCurrencyMutex);
    return gCurrency;
}

void setCurrencyString(std::string_view text)
{
    std::lock_guard lock(gCurrencyMutex);
    gCurrency = std::string(text);
}

std::string CurrToStr(double amount) { return formatFixed(amount, 2) + currencyString(); }

std::string moneyText(double amount)
{
    const std::string fixed = formatFixed(amount, 2);
    const size_t point = fixed.find('.');
    if (point == std::string::npos)  // not a finite number
        return fixed + currencyString();
    // The sign is copied as it stands and is left out of the grouping.
    const size_t first = fixed[0] == '-' ? 1 : 0;
    std::string text = fixed.substr(0, first);
    for (size_t i = first; i < point; ++i) {
        // A blank goes before each digit that leaves a multiple of three digits up to the point:
        // 1169 gives "1 169".
        if (i > first && (point - i) % 3 == 0)
            text += ' ';
        text += fixed[i];
    }
    return text + ',' + fixed.substr(point + 1) + currencyString();
}

}  // namespace klv
