#pragma once
/* libklvdept.so: the department structure plug-in of the desktop program.
 *
 * DeptStr shows the organisation-structure window of a site modally and returns when the user
 * closes it. LanguageIndex: 0 Hungarian, 1 English, 2 Romanian. SysID: Sys_ID of the site in
 * SYS.DBF. The shared data folder is the host program's folder with its "bin" cut off, plus
 * "_data/". The window needs a GUI host: called anywhere else, or off the GUI thread, it
 * reports that through the notifier and returns. Errors are reported the same way; nothing is
 * thrown across the library boundary.
 */

#include <stdint.h>

#if defined(KLVDEPT_BUILD)
#define KLVDEPT_API __attribute__((visibility("default")))
#else
#define KLVDEPT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

KLVDEPT_API void DeptStr(int32_t LanguageIndex, int32_t SysID);

#ifdef __cplusplus
}
#endif
