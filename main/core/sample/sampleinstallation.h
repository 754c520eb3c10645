// The sample installation: on a data folder that holds no tables yet, the text files of the
// sample folder become an exchange layout, a tariff model, the operator, scheduled jobs and one
// site with its cost centres, extensions, PIN and account codes, trunks, customer register,
// mobile devices with their bills and a hotel room, laid down through the table import and the
// bill imports, and a user of the web server (SampleWebUser); the sample's raw call file waits in
// the site's collection folder for the batch program to import and price. Every dated row moves into the last whole month before the
// set-up (SampleCalendar).
#pragma once

#include "common/datetime.h"

#include <string>

namespace klv {

struct MainSettings;
class SampleCalendar;
class TableChecks;

// The sample folder's layout: shared/<table>.csv and site/<table>.csv (";" separated, a header
// line of field names, UTF-8), the raw call file tele.dat and the mobile bills of bills/.
inline constexpr const char* kSampleRawFile = "tele.dat";
inline constexpr const char* kSampleFirstBill = "bills/tmobil.txt";   // the first operator's
inline constexpr const char* kSampleSecondBill = "bills/pannon.txt";  // the second operator's

// True when the folder or one of its subfolders holds a table store.
bool holdsTables(const std::string& folder);

struct SampleOutcome {
    bool installed = false;  // false: the folder held tables and was left as it was
    std::string siteName;
    std::string collectionFolder;  // where the raw file waits
    int calls = 0;                 // the raw file's call records
    Date firstDay, lastDay;        // the month the sample's calls and bills fall in
    std::string webPages;          // where the web server shows them to the sample's web user
};

// Lays the sample into s.SharedDataPath unless it holds tables. s.ExeDir names the program
// folder, whose batch options get a daily import when they have none and whose web server
// options the sample's address and port. On a failure what was
// laid down is removed again and the error is thrown (FileError, DbError).
SampleOutcome installSample(TableChecks& checks, MainSettings& s, const std::string& sampleFolder, const Date& today);

// The date of the latest call record of a raw file ("C" in column 1, the date as yymmdd in
// columns 7 to 12); an invalid date when it has none.
Date latestCallDate(const std::string& raw);

// The raw file's text with the dates of its call records moved by the calendar. Other lines
// stay as they are.
std::string redatedCalls(const std::string& raw, const SampleCalendar& calendar, int* calls = nullptr);

}  // namespace klv
