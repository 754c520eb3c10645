#pragma once
/* libklvexport.so: the list file writers of the desktop program, loaded by name from the program
 * folder at each export. Each entry reads the list table Table of the folder Dir and writes
 * FileName in its format: ExportXLS an Excel 5 workbook, ExportCSV semicolon-separated text,
 * ExportTXT a fixed-width listing, ExportHTM an HTML page, ExportXML an Excel 2003 XML
 * spreadsheet. The entries return once the file is written and the table is closed again; they
 * return nothing and show their own errors (a message box in the desktop program). A failed
 * export leaves no file under FileName and an older file of that name as it was.
 *
 * Arguments: text is UTF-8 (a null pointer counts as ""). Words is the calling window's word
 * table in its active language, one "key=text" a line: the column headings "@c" + field name
 * ("@cEXT=Mellék"), the call marks "@cHiv", "@cMag", "@cIsm" and the labels of the total lines
 * "@cNumOfCalls", "@cSumOfAll", "@cVAT", "@cBrutto". Dir ends with "/". Header holds lines
 * ending in CR LF, at most 255 bytes (a longer one is cut). NetTotal is the list's net total,
 * VatPercent the VAT per cent of the total lines. PinNames shows PIN names, ExtNames extension
 * names, PinCodes the PIN codes themselves.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(KLVEXPORT_BUILD)
#define KLVEXPORT_API __attribute__((visibility("default")))
#else
#define KLVEXPORT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*TExportNoHeaderProc)(const char* Words, const char* Dir, const char* Table, const char* FileName,
                                    double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames, bool PinCodes);
typedef void (*TExportWithHeaderProc)(const char* Words, const char* Dir, const char* Table, const char* FileName,
                                      const char* Header, double NetTotal, int32_t VatPercent, bool PinNames,
                                      bool ExtNames, bool PinCodes);

KLVEXPORT_API void ExportXLS(const char* Words, const char* Dir, const char* Table, const char* FileName,
                             double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames, bool PinCodes);
KLVEXPORT_API void ExportCSV(const char* Words, const char* Dir, const char* Table, const char* FileName,
                             double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames, bool PinCodes);
KLVEXPORT_API void ExportTXT(const char* Words, const char* Dir, const char* Table, const char* FileName,
                             const char* Header, double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames,
                             bool PinCodes);
KLVEXPORT_API void ExportHTM(const char* Words, const char* Dir, const char* Table, const char* FileName,
                             const char* Header, double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames,
                             bool PinCodes);
KLVEXPORT_API void ExportXML(const char* Words, const char* Dir, const char* Table, const char* FileName,
                             const char* Header, double NetTotal, int32_t VatPercent, bool PinNames, bool ExtNames,
                             bool PinCodes);

#ifdef __cplusplus
}
#endif
