#include "platform/fs/filecontent.h"
#include "platform/registry/autostart.h"
#include "platform/registry/registry.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

namespace reg = klv::registry;
namespace fs = std::filesystem;
using reg::Root;

// Writes and reads under this key go to the autostart folder instead of the registry file.
constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Gives two lower-case hex digits per byte, e.g. "A/" gives "412f", to compare with the
// bytes.hex() output of the Python reader below.
std::string hexOf(const std::string& s)
{
    std::string out;
    // Two digits plus the terminator snprintf writes.
    char two[3];
    for (unsigned char c : s) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// Every test has a configuration folder of its own; the real home is never touched.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { reg::setConfigFolder(tmp.path() + "config"); }
    // nullopt puts back the default configuration folder.
    void TearDown() override { reg::setConfigFolder(std::nullopt); }

    klv::testing::TempFolder tmp;
};

TEST_F(RegistryTest, ValuesLiveInTheUsersRegistryFile)
{
    EXPECT_EQ(reg::registryFilePath(), tmp.path() + "config/kalvora/registry.ini");
    EXPECT_FALSE(reg::keyExists(Root::CurrentUser, "Software\\Kalvora"));
    EXPECT_EQ(reg::readString(Root::CurrentUser, "Software\\Kalvora", "Path", "def"), "def");

    // The trailing backslash here and the leading backslash and other case on the next line name
    // the same key; the file keeps the first spelling of the key and of each value name.
    reg::writeString(Root::CurrentUser, "Software\\Kalvora\\", "Path", "C:\\KALVORA\\");
    reg::writeInteger(Root::CurrentUser, "\\SOFTWARE\\kalvora", "Count", -3);
    reg::writeString(Root::LocalMachine, "Software\\Kalvora", "Path", "/opt/kalvora/");

    EXPECT_EQ(reg::readString(Root::CurrentUser, "software\\KALVORA", "PATH"), "C:\\KALVORA\\");
    EXPECT_EQ(reg::readInteger(Root::CurrentUser, "Software\\Kalvora", "count"), -3);
    // "Path" holds text, not a number, so the default 9 comes back.
    EXPECT_EQ(reg::readInteger(Root::CurrentUser, "Software\\Kalvora", "Path", 9), 9);  // not a number
    EXPECT_EQ(reg::readString(Root::LocalMachine, "Software\\Kalvora", "Path"), "/opt/kalvora/");
    EXPECT_TRUE(reg::valueExists(Root::CurrentUser, "Software\\Kalvora", "count"));
    EXPECT_FALSE(reg::valueExists(Root::CurrentUser, "Software\\Kalvora", "Other"));

    // Sections are grouped by root with the root's full name, and values follow in the order they
    // were written.
    auto text = klv::readFileBytes(reg::registryFilePath()).bytes;
    EXPECT_EQ(text,
              "[HKEY_CURRENT_USER\\Software\\Kalvora]\nPath=C:\\KALVORA\\\nCount=-3\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Kalvora]\nPath=/opt/kalvora/\n");
    struct stat st;
    ASSERT_EQ(::stat(reg::registryFilePath().c_str(), &st), 0);
    // Masking with 07777 compares only the permission bits, not the file type.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // deleteValue is true only when something was removed, so the second call is false; the key
    // stays because "Path" remains.
    EXPECT_TRUE(reg::deleteValue(Root::CurrentUser, "Software\\Kalvora", "COUNT"));
    EXPECT_FALSE(reg::deleteValue(Root::CurrentUser, "Software\\Kalvora", "COUNT"));
    EXPECT_FALSE(reg::valueExists(Root::CurrentUser, "Software\\Kalvora", "Count"));
    EXPECT_TRUE(reg::keyExists(Root::CurrentUser, "Software\\Kalvora"));
}

