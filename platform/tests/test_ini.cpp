#include "platform/ini/inifile.h"
#include "testsupport/files.h"
#include "testsupport/lockholder.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

using klv::IniFile;
using klv::MadeFor;

using klv::testing::readFile;
using klv::testing::writeFile;

unsigned modeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// As the old programs left it on a Windows machine: CR LF, mixed case, comments, paths.
const std::string kWindowsFile = "; Kalvora settings\r\n"
                                 "[Main]\r\n"
                                 "Path2db=C:\\DATA\\\r\n"
                                 "  Language = 1  \r\n"
                                 "path2DB=D:\\second\\\r\n"
                                 ";Language=2\r\n"
                                 "Hex=0x1F\r\n"
                                 "\r\n"
                                 "[REPORT]\r\n"
                                 "PrintGraph=0\r\n"
                                 "Title=a=b \"quoted\" ; not a comment\r\n"
                                 "\r\n"
                                 "\r\n";

class IniTest : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string path = tmp.path() + "Kalvora.ini";
};

TEST_F(IniTest, ReadsWindowsFileWithoutRegardToCase)
{
    writeFile(path, kWindowsFile);
    IniFile ini(path);

    EXPECT_EQ(ini.readString("MAIN", "PATH2DB"), "C:\\DATA\\");  // first of two equal keys
    EXPECT_EQ(ini.readInteger("main", "language", 7), 1);
    EXPECT_EQ(ini.readInteger("Main", "Hex"), 31);
    EXPECT_EQ(ini.readString("report", "title"), "a=b \"quoted\" ; not a comment");
    EXPECT_EQ(ini.readString("Main", ";Language", "none"), "none");
    EXPECT_EQ(ini.readString("Main", "missing", "def"), "def");
    EXPECT_EQ(ini.readString("Nosuch", "Path2db", "def"), "def");

    EXPECT_TRUE(ini.sectionExists("report"));
    EXPECT_FALSE(ini.sectionExists("Kalvora settings"));
    EXPECT_TRUE(ini.valueExists("MAIN", "hex"));
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Main", "REPORT"}));
    EXPECT_EQ(ini.keys("main"), (std::vector<std::string>{"Path2db", "Language", "Hex"}));
    auto values = ini.readSectionValues("Report");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"PrintGraph", "0"}));
}

TEST_F(IniTest, NumbersBooleansAndFloats)
{
    writeFile(path,
              "[N]\n"
              "dec=42\nneg=-17\nhex=0xff\nhexall=0xFFFFFFFF\nbig=2147483648\nword=True\nempty=\n"
              "half=3.5\nhalfcomma=3,5\nexp=1e3\ntrail=12abc\ntwo=2\nzero=0\n");
    IniFile ini(path);

    struct IntCase {
        const char* key;
        int expected;
    };
    for (IntCase c : {IntCase{"dec", 42},
                      {"neg", -17},
                      {"hex", 255},
                      {"hexall", -1},
                      {"big", -9},
                      {"word", -9},
                      {"empty", -9},
                      {"half", -9},
                      {"trail", -9},
                      {"missing", -9}})
        EXPECT_EQ(ini.readInteger("n", c.key, -9), c.expected) << c.key;

    EXPECT_TRUE(ini.readBool("N", "two", false));
    EXPECT_FALSE(ini.readBool("N", "zero", true));
    EXPECT_TRUE(ini.readBool("N", "word", true));  // not a number: the default
    EXPECT_FALSE(ini.readBool("N", "word", false));
    EXPECT_TRUE(ini.readBool("N", "missing", true));

    EXPECT_DOUBLE_EQ(ini.readFloat("N", "half"), 3.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "halfcomma"), 3.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "exp"), 1000.0);
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "trail", -1.5), -1.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("N", "word", 2.25), 2.25);
}

TEST_F(IniTest, WritingOneKeyLeavesEveryOtherByteAsItWas)
{
    writeFile(path, kWindowsFile);
    IniFile ini(path);

    ini.writeInteger("MAIN", "LANGUAGE", 2);
    std::string expected = kWindowsFile;
    expected.replace(expected.find("  Language = 1  "), 16, "  Language = 2");
    EXPECT_EQ(readFile(path), expected);

    // A new key goes after the section's last entry (before its blank lines), with CR LF.
    ini.writeString("report", "Font", "Courier New");
    expected.insert(expected.find("Title=") + std::string("Title=a=b \"quoted\" ; not a comment\r\n").size(),
                    "Font=Courier New\r\n");
    EXPECT_EQ(readFile(path), expected);

    // A new section at the end of the file.
    ini.writeBool("Chart", "Legend", true);
    expected += "[Chart]\r\nLegend=1\r\n";
    EXPECT_EQ(readFile(path), expected);

    IniFile again(path);
    EXPECT_EQ(again.readInteger("Main", "Language"), 2);
    EXPECT_EQ(again.readString("REPORT", "font"), "Courier New");
    EXPECT_TRUE(again.readBool("chart", "legend"));
}

