/*
 * Turns the argument list into one action. The two program commands count only as the first
 * argument; otherwise each argument must be an option QApplication takes for itself, and the first
 * one that is not becomes the `wrong` word of a Usage line. mainUsageText puts the
 * missing-argument or unknown-option line in front of the usage text from the word table.
 * configuredLanguage reads the language from the ini file without creating it.
 */
#include "main/core/settings/commandline.h"

#include "main/core/settings/mainsettings.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/text/trim.h"
#include "platform/words/language.h"

#include <QString>

#include <algorithm>
#include <array>
#include <string_view>

namespace klv {

namespace {

// Recognised only in first place: in "klvmain -platform x --install-sample f", "--install-sample"
// is not a Qt option, so that line asks for the usage.
constexpr std::string_view kInstallSample = "--install-sample";
constexpr std::string_view kSetMasterCode = "--set-master-code";

// The options QApplication takes out of the command line itself, with one dash or two: those
// followed by a value, those that stand alone, and those that carry their value after "=".
constexpr std::array<std::string_view, 13> kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "title"};
constexpr std::array<std::string_view, 4> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb"};
constexpr std::array<std::string_view, 5> kQtAssignedOptions = {
    "qmljsdebugger=", "style=", "stylesheet=", "dialogs=", "fontengine="};

template <size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The option's name without its one or two leading dashes; empty for a word that is no option.
std::string_view optionName(std::string_view argument)
{
    // A lone "-", a bare "--" and any word without a leading dash all give an empty name, which no
    // list holds, so they end in the usage.
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    return argument;
}

// With missingArgument true, `wrong` names the option whose value is absent rather than a word
// that is at fault itself.
MainCommandLine usage(std::string wrong, bool missingArgument = false)
{
    MainCommandLine line;
    line.action = MainCommandLine::Action::Usage;
    line.wrong = std::move(wrong);
    line.missingArgument = missingArgument;
    return line;
}

}  // namespace

const WordTable& commandLineWords()
{
    static const WordTable table{
        {"@cUnknown", "Ismeretlen kapcsoló: %1", "Unknown option: %1", ""},
        {"@cMissing", "A(z) %1 kapcsoló után hiányzik az értéke.", "The option %1 needs its argument.", ""},
        {"@cUsage",
         "Használat:\n"
         "  klvmain [Qt-kapcsolók, pl. -platform offscreen]  az asztali program\n"
         "  klvmain --install-sample <mintamappa>            a minta telepítése a még üres adatmappába\n"
         "  klvmain --set-master-code                        a mesterkód beállítása (a szabványos bemenetről)\n",
         "Usage:\n"
         "  klvmain [Qt options such as -platform offscreen]  the desktop program\n"
         "  klvmain --install-sample <sample folder>           lays the sample into a data folder without tables\n"
         "  klvmain --set-master-code                          sets the master code (read from standard input)\n",
         ""},
        {"@cMasterPrompt",
         "Mesterkód (hat számjegy; üres sor törli): ", "Master code (six digits; an empty line removes it): ", ""},
        {"@cMasterRemoved", "A mesterkód törölve.", "The master code is removed.", ""},
        {"@cMasterSet", "A mesterkód beállítva.", "The master code is set.", ""},
        {"@cSampleHeld", "A(z) %1 adatmappa már tartalmaz táblákat: a minta nem kerül bele.",
         "The data folder %1 holds tables already: the sample is not installed there.", ""},
        {"@cSampleLaid",
         "A minta telepítve a(z) %1 adatmappába: \"%2\" telephely, %3 hívás (%4 – %5) vár itt: %6\n"
         "Hívásai böngészőben, amíg a(z) %7 fut: %8, \"%9\" felhasználóként; a jelszava a(z) %10 állományban "
         "olvasható, változtassa meg",
         "The sample installation is laid down in %1: site \"%2\", %3 calls of %4 to %5 waiting in %6\n"
         "Its calls in a browser, while %7 runs: %8 as the user \"%9\"; its password is written in the file %10, "
         "change it",
         ""},
        {"@cSampleFailed", "A minta telepítése nem sikerült: ", "The sample installation failed: ", ""},
    };
    return table;
}

MainCommandLine parseMainCommandLine(const std::vector<std::string>& arguments)
{
    // --set-master-code takes nothing after it; the first extra word is the one reported.
    if (!arguments.empty() && arguments[0] == kSetMasterCode) {
        if (arguments.size() > 1)
            return usage(arguments[1]);
        MainCommandLine line;
        line.action = MainCommandLine::Action::SetMasterCode;
        return line;
    }
    if (!arguments.empty() && arguments[0] == kInstallSample) {
        // A folder argument made only of blanks counts as absent, so `--install-sample " "`
        // reports the option itself as lacking its argument.
        if (arguments.size() < 2 || trimBlanks(arguments[1]).empty())
            return usage(arguments[0], true);
        if (arguments.size() > 2)
            return usage(arguments[2]);
        MainCommandLine line;
        line.action = MainCommandLine::Action::InstallSample;
        line.sampleFolder = arguments[1];
        return line;
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = optionName(arguments[i]);
        if (among(kQtFlags, name))
            continue;
        // An assigned option counts only with text after its "=": "-style=fusion" passes. A bare
        // "-style=" falls through, and since "style=" is not among the value options either, it
        // asks for the usage.
        if (std::any_of(kQtAssignedOptions.begin(), kQtAssignedOptions.end(),
                        [&](std::string_view o) { return name.substr(0, o.size()) == o && name.size() > o.size(); }))
            continue;
        if (!among(kQtOptionsWithValue, name))
            return usage(arguments[i]);
        // A value option in last place, such as a lone "-platform", reports that option as missing
        // its argument.
        if (i + 1 >= arguments.size())
            return usage(arguments[i], true);
        // The value is skipped unchecked, so in "-platform --reverse" the word "--reverse" is
        // taken as the platform's value.
        ++i;  // its value
    }
    // Falls back to the default Desktop line, which is also the result of an empty argument list.
    return {};
}

std::string mainUsageText(const MainCommandLine& line)
{
    const WordTable& words = commandLineWords();
    const QString wrong = QString::fromStdString(line.wrong);
    std::string text;
    // A missing argument takes precedence over the unknown-option text; with neither, only the
    // usage is returned.
    if (line.missingArgument)
        text = words.qtext("@cMissing").arg(wrong).toStdString() + "\n";
    else if (!line.wrong.empty())
        text = words.qtext("@cUnknown").arg(wrong).toStdString() + "\n";
    return text + words.text("@cUsage");
}

int configuredLanguage(const std::string& programFolder)
{
    const std::string path = paths::joinPath(programFolder, kIniFileName);
    // Without the ini file the result is Hungarian and nothing is created; otherwise the stored
    // value passes through clampLanguage.
    if (!paths::fileExists(path))
        return kHungarian;
    return clampLanguage(IniFile(path).readInteger(kMainSection, "Language", kHungarian));
}

}  // namespace klv
