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

}  // namespace klv
