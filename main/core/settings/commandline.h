#pragma once
// klvmain's command line: the desktop program (with the options Qt takes for itself, such as
// "-platform offscreen"), or one of the program's commands. Anything else, an option it does not
// know, one without its argument or a word that is no option, asks for the usage: the program
// prints it and ends with 2 before it touches anything. The texts it prints are in the language
// Kalvora.ini names.

#include "platform/words/wordtable.h"

#include <string>
#include <vector>

namespace klv {

struct MainCommandLine {
    enum class Action { Desktop, InstallSample, SetMasterCode, Usage };
    Action action = Action::Desktop;
    std::string sampleFolder;      // InstallSample
    std::string wrong;             // Usage: the argument at fault, empty when one is missing
    bool missingArgument = false;  // Usage: `wrong` wants an argument that is not there
};

// The arguments after the program's name.
MainCommandLine parseMainCommandLine(const std::vector<std::string>& arguments);

// What was wrong, then how the program is started.
std::string mainUsageText(const MainCommandLine& line);

// The language that [MAIN] Language of Kalvora.ini in the program folder names, read without
// making or changing the file; Hungarian where it names none.
int configuredLanguage(const std::string& programFolder);

// The texts of the program's commands ("@cSample...", "@cMaster...").
const WordTable& commandLineWords();

}  // namespace klv
