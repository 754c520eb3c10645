#pragma once
// What the batch program takes from its command line and from [MAIN] of Kalvora.ini at start.

#include <string>
#include <string_view>
#include <vector>

namespace klv::batch {

struct BatchStartSettings {
    std::string programFolder;   // ends in "/"; Kalvora.ini, the options file and the text log
    std::string programPath;     // the program's full path (options file, autostart entry)
    std::string sharedDataPath;  // [MAIN] Path2db, ends in "/"
    std::string textListPrefix;  // [MAIN] ToTxt; empty switches the monthly text list off
    int textListDay = 1;         // [MAIN] ToTxtDay, 1..31
    int language = 0;            // [MAIN] Language: of the lines it writes for the event log
    bool closeAfter = false;     // "/closeafter" was given
    // Why Kalvora.ini is there but cannot be read (not a file, no rights ...), naming it; empty
    // when it was read or is missing. The program does not run on defaults then: they would name
    // another data folder.
    std::string iniError;
    // The same of the options file (klvbatch.ini): its defaults would switch the import off and
    // run the jobs over calls not yet imported.
    std::string optionsError;
};

// True when any argument is "/closeafter" in any case.
bool hasCloseAfter(const std::vector<std::string>& arguments);

// A text-list day outside 1..31 counts as 1.
int clampTextListDay(int day);

// Reads [MAIN] Path2db, ToTxt, ToTxtDay and Language of Kalvora.ini in programFolder (the file found
// without regard to case). A missing file or key gives the defaults: the shared data folder is
// the install root (programFolder with its "bin" cut off) + "_data/". Tells whether the options
// file can be read.
BatchStartSettings readStartSettings(const std::string& programPath, const std::vector<std::string>& arguments);

// The file name of the program without its folder ("klvbatch"): the name under which the
// pricing library writes the program's event-log rows.
std::string programFileName(std::string_view programPath);

}  // namespace klv::batch
