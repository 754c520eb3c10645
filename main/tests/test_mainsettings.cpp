// The [MAIN] settings of Kalvora.ini: defaults, the values that switch, the write-back, and the
// "[MAIN]" line a file must have.
#include "main/core/settings/mainsettings.h"

#include "platform/ini/inifile.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using klv::IniFile;
using klv::MainSettings;

using klv::testing::readFile;
using klv::testing::writeFile;

// Each test has its own temporary folder with Kalvora/BIN inside it; the ini file sits in BIN.
class MainSettingsTest : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string bin = tmp.sub("Kalvora/BIN");
    std::string ini = bin + "Kalvora.ini";

    // Writes text as the whole ini file and reads it into fresh settings; ExeDir is set first
    // because defaults such as SapFile and the shared data path come from it.
    MainSettings read(const std::string& text)
    {
        writeFile(ini, text);
        MainSettings s;
        s.ExeDir = bin;
        klv::readMainSettings(IniFile(ini), s, klv::defaultMainFormHeight(56));
        return s;
    }
};

TEST_F(MainSettingsTest, MissingKeysTakeTheirDefaults)
{
    // With no keys the data path is the _data folder beside BIN, the site path follows the shared
    // one, and the currency text keeps its leading space.
    const MainSettings s = read("[MAIN]\n");
    EXPECT_EQ(s.MFormHeight, 270);
    EXPECT_EQ(s.LanguageIndex, 0);
    EXPECT_EQ(s.SharedDataPath, tmp.path() + "Kalvora/_data/");
    EXPECT_EQ(s.SiteDataPath, s.SharedDataPath);
    EXPECT_FALSE(s.PinMask);
    EXPECT_FALSE(s.CilRemap);
    EXPECT_FALSE(s.ProviderByCostCentre);
    EXPECT_FALSE(s.AlcaGateway);
    EXPECT_EQ(s.CallTypeMode, 0);
    EXPECT_EQ(s.DetailLimitMode, 0);
    EXPECT_EQ(s.SapFile, bin);
    EXPECT_EQ(s.LoginName, "");
    EXPECT_EQ(s.CurrencyText, " Ft");
    EXPECT_FALSE(s.CallTrack);
    EXPECT_EQ(s.UgyfImpFile, "");
    EXPECT_EQ(s.GraphDays, 30);
}

TEST_F(MainSettingsTest, SwitchesAndRanges)
{
    struct Case {
        const char* line;
        bool (*check)(const MainSettings&);
    };
    // HivTip outside its range (5, -1) falls back to 0 while 2 is kept; PinMaszk is on for any
    // value but NoPinMask; CILMap, Varkonda and AlcaGateWay switch on only for upper-case I;
    // Language 7 becomes 2; Path2db gains a trailing slash; Currency gains one leading space
    // unless it has one.
    const Case cases[] = {
        {"HivTip=5", [](const MainSettings& s) { return s.CallTypeMode == 0; }},
        {"HivTip=2", [](const MainSettings& s) { return s.CallTypeMode == 2; }},
        {"HivTip=-1", [](const MainSettings& s) { return s.CallTypeMode == 0; }},
        {"PinMaszk=whatever", [](const MainSettings& s) { return s.PinMask; }},
        {"PinMaszk=NoPinMask", [](const MainSettings& s) { return !s.PinMask; }},
        {"CILMap=i", [](const MainSettings& s) { return !s.CilRemap; }},
        {"CILMap=I", [](const MainSettings& s) { return s.CilRemap; }},
        {"Varkonda=i", [](const MainSettings& s) { return !s.ProviderByCostCentre; }},
        {"Varkonda=I", [](const MainSettings& s) { return s.ProviderByCostCentre; }},
        {"AlcaGateWay=i", [](const MainSettings& s) { return !s.AlcaGateway; }},
        {"AlcaGateWay=I", [](const MainSettings& s) { return s.AlcaGateway; }},
        {"Language=1", [](const MainSettings& s) { return s.LanguageIndex == 1; }},
        {"Language=7", [](const MainSettings& s) { return s.LanguageIndex == 2; }},
        {"Path2db=/srv/kalvora/data", [](const MainSettings& s) { return s.SharedDataPath == "/srv/kalvora/data/"; }},
        {"Currency=EUR", [](const MainSettings& s) { return s.CurrencyText == " EUR"; }},
        {"Currency= Ft", [](const MainSettings& s) { return s.CurrencyText == " Ft"; }},
        {"CallTrack=1", [](const MainSettings& s) { return s.CallTrack; }},
    };
    // The section is written "[main]", so the lookup of the section must ignore case.
    for (const Case& c : cases)
        EXPECT_TRUE(c.check(read(std::string("[main]\n") + c.line + "\n"))) << c.line;
}