TEST_F(RegistryTest, KeyTreesAndDefaultValue)
{
    const char* engine = "SOFTWARE\\Borland\\Database Engine";
    reg::writeString(Root::LocalMachine, engine, "DLLPath", "C:\\Program Files\\Common Files\\Borland Shared\\BDE");
    // An empty value name is the key's default value.
    reg::writeString(Root::LocalMachine, std::string(engine) + "\\Settings\\DRIVERS", "", "default");
    reg::writeString(Root::LocalMachine, "SOFTWARE\\Borland\\BLW32", "BLAPIPATH", "x");
    // This sibling shares the first letters of "Borland", and the deleteKey below must leave it
    // alone.
    reg::writeString(Root::LocalMachine, "SOFTWARE\\BorlandX", "Other", "kept");

    EXPECT_EQ(reg::readString(Root::LocalMachine, std::string(engine) + "\\settings\\drivers", ""), "default");
    EXPECT_TRUE(reg::keyExists(Root::LocalMachine, "Software\\Borland"));  // holds only subkeys
    EXPECT_TRUE(reg::keyExists(Root::LocalMachine, "Software"));
    EXPECT_FALSE(reg::keyExists(Root::CurrentUser, "Software\\Borland"));
    // Only direct children are listed, in their written spelling and creation order; "Settings"
    // lies a level deeper.
    EXPECT_EQ(reg::subKeys(Root::LocalMachine, "software\\borland"),
              (std::vector<std::string>{"Database Engine", "BLW32"}));

    // Deletes the whole subtree; the repeat below is false because nothing is left.
    EXPECT_TRUE(reg::deleteKey(Root::LocalMachine, "software\\BORLAND"));
    EXPECT_FALSE(reg::keyExists(Root::LocalMachine, engine));
    EXPECT_FALSE(reg::keyExists(Root::LocalMachine, "Software\\Borland\\BLW32"));
    EXPECT_FALSE(reg::deleteKey(Root::LocalMachine, "Software\\Borland"));
    EXPECT_EQ(reg::readString(Root::LocalMachine, "Software\\BorlandX", "Other"), "kept");
}

TEST_F(RegistryTest, RegisteredOrganizationIsEmptyUnlessSet)
{
    const char* nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    EXPECT_EQ(reg::readString(Root::LocalMachine, nt, "RegisteredOrganization"), "");
    EXPECT_FALSE(fs::exists(reg::registryFilePath()));  // reading creates nothing
    reg::writeString(Root::LocalMachine, nt, "RegisteredOrganization", "Kalvora Kft.");
    EXPECT_EQ(reg::readString(Root::LocalMachine, nt, "RegisteredOrganization"), "Kalvora Kft.");
}

