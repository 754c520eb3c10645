#ifndef KLVLOOKUP_H
#define KLVLOOKUP_H
/* Export of the directory look-up plug-in libklvlookup.so, which hosts load by name. Texts are
 * UTF-8. */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KLVLOOKUP_BUILD)
#define KLVLOOKUP_API __attribute__((visibility("default")))
#else
#define KLVLOOKUP_API
#endif

/* Looks the numbers up one after the other in the web directory that WEB.INI beside the host
 * program describes, under a modal progress dialog. AreaCode: the host's own area code without
 * the domestic prefix "06", for numbers that carry none. Numbers: one number per line. *Names
 * receives one line per number (lines ended by CR LF), the subscriber's name or an empty line,
 * in a buffer the caller releases with free(); it is NULL when the user cancelled, WEB.INI is
 * missing, the look-up failed or the host has no GUI application. */
KLVLOOKUP_API void Tudakozo(const char* AreaCode, const char* Numbers, char** Names);

#ifdef __cplusplus
}
#endif

#endif /* KLVLOOKUP_H */
