// klvmain's command line: the desktop program with the options Qt takes, the program's commands,
// and everything else a usage error; the usage in the language Kalvora.ini names.
#include "main/core/settings/commandline.h"

#include "platform/ini/inifile.h"
#include "platform/words/language.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using klv::MainCommandLine;
using Action = MainCommandLine::Action;

// Each case runs the argument list through parseMainCommandLine and checks the action, the one
// detail string and the missing flag together, so a case that sets only some of them still checks
// the others.
TEST(MainCommandLine, CommandsQtOptionsAndUsageErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        // Used for missing-value cases too: "--install-sample" with no value or a blank value
        // names the option itself here.
        std::string detail;  // the sample folder, or the argument at fault
        // Set only where an option takes a value and none follows. "-style=" with nothing after
        // the '=' is a plain usage error, not a missing value.
        bool missing = false;
    };
    // "-platform" and "--platform" both take the next word as their value. "--set-master-code"
    // takes none, so "123456" is the argument at fault. "--help" is no known option even after
    // valid Qt options.
    const Case cases[] = {
        {{}, Action::Desktop, ""},
        {{"-platform", "offscreen"}, Action::Desktop, ""},
        {{"--platform", "offscreen", "-reverse", "-style=Fusion", "-qwindowgeometry", "800x600"}, Action::Desktop, ""},
        {{"--install-sample", "sample"}, Action::InstallSample, "sample"},
        {{"--set-master-code"}, Action::SetMasterCode, ""},
        {{"--install-sample"}, Action::Usage, "--install-sample", true},
        {{"--install-sample", "  "}, Action::Usage, "--install-sample", true},
        {{"--install-sample", "sample", "more"}, Action::Usage, "more"},
        {{"--instal-sample", "sample"}, Action::Usage, "--instal-sample"},
        {{"--set-master-code", "123456"}, Action::Usage, "123456"},
        {{"-platform"}, Action::Usage, "-platform", true},
        {{"-platform", "offscreen", "--help"}, Action::Usage, "--help"},
        {{"sample"}, Action::Usage, "sample"},
        {{"-style="}, Action::Usage, "-style="},
        {{"-"}, Action::Usage, "-"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets make blank arguments such as "  " visible in a failure message.
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        const MainCommandLine line = klv::parseMainCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << shown;
        // Desktop and SetMasterCode cases expect `wrong` to be empty.
        EXPECT_EQ(c.action == Action::InstallSample ? line.sampleFolder : line.wrong, c.detail) << shown;
        EXPECT_EQ(line.missingArgument, c.missing) << shown;
    }
}

TEST(MainCommandLine, TheUsageSaysWhatWasWrongInTheConfiguredLanguage)
{
    klv::testing::TempFolder bin;
    // Without the ini file the language is Hungarian, and the next check shows that asking does
    // not create the file.
    EXPECT_EQ(klv::configuredLanguage(bin.path()), klv::kHungarian) << "no Kalvora.ini";
    EXPECT_FALSE(std::filesystem::exists(bin.path() + "Kalvora.ini")) << "nothing is made";
    // Language=1 in the MAIN section selects English.
    klv::IniFile(bin.path() + "Kalvora.ini").writeInteger("MAIN", "Language", 1);
    EXPECT_EQ(klv::configuredLanguage(bin.path()), klv::kEnglish);

    klv::setCurrentLanguage(klv::kHungarian);
    // The first line of the usage text names the fault in the current language. The synopsis below
    // it is translated as well, down to the placeholder.
    const std::string missing = klv::mainUsageText(klv::parseMainCommandLine({"--install-sample"}));
    EXPECT_EQ(missing.substr(0, missing.find('\n')), "A(z) --install-sample kapcsoló után hiányzik az értéke.");
    EXPECT_NE(missing.find("klvmain --install-sample <mintamappa>"), std::string::npos) << missing;
    klv::setCurrentLanguage(klv::kEnglish);
    const std::string unknown = klv::mainUsageText(klv::parseMainCommandLine({"--instal-sample", "x"}));
    EXPECT_EQ(unknown.substr(0, unknown.find('\n')), "Unknown option: --instal-sample");
    EXPECT_NE(unknown.find("klvmain --install-sample <sample folder>"), std::string::npos) << unknown;
    // Leaves the current language set to Hungarian again once the English checks are done.
    klv::setCurrentLanguage(klv::kHungarian);
}

}  // namespace
