#pragma once
/* libklvdbstru.so: the table definitions library. Every shared table has a check that creates
 * it when it is missing and brings an older layout up to date in place; callers run the checks
 * before they use the tables.
 *
 * Arguments: text is UTF-8 (a null pointer counts as ""). Path is a folder, normally ending in
 * "/"; a folder without it is taken as well. TableFile may name a sub folder of Path
 * ("DAT\TO240300.dbf" or "DAT/TO240300.dbf") but never leads out of it.
 *
 * Errors: every CHKDB_ check but CHKDB_DATCONV reports its own failure in one error message
 * through the notifier (the table's file name, ": " and the error text) and returns normally,
 * so that a caller goes on with its next check. CHKDB_DATCONV and DELETEINDEXES show nothing:
 * their error reaches the caller, as the return value false and the error text copied into
 * ErrorText (UTF-8, cut at a character boundary to fit ErrorTextSize bytes with its closing
 * NUL; ErrorText may be null). C++ callers may use the throwing forms in klv::dbstru below.
 *
 * Each check opens its own connection to the folder's tables: a caller must not hold a write
 * transaction on the same folder while it runs a check, or the check waits for it and fails
 * with "database is locked". Checks keep no state between calls and must not run in two
 * threads at once.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(KLVDBSTRU_BUILD)
#define KLVDBSTRU_API __attribute__((visibility("default")))
#else
#define KLVDBSTRU_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Call and list record layouts. */
KLVDBSTRU_API void CHKDB_MUNKA(const char* Path, const char* TableFile, bool Recreate);
KLVDBSTRU_API void CHKDB_GYUJTOK(const char* Path, const char* TableFile, bool Recreate);
KLVDBSTRU_API void CHKDB_INFO(const char* Path, const char* TableFile);
KLVDBSTRU_API void CHKDB_GONGY(const char* Path, const char* TableFile, bool Recreate);
/* CALLID and the duplicate index of the site's monthly call tables (Path = site folder). True on
 * success. */
KLVDBSTRU_API bool CHKDB_DATCONV(const char* Path, char* ErrorText, int32_t ErrorTextSize);
KLVDBSTRU_API void CHKDB_LSTCONV(const char* Path);

/* Site master tables (Path = site folder). */
KLVDBSTRU_API void CHKDB_MELLEK(const char* Path);
KLVDBSTRU_API void CHKDB_CSOPORT(const char* Path, const char* RootName, int32_t DefaultService);
KLVDBSTRU_API void CHKDB_PIN(const char* Path);
KLVDBSTRU_API void CHKDB_PABX(const char* Path);
KLVDBSTRU_API void CHKDB_COGRP(const char* Path, const char* RootName, const char* RootPrk, int32_t DefaultService);
KLVDBSTRU_API void CHKDB_ACCOUNT(const char* Path);
KLVDBSTRU_API void CHKDB_UGYFEL(const char* Path);
KLVDBSTRU_API void CHKDB_TELSZCSOP(const char* Path);
KLVDBSTRU_API void CHKDB_DISCNT(const char* Path);
KLVDBSTRU_API void CHKDB_KKRT(const char* Path);
KLVDBSTRU_API void CHKDB_HOTEL(const char* Path);

/* The rules of the ruled tables Path holds (a site folder or the shared data folder), made again
 * where they are missing or older than this library's (an outside tool may have dropped them);
 * nothing else of a table is checked, and a missing table is left to its own check. Rows that
 * break a rule made now are named as the table checks name them. */
KLVDBSTRU_API void CHKDB_RULES(const char* Path);

/* Sites and exchange layouts (Path = shared data folder). */
KLVDBSTRU_API void CHKDB_SYSDBF(const char* Path);
KLVDBSTRU_API void CHKDB_KOZP(const char* Path);

/* Users, level descriptions, event log (Path = shared data folder). */
KLVDBSTRU_API void CHKDB_PPPDSCR(const char* Path);
KLVDBSTRU_API void CHKDB_LOGDB(const char* Path);

/* List profiles (Path = shared data folder). */
KLVDBSTRU_API void CHKDB_FILTER(const char* Path);
KLVDBSTRU_API void CHKDB_FILTNOD(const char* Path);
KLVDBSTRU_API void CHKDB_VIEW(const char* Path);

/* Batch jobs and invoices (Path = shared data folder). */
KLVDBSTRU_API void CHKDB_BATMAINDB(const char* Path);
KLVDBSTRU_API void CHKDB_BATUNITDB(const char* Path);
KLVDBSTRU_API void CHKDB_BATFILEDB(const char* Path);
KLVDBSTRU_API void CHKDB_BATMAILDB(const char* Path);
KLVDBSTRU_API void CHKDB_BATNODSDB(const char* Path);
KLVDBSTRU_API void CHKDB_SZLADEF(const char* Path);

/* Tariff model (Path = shared data folder). */
KLVDBSTRU_API void CHKDB_IMPTAB(const char* Path);
KLVDBSTRU_API void CHKDB_SZOLGDB(const char* Path);
KLVDBSTRU_API void CHKDB_CSOMDB(const char* Path);
KLVDBSTRU_API void CHKDB_KODOKDB(const char* Path);
KLVDBSTRU_API void CHKDB_HELYNEVDB(const char* Path);
KLVDBSTRU_API void CHKDB_DIJCSOP(const char* Path);
KLVDBSTRU_API void CHKDB_ZONEV(const char* Path);
KLVDBSTRU_API void CHKDB_PRIMER(const char* Path);

/* Tables of outside programs (Path = that program's table folder). */
KLVDBSTRU_API void CHKDB_QXW640(const char* Path);
KLVDBSTRU_API void CHKDB_REMLOG(const char* Path);
KLVDBSTRU_API void CHKDB_RECLOG(const char* Path);
KLVDBSTRU_API void CHKDB_LETOLTDB(const char* Path);

/* Drops every index of Path + TableFile (its key stays). True on success. */
KLVDBSTRU_API bool DELETEINDEXES(const char* Path, const char* TableFile, char* ErrorText, int32_t ErrorTextSize);

#ifdef __cplusplus
}

#include <string>

namespace klv::dbstru {

/* The same two routines for C++ callers: errors are thrown (klv::DbError, or another
 * std::exception), what() holding the error text. */
KLVDBSTRU_API void CHKDB_DATCONV(const std::string& Path);
KLVDBSTRU_API void DELETEINDEXES(const std::string& Path, const std::string& TableFile);

}  // namespace klv::dbstru
#endif
