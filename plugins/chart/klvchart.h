#pragma once
/* libklvchart.so: the statistics chart plug-in of the desktop program.
 *
 * Stat shows the statistics chart window over the collected calls of a site folder, modally,
 * and returns when it is closed. DbPath: the site folder in UTF-8 (at most 255 bytes are taken),
 * normally ending in "/". The window needs a GUI host: called where no QApplication exists, it
 * does nothing. Errors are shown in the window's message box and never leave the call. */

#if defined(KLVCHART_BUILD)
#define KLVCHART_API __attribute__((visibility("default")))
#else
#define KLVCHART_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

KLVCHART_API void Stat(const char* DbPath);

#ifdef __cplusplus
}
#endif
