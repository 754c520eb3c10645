// The extern "C" entries of libklvcalc.so. No C++ exception crosses them.

#include "calc/klvcalc.h"

#include "calc/calcit.h"
#include "calc/calclog.h"
#include "calc/holidays.h"
#include "calc/import/textimp.h"
#include "calc/zonesplit.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// A null C string becomes an empty string, so the host may pass null for any text.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Turns a folder path from the host into slashes with a trailing slash.
std::string folder(const char* s) { return klv::paths::withTrailingSlash(klv::paths::toSlashes(text(s))); }

// The last resort when an error escapes a routine: the user hears of it, the host goes on.
void reportEscaped(const char* routine, const char* what)
{
    // showError may itself throw; then the message goes to stderr, so nothing escapes to the host.
    try {
        klv::showError(std::string(routine) + ": " + what);
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", routine, what);
    }
}

}  // namespace

// Copies the C arguments into a CalcitRequest. The result is Calcit's, or false after an escaped
// error has been reported.
extern "C" KLVCALC_API bool Calcit(bool ShowForm, bool ShowCancel, bool NewData, TMonitorLineProc Callback,
                                   int32_t SysId, const char* WorkTable)
{
    try {
        klv::calc::CalcitRequest r;
        r.showForm = ShowForm;
        r.showCancel = ShowCancel;
        r.newData = NewData;
        // A null callback leaves monitor empty. Otherwise each line is handed over as a C string
        // that lives only during the callback.
        if (Callback)
            r.monitor = [Callback](const std::string& line) { Callback(line.c_str()); };
        r.sysId = SysId;
        r.workTable = text(WorkTable);
        r.programFolder = klv::paths::programFolder();
        return klv::calc::Calcit(r);
    } catch (const std::exception& e) {
        reportEscaped("Calcit", e.what());
    } catch (...) {
        reportEscaped("Calcit", "unknown error");
    }
    return false;
}

extern "C" KLVCALC_API int32_t TextImp(bool ShowForm, TMonitorLineProc Callback, int32_t SysId)
{
    try {
        klv::calc::TextImpRequest r;
        r.showForm = ShowForm;
        if (Callback)
            r.monitor = [Callback](const std::string& line) { Callback(line.c_str()); };
        r.sysId = SysId;
        r.programFolder = klv::paths::programFolder();
        // TextImp's result is returned as it stands; an escaped error gives 0.
        return klv::calc::TextImp(r);
    } catch (const std::exception& e) {
        reportEscaped("TextImp", e.what());
    } catch (...) {
        reportEscaped("TextImp", "unknown error");
    }
    return 0;
}

extern "C" KLVCALC_API void GetHoliday(const char* DbPath, uint16_t Year, THolidayDays* Days)
{
    // Worked out before the try, so the catch can still log to this folder.
    const std::string db = folder(DbPath);
    try {
        // A null Days is ignored without any message.
        if (!Days)
            return;
        klv::Database store(db);
        klv::calc::HolidayDays days;
        // Days goes both ways: its current contents are passed to GetHoliday and the result is
        // copied back.
        std::memcpy(days.data(), Days->Days, sizeof Days->Days);
        klv::calc::GetHoliday(store, Year, days, [&db](const std::string& t) { klv::calc::WriteCalcLog(db, t); });
        std::memcpy(Days->Days, days.data(), sizeof Days->Days);
    } catch (const std::exception& e) {
        // The error is first written to the folder's calc log; only when that write throws too
        // does the user hear of it.
        try {
            klv::calc::WriteCalcLog(db, std::string("(GetHoliday) ") + e.what());
        } catch (...) {
            reportEscaped("GetHoliday", e.what());
        }
    } catch (...) {
        reportEscaped("GetHoliday", "unknown error");
    }
}

extern "C" KLVCALC_API void CalcTZons(int32_t StartSecs, int32_t Duration, int32_t UnitLen, double Date,
                                      const char* DbPath, uint16_t Year, THolidayDays Days, TZoneCounts* Counts)
{
    const std::string db = folder(DbPath);
    try {
        if (!Counts)
            return;
        // Zeroed first, so Counts reads all zero if the work below fails.
        std::memset(Counts->Counts, 0, sizeof Counts->Counts);
        klv::calc::HolidayDays days;
        std::memcpy(days.data(), Days.Days, sizeof Days.Days);
        // The database is opened only when CalcTZons asks for holidays of another year, and then
        // once for all such years.
        std::optional<klv::Database> store;
        auto log = [&db](const std::string& t) { klv::calc::WriteCalcLog(db, t); };
        auto load = [&](int year, klv::calc::HolidayDays& d) {
            if (!store)
                store.emplace(db);
            klv::calc::GetHoliday(*store, year, d, log);
        };
        const klv::calc::ZoneCounts counts = klv::calc::CalcTZons(
            StartSecs, Duration, UnitLen, klv::DateTime::fromDayNumber(Date).date, Year, days, load, log);
        std::memcpy(Counts->Counts, counts.data(), sizeof Counts->Counts);
    } catch (const std::exception& e) {
        reportEscaped("CalcTZons", e.what());
    } catch (...) {
        reportEscaped("CalcTZons", "unknown error");
    }
}