TEST_F(IniTest, FirstOfDuplicateKeysIsWrittenAndDeleteRemovesAll)
{
    writeFile(path, kWindowsFile);
    IniFile ini(path);

    ini.writeString("Main", "Path2db", "/srv/kalvora/_data/");
    std::string text = readFile(path);
    EXPECT_NE(text.find("Path2db=/srv/kalvora/_data/\r\n"), std::string::npos);
    EXPECT_NE(text.find("path2DB=D:\\second\\\r\n"), std::string::npos);
    EXPECT_EQ(ini.readString("Main", "Path2db"), "/srv/kalvora/_data/");

    ini.deleteKey("MAIN", "path2db");
    EXPECT_FALSE(ini.valueExists("Main", "Path2db"));
    EXPECT_EQ(readFile(path).find("second"), std::string::npos);
    EXPECT_NE(readFile(path).find(";Language=2\r\n"), std::string::npos);

    ini.eraseSection("main");
    EXPECT_FALSE(ini.sectionExists("Main"));
    EXPECT_EQ(readFile(path),
              "; Kalvora settings\r\n[REPORT]\r\nPrintGraph=0\r\n"
              "Title=a=b \"quoted\" ; not a comment\r\n\r\n\r\n");
}

TEST_F(IniTest, MissingFileReadsDefaultsAndFirstWriteCreatesItWithLf)
{
    IniFile ini(path);
    EXPECT_EQ(ini.readString("MAIN", "Path2db", "x"), "x");
    EXPECT_EQ(ini.readInteger("MAIN", "Language", 3), 3);
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_TRUE(ini.readError().empty());
    ini.deleteKey("MAIN", "Path2db");  // nothing to delete: no file appears
    EXPECT_FALSE(std::filesystem::exists(path));

    ini.writeString("MAIN", "Path2db", "C:\\DATA\\");
    ini.writeFloat("MAIN", "Afa", 27.5);
    EXPECT_EQ(readFile(path), "[MAIN]\nPath2db=C:\\DATA\\\nAfa=27.5\n");
}

TEST_F(IniTest, FileWithoutFinalLineEndAndByteOrderMark)
{
    writeFile(path, "\xEF\xBB\xBF[A]\r\nx=1");
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("a", "x"), 1);
    ini.writeString("A", "y", "\xC5\x91");  // bytes as given, no code page change
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBF[A]\r\nx=1\r\ny=\xC5\x91\r\n");
}

TEST_F(IniTest, WriteKeepsChangesOfAnotherProgram)
{
    writeFile(path, "[A]\nx=1\n");
    IniFile mine(path);
    IniFile theirs(path);
    theirs.writeString("A", "y", "2");
    mine.writeString("A", "z", "3");
    IniFile check(path);
    EXPECT_EQ(check.readString("A", "y"), "2");
    EXPECT_EQ(check.readString("A", "z"), "3");
}

// Two programs' writes take turns by the lock of a file beside the INI file, never of its folder,
// which anybody who may read it can hold: a writer that keeps the lock past the bound ends the
// write with the lock file's name, the file untouched. A file larger than its reader's bound is not
// read.
TEST_F(IniTest, WritesTakeTurnsByALockFileWithinABoundAndABoundedReadRefusesMore)
{
    writeFile(path, "[A]\nx=1\n");
    {
        const klv::testing::LockHolder onTheFolder(tmp.path());
        IniFile(path).writeString("A", "x", "2");
    }
    EXPECT_EQ(IniFile(path).readString("A", "x"), "2");
    const klv::testing::LockHolder writer(IniFile::lockFilePath(path));
    try {
        IniFile(path).writeString("A", "x", "3");
        ADD_FAILURE() << "written";
    } catch (const klv::LockHeld& e) {
        EXPECT_NE(std::string(e.what()).find(path + ".lck"), std::string::npos) << e.what();
    }
    EXPECT_EQ(IniFile(path).readString("A", "x"), "2");

    const IniFile bounded(path, MadeFor::Readers, 4);
    EXPECT_NE(bounded.readError().find(path), std::string::npos) << bounded.readError();
    EXPECT_EQ(bounded.readString("A", "x", "none"), "none");
}