TEST_F(RegistryTest, RunKeyIsTheAutostartFolder)
{
    std::string folder = tmp.path() + "config/autostart/";
    // The Run key exists even while the autostart folder holds no entry.
    EXPECT_TRUE(reg::keyExists(Root::LocalMachine, kRun));  // it exists before any entry, as it did
    EXPECT_FALSE(reg::valueExists(Root::LocalMachine, kRun, "KalvoBat"));

    reg::writeString(Root::LocalMachine, kRun, "KalvoBat", "/opt/kalvora/bin/klvbatch");
    EXPECT_TRUE(fs::exists(folder + "KalvoBat.desktop"));
    EXPECT_EQ(klv::readFileBytes(folder + "KalvoBat.desktop").bytes,
              "[Desktop Entry]\nType=Application\nName=KalvoBat\nExec=\"/opt/kalvora/bin/klvbatch\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    // The entry is found under the other root and with other case too, since both roots use the
    // same folder.
    EXPECT_TRUE(reg::valueExists(Root::CurrentUser, "software\\microsoft\\windows\\currentversion\\run", "kalvobat"));
    EXPECT_EQ(reg::readString(Root::LocalMachine, kRun, "KALVOBAT"), "/opt/kalvora/bin/klvbatch");
    EXPECT_FALSE(fs::exists(reg::registryFilePath()));  // the Run key never lands in the registry file

    EXPECT_TRUE(reg::deleteValue(Root::LocalMachine, kRun, "KalvoBat"));
    EXPECT_FALSE(fs::exists(folder + "KalvoBat.desktop"));
    EXPECT_FALSE(reg::deleteValue(Root::LocalMachine, kRun, "KalvoBat"));

    // A value name is a file name here: one that leaves the folder is refused.
    EXPECT_THROW(reg::writeString(Root::LocalMachine, kRun, "../evil", "/bin/true"), std::invalid_argument);
    // A newline in the command would add lines of its own to the entry, so the value is refused as
    // well.
    EXPECT_THROW(reg::writeString(Root::LocalMachine, kRun, "KalvoBat", "/bin/true\n[x]"), std::invalid_argument);
    EXPECT_FALSE(reg::valueExists(Root::LocalMachine, kRun, "../evil"));
    EXPECT_FALSE(fs::exists(tmp.path() + "config/evil.desktop"));
}

TEST_F(RegistryTest, AutostartEntryReadsBackThroughGlib)
{
    // A program path with the characters the entry must escape; GLib, which the desktops use
    // to start autostart entries, must find the program and give the path back unchanged.
    // ("%" stays out: GLib checks the program before it folds "%%", the table below covers it.)
    std::string programFolder = tmp.path() + "Kalvora \"Tel\" $HOME `x` C:\\bin/";
    // The folder name holds a space, double quotes, "$", backticks and a backslash, each of which
    // the Exec quoting must escape.
    fs::create_directories(programFolder);
    std::string program = programFolder + "klvbatch";
    std::ofstream(program) << "#!/bin/sh\n";
    // Makes the program an executable file, so that GLib finds it; the script exits 2 if GLib
    // refuses the entry.
    fs::permissions(program, fs::perms::owner_all);

    reg::writeString(Root::LocalMachine, kRun, "KalvoBat", program);
    EXPECT_EQ(reg::readString(Root::LocalMachine, kRun, "KalvoBat"), program);

    std::string script = tmp.path() + "reader.py";
    std::ofstream(script) << "import sys, gi\n"
                             "gi.require_version('Gio', '2.0')\n"
                             "from gi.repository import Gio, GLib\n"
                             "app = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
                             "if app is None: sys.exit(2)\n"
                             "ok, argv = GLib.shell_parse_argv(app.get_commandline().replace('%%', '%'))\n"
                             "print(len(argv), argv[0].encode().hex(), app.get_name())\n";
    std::string command = "/usr/bin/python3 '" + script + "' '" + tmp.path() + "config/autostart/KalvoBat.desktop'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096] = {};
    // Reads at most 4095 bytes, leaving the buffer zero-terminated.
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    // pclose gives the script's exit status, so a refused entry or a Python error fails here.
    ASSERT_EQ(::pclose(pipe), 0) << "GLib did not accept the entry";
    // Exactly one argument must come back, byte for byte the program path, along with the entry's
    // name.
    EXPECT_EQ(std::string(buffer, n), "1 " + hexOf(program) + " KalvoBat\n");
}

TEST(AutostartExecTest, QuotingAndReadingBack)
{
    struct Case {
        const char* command;
        const char* exec;
    };
    // In the file a backslash becomes four backslashes and a quote, "$" or backtick gets two
    // before it, because Exec quoting and the desktop file's own string escaping each double
    // backslashes; "%" becomes "%%", and commandOfExec undoes all of it.
    for (Case c : {Case{"/opt/k/klvbatch", "\"/opt/k/klvbatch\""},
                   {"/opt/k b/klvbatch", "\"/opt/k b/klvbatch\""},
                   {"C:\\KALVORA\\klvbatch.exe", "\"C:\\\\\\\\KALVORA\\\\\\\\klvbatch.exe\""},
                   {"/x/\"q\"/$y/`z`/50%", "\"/x/\\\\\"q\\\\\"/\\\\$y/\\\\`z\\\\`/50%%\""}}) {
        EXPECT_EQ(klv::autostart::quoteExecArgument(c.command), c.exec) << c.command;
        EXPECT_EQ(klv::autostart::commandOfExec(c.exec), c.command) << c.exec;
    }
    // Entries written by hand: unquoted arguments, field codes.
    EXPECT_EQ(klv::autostart::commandOfExec("/usr/bin/klvbatch /closeafter %U"), "/usr/bin/klvbatch /closeafter ");
    EXPECT_EQ(klv::autostart::commandOfExec("klvbatch"), "klvbatch");
}

}  // namespace
