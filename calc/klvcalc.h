#ifndef KLVCALC_H
#define KLVCALC_H
/* Exports of the import and pricing library libklvcalc.so, for the programs that link it and for
 * hosts that load it by name. Texts are UTF-8; a folder ends with "/"; date-time values are days
 * since 1899-12-30 with the time of day as the fraction. No call throws: errors are shown to the
 * user (or written to the host's log where nobody can see a window) as the routines say. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KLVCALC_BUILD)
#define KLVCALC_API __attribute__((visibility("default")))
#else
#define KLVCALC_API
#endif

/* One display line per priced call (at most 255 bytes). */
typedef void (*TMonitorLineProc)(const char* line);

/* The holidays of one year: Days[(month - 1) * 31 + day - 1] is true for a holiday; positions of
 * impossible dates (30 February ...) are false. */
typedef struct THolidayDays {
    bool Days[12 * 31];
} THolidayDays;

/* Units that start in each hour: Counts[0..23] on a workday, Counts[24..47] on a holiday. */
typedef struct TZoneCounts {
    int32_t Counts[48];
} TZoneCounts;

/* Prices WorkTable (a call-record table of the site's folder) and files its calls into the
 * site's monthly call tables, all of them or none. NewData false: a re-pricing whose backups
 * DAT/Recalc.inf lists; its success drops them, and only while they are still its own. A
 * re-pricing that fails or is cancelled leaves them for its caller to put back. Callback may be
 * NULL. True when the run ended normally. */
KLVCALC_API bool Calcit(bool ShowForm, bool ShowCancel, bool NewData, TMonitorLineProc Callback, int32_t SysId,
                        const char* WorkTable);

/* Imports the raw calls of the site SysId (sys.dbf Sys_ID): reads them by the exchange type's
 * record layout from the site's collection folder (tele.wrk, SMDR backup files, buffer read-out
 * files or a feed library), prices and files them into the site's monthly call tables and writes
 * a summary row into the event log. ShowForm: the progress window, in a GUI host. Callback (may
 * be NULL) gets one display line per priced call. The result is the number of calls filed,
 * outgoing and incoming; 0 when nothing was read, the pricing failed (the raw files then stay
 * for the next import) or an error ended the import (shown, or logged where nobody can see it). */
KLVCALC_API int32_t TextImp(bool ShowForm, TMonitorLineProc Callback, int32_t SysId);

/* The holiday calendar of Year from tblHld.db in DbPath (the shared data folder); a year without
 * holidays first gets its default calendar. On an error Days keeps what it held. */
KLVCALC_API void GetHoliday(const char* DbPath, uint16_t Year, THolidayDays* Days);

/* Splits a call of Duration seconds starting StartSecs after midnight of Date into units of
 * UnitLen seconds and counts the units starting in each hour. Days is the calendar of Year (pass
 * Year 0 and an empty calendar to have the routine read it); other years are read from DbPath. */
KLVCALC_API void CalcTZons(int32_t StartSecs, int32_t Duration, int32_t UnitLen, double Date, const char* DbPath,
                           uint16_t Year, THolidayDays Days, TZoneCounts* Counts);

#ifdef __cplusplus
}
#endif

#endif /* KLVCALC_H */