// Who may open the file comes from its folder, whatever the umask: readers of the folder read an
// ordinary file, and nothing of one kept to its writers (a secret); a group that writes the folder
// writes the file. A rewrite never opens a file wider to readers than it was.
TEST_F(IniTest, ModesComeFromTheFolderWhateverTheUmask)
{
    const std::string shared = tmp.sub("shared"), own = tmp.sub("own");
    ::chmod(shared.c_str(), 02775);
    ::chmod(own.c_str(), 0755);
    const mode_t umaskBefore = ::umask(077);
    struct Case {
        const std::string& folder;
        MadeFor who;
        unsigned mode;
    } cases[] = {
        {own, MadeFor::Readers, 0644u},
        {own, MadeFor::Writers, 0600u},
        {shared, MadeFor::Readers, 0664u},
        {shared, MadeFor::Writers, 0660u},
    };
    for (const mode_t mask : {mode_t{077}, mode_t{002}, mode_t{0}}) {
        ::umask(mask);
        for (const Case& c : cases) {
            const std::string file = c.folder + "settings.ini";
            std::filesystem::remove(file);
            IniFile(file, c.who).writeString("A", "x", "1");
            EXPECT_EQ(modeOf(file), c.mode) << file << " umask " << mask;
        }
    }
    ::umask(umaskBefore);

    // A secret once open to readers is narrowed on its next write; a file kept from readers stays
    // so when an ordinary writer rewrites it (the master code beside the settings).
    const std::string secret = own + "klvbatch.ini";
    writeFile(secret, "[SMTP]\nPass=1\n");
    ::chmod(secret.c_str(), 0644);
    IniFile(secret, MadeFor::Writers).writeString("SMTP", "User", "u");
    EXPECT_EQ(modeOf(secret), 0600u);
    IniFile(secret).writeString("SMTP", "Host", "h");
    EXPECT_EQ(modeOf(secret), 0600u);
}

// An INI file is the programs' own: what lies at its name as a link (to a file only its owner may
// read), a second name of another file or a pipe is never read, and a write sets it aside and makes
// the file anew with nothing of it, leaving what it led to as it was.
TEST_F(IniTest, AFileThatIsNotTheProgramsOwnIsNeverReadAndAWriteSetsItAside)
{
    const std::string secret = tmp.sub("elsewhere") + "secret.ini";
    writeFile(secret, "[A]\nx=secret\n");
    ::chmod(secret.c_str(), 0600);
    const std::string name = tmp.path() + "state.ini";
    struct Case {
        const char* what;
        std::function<void()> lay;
        const char* said;
    } cases[] = {
        {"link", [&] { std::filesystem::create_symlink(secret, name); }, "szimbolikus hivatkozás"},
        {"hard link", [&] { std::filesystem::create_hard_link(secret, name); }, "más neve is van"},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); }, "FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(name);
        std::filesystem::remove(name + ".aside");
        c.lay();
        const IniFile read(name);
        EXPECT_EQ(read.readString("A", "x", "none"), "none");
        EXPECT_NE(read.readError().find(c.said), std::string::npos) << read.readError();

        IniFile written(name);
        written.writeString("A", "y", "3");
        EXPECT_NE(written.setAside().find(name + ".aside"), std::string::npos) << written.setAside();
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
        EXPECT_EQ(readFile(name), "[A]\ny=3\n");
        EXPECT_EQ(modeOf(name), klv::madeFileModeIn(tmp.path()));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(name + ".aside")));
        EXPECT_EQ(readFile(secret), "[A]\nx=secret\n");
        EXPECT_EQ(modeOf(secret), 0600u);
    }
}

TEST_F(IniTest, UnstorableNamesAndValuesAreRefused)
{
    IniFile ini(path);
    EXPECT_THROW(ini.writeString("A", "k", "line1\nline2"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("A", "k", "evil\r\n[MAIN]\r\nPath2db=/"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("A]", "k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("", "k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("A", "k=x", "v"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("A", "[B]", "v"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("A", ";k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("A", " ", "v"), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IniTest, FailedWritesThrowAndLeaveTheFileAlone)
{
    // A write into a folder that does not exist fails loudly; the object still reads as before.
    IniFile lost(tmp.path() + "nosuch/Kalvora.ini");
    EXPECT_THROW(lost.writeString("A", "x", "1"), klv::FileError);
    EXPECT_FALSE(lost.valueExists("A", "x"));

    // A file that cannot be read is never overwritten by a write that would lose its content.
    std::string folder = tmp.sub("Kalvora.ini.d");
    IniFile unreadable(folder.substr(0, folder.size() - 1));
    EXPECT_FALSE(unreadable.readError().empty());
    EXPECT_EQ(unreadable.readString("A", "x", "def"), "def");
    EXPECT_THROW(unreadable.writeString("A", "x", "1"), klv::FileError);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