TEST_F(MainSettingsTest, WriteBackKeepsOtherSectionsAndReadsTheSame)
{
    // CRLF lines, a comment, another section and a MAIN key the settings do not know must all
    // survive the write.
    writeFile(ini, "; comment\r\n[REPORT]\r\nPrintGraph=1\r\n[MAIN]\r\nPath2db=/x/\r\nMaxLogSize=500\r\n");
    MainSettings s;
    s.ExeDir = bin;
    klv::readMainSettings(IniFile(ini), s, 270);
    s.PinMask = true;
    s.CilRemap = true;
    s.LanguageIndex = 2;
    s.LoginName = "Kovács Éva";
    s.MFormHeight = 333;
    s.CallTrack = true;
    IniFile out(ini);
    // The currency text is passed to the write on its own; reading back gives " EUR".
    klv::writeMainSettings(out, s, " EUR");

    const std::string text = readFile(ini);
    // The other section is kept byte for byte with its CRLF, and the write uses CRLF for its own
    // lines too.
    EXPECT_NE(text.find("[REPORT]\r\nPrintGraph=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("MaxLogSize=500"), std::string::npos);
    EXPECT_NE(text.find("PinMaszk=I\r\n"), std::string::npos);
    EXPECT_EQ(text.find("UgyfImp"), std::string::npos) << "UgyfImp belongs to the customer register";

    // A fresh read of the written file gives back every changed value, the non-ASCII login name
    // included.
    MainSettings back;
    back.ExeDir = bin;
    klv::readMainSettings(IniFile(ini), back, 270);
    EXPECT_EQ(back.SharedDataPath, "/x/");
    EXPECT_TRUE(back.PinMask);
    EXPECT_TRUE(back.CilRemap);
    EXPECT_EQ(back.LanguageIndex, 2);
    EXPECT_EQ(back.LoginName, "Kovács Éva");
    EXPECT_EQ(back.MFormHeight, 333);
    EXPECT_TRUE(back.CallTrack);
    EXPECT_EQ(back.CurrencyText, " EUR");
}

TEST_F(MainSettingsTest, MainSectionLine)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // A missing [MAIN] line is put before the first line, with the file's own line ending; an
    // existing one in any case leaves the file as it is; bytes before the first section stay
    // first; an empty file gets the line alone.
    const Case cases[] = {
        {"[REPORT]\nPrintGraph=1\n", "[MAIN]\n[REPORT]\nPrintGraph=1\n"},
        {"[REPORT]\r\nA=1\r\n", "[MAIN]\r\n[REPORT]\r\nA=1\r\n"},
        {"[report]\n[main]\nLanguage=1\n", "[report]\n[main]\nLanguage=1\n"},
        {"\xEF\xBB\xBF[X]\n", "\xEF\xBB\xBF[MAIN]\n[X]\n"},
        {"", "[MAIN]\n"},
    };
    for (const Case& c : cases) {
        writeFile(ini, c.before);
        klv::ensureMainSection(ini);
        EXPECT_EQ(readFile(ini), c.after) << c.before;
    }
    // A file that does not exist is created holding only the section line.
    const std::string missing = bin + "New.ini";
    klv::ensureMainSection(missing);
    EXPECT_EQ(readFile(missing), "[MAIN]\n");
}

TEST(MainSettingsPaths, DataFolderBesideTheProgramFolder)
{
    // The data folder is _data beside the program folder, whatever that folder's name; 270 is also
    // the height default the fixture's read passes.
    EXPECT_EQ(klv::defaultSharedDataPath("/opt/Kalvora/Bin/"), "/opt/Kalvora/_data/");
    EXPECT_EQ(klv::defaultSharedDataPath("/home/binh/kalvora/"), "/home/binh/kalvora/_data/");
    EXPECT_EQ(klv::defaultMainFormHeight(56), 270);
}

}  // namespace
