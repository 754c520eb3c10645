// The sample installation: on a data folder that holds no tables yet, the text files of the
// sample folder become an exchange layout, a small tariff model, the operator and one site with
// its cost centres and extensions, laid down through the table import; the sample's raw call file
// waits in the site's collection folder, its calls moved to the days before today, for the batch
// program to import and price.
#pragma once

#include "common/datetime.h"

#include <string>

namespace klv {

struct MainSettings;
class TableChecks;

// The sample folder's layout: shared/<table>.csv and site/<table>.csv (";" separated, a header
// line of field names, UTF-8), and the raw call file tele.dat.
inline constexpr const char* kSampleRawFile = "tele.dat";

// True when the folder or one of its subfolders holds a table store.
bool holdsTables(const std::string& folder);

struct SampleOutcome {
    bool installed = false;  // false: the folder held tables and was left as it was
    std::string siteName;
    std::string collectionFolder;  // where the raw call file waits
    int calls = 0;                 // the raw file's call records
};

// Lays the sample into s.SharedDataPath unless it holds tables. s.ExeDir names the program
// folder, whose batch options get a daily import when they have none. The calls of the raw file
// are moved by whole days so that the last of them falls on the day before today. On a failure
// what was laid down is removed again and the error is thrown (FileError, DbError).
SampleOutcome installSample(TableChecks& checks, MainSettings& s, const std::string& sampleFolder, const Date& today);

// The raw file's text with its call records ("C" in column 1, the date as yymmdd in columns 7 to
// 12) moved by whole days so that the latest call falls on lastDay. Other lines stay as they are.
std::string redatedCalls(const std::string& raw, const Date& lastDay, int* calls = nullptr);

}  // namespace klv
