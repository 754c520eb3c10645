// The import driver: the choice of road by exchange type and collection kind, pricing into the
// monthly tables, tele.wrk to tele.bak, the summary row, and what a failure leaves behind.

#include "calc/calclog.h"
#include "calc/import/namelist.h"
#include "calc/import/textimp.h"
#include "calc/import/worktablename.h"
#include "calc/tests/importfixture.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "testsupport/childprocess.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <fstream>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace calctest;
using namespace klv::calc;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

namespace {

// Each test starts from ImportFixture's folders and stores, with TESTPBX given the fixed layout.
// textImp() passes this request whole to TextImp, so a test changes request fields before it calls
// textImp().
class TextImpTest : public ImportFixture {
protected:
    TextImpTest()
    {
        layout("TESTPBX", kFixedLayout);
        // Every monitor line the import reports is kept, so a test can count one line for each
        // call filed, as 3 lines for three calls.
        request.monitor = [this](const std::string& line) { monitorLines.push_back(line); };
        request.sysId = 1;
        request.programFolder = bin;
        // Call tickets go to the recorder, which a test reads to see which calls printed one and
        // to which number.
        request.ticketPrinter = &tickets;
        request.quietTime = std::chrono::milliseconds(0);
    }

    // Returns TextImp's result, the count of calls filed. Every failure these tests provoke gives
    // 0.
    int textImp() { return TextImp(request); }
    // The collector writes a new tele.dat: it let go of tele.wrk, which the import keeps as
    // tele.bak once it has read it to its end.
    void collectorMovedOn() { writeFile(collection + "tele.dat", ""); }

    // Returns the EVT column of the rows the import writes to log.db in the shared store, oldest
    // first by rowid: summary rows and the rows naming files.
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        for (const auto& r : rows(shared, "SELECT EVT FROM \"log.db\" ORDER BY rowid"))
            out.push_back(r[0]);
        return out;
    }
    std::string count(const std::string& table)
    {
        // Gives "no table" instead of a count when the table is missing. That lets a failed
        // pricing that never made the monthly table be told apart from one that filed zero calls.
        return hasTable(dat(), table) ? one(dat(), "SELECT COUNT(*) FROM \"" + table + "\"") : "no table";
    }
    std::vector<std::string> siteTables()
    {
        // The import's private work table carries the tmp_ prefix. It must be gone from the site
        // store after every import, whether the import failed or not.
        klv::Database db(site);
        return db.listTables("tmp_*");
    }

    TextImpRequest request;
    TicketRecorder tickets;
};

}  // namespace

TEST_F(TextImpTest, ImportsPricesAndKeepsTheFile)
{
    const std::string raw = "header line\r\n" + fixedCallLine("0100", "0662123456") + "\r\n"
        + fixedCallLine("200", "0620123456", "06") + "\r\n" + fixedCallLine("300", "061234", "06", "", "I") + "\r\n";
    writeFile(collection + "tele.wrk", raw);
    // A tele.bak left by an earlier import must be replaced, not appended to.
    writeFile(site + "tele.bak", "the previous file");
    collectorMovedOn();

    EXPECT_EQ(textImp(), 3);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(count("TO240300.dbf"), "2");
    EXPECT_EQ(count("TI240300.dbf"), "1");
    EXPECT_EQ(one(dat(), "SELECT DK || ' ' || N_VAL FROM \"TO240300.dbf\" WHERE EXT = '100'"), "B1 2");
    EXPECT_EQ(one(dat(), "SELECT DK || ' ' || N_VAL FROM \"TO240300.dbf\" WHERE EXT = '200'"), "M1 6")
        << "the factor 2 of extension 200";
    EXPECT_EQ(monitorLines.size(), 3u);
    EXPECT_EQ(tickets.tickets.size(), 1u) << "extension 200 is billed per call";

    // After a complete read tele.wrk is moved away. The site's tele.bak holds exactly its bytes,
    // and the rejected header line went to hibas.txt with its CR LF.
    EXPECT_FALSE(std::filesystem::exists(collection + "tele.wrk"));
    EXPECT_EQ(readFile(site + "tele.bak"), raw);
    EXPECT_EQ(readFile(collection + "hibas.txt"), "header line\r\n");
    // One summary row, 2 outgoing and 1 incoming, matching the rows in the two monthly tables.
    EXPECT_THAT(events(), ElementsAre("[Központ] Kimenő:2 Bejövő:1"));
    EXPECT_THAT(siteTables(), IsEmpty()) << "the private work table is gone";
    // The log row is signed with the program's file name.
    EXPECT_EQ(one(shared, "SELECT USR FROM \"log.db\""), programFileName());

    // Nothing new: nothing is filed twice.
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(count("TO240300.dbf"), "2");
    // With no tele.wrk the second import logs the missing file and still writes a zero summary row
    // after it.
    EXPECT_THAT(events(),
                ElementsAre("[Központ] Kimenő:2 Bejövő:1", "File does not exists: " + collection + "tele.wrk",
                            "[Központ] Kimenő:0 Bejövő:0"));
}

// A file read again from its start (its record lost): the calls filed before are passed over,
// and so is their call ticket, printed when they were filed; the new call's is printed.
TEST_F(TextImpTest, ACallPassedOverPrintsNoSecondTicket)
{
    writeFile(collection + "tele.wrk", fixedCallLine("200", "0620123456", "06") + "\r\n");
    EXPECT_EQ(textImp(), 1);
    ASSERT_EQ(tickets.tickets.size(), 1u);
    // Clearing rawprogress forgets how far the file was read, so the next import starts again at
    // its first line.
    exec(dat(), "DELETE FROM rawprogress");
    // Appending keeps the first call's bytes in place, so that call is met again and must be
    // recognized as already filed.
    std::ofstream(collection + "tele.wrk", std::ios::binary | std::ios::app)
        << fixedCallLine("200", "0620123457", "06") << "\r\n";
    EXPECT_EQ(textImp(), 1);
    ASSERT_EQ(tickets.tickets.size(), 2u);
    EXPECT_EQ(tickets.tickets[1].called, "0620123457");
    // 2 rows, not 3: the first call was not filed a second time.
    EXPECT_EQ(count("TO240300.dbf"), "2");
}

// A reader's warnings (a line longer than any record) wait until the import holds no write
// transaction: a person reading the message would keep every other program's writes to the
// stores waiting. The calls read go on into the work table here, whose transaction stays open
// while the file is read.
TEST_F(TextImpTest, AReadersWarningWaitsUntilNoWriteIsOpen)
{
    // A callMemory of 1 puts the calls read into the work table as the file is read, so a write is
    // open when the long line is reached.
    request.callMemory = 1;
    std::string raw;
    for (int i = 0; i < 5; ++i)
        raw +=
            fixedCallLine("100", "062012345" + std::to_string(i), "05", "", " ", "10000" + std::to_string(i)) + "\r\n";
    raw += std::string(70000, 'z') + "\r\n" + fixedCallLine("101", "0620123459") + "\r\n";
    writeFile(collection + "tele.wrk", raw);
    // Another connection that cannot begin a write finds one open.
    const auto writeOpen = [](const std::string& folder) {
        sqlite3* db = nullptr;
        bool open = false;
        // The store is opened without SQLITE_OPEN_CREATE, so a store that does not exist yet
        // counts as no write open instead of being created. BEGIN IMMEDIATE, with no busy timeout
        // set, returns SQLITE_BUSY at once when another connection holds the write lock.
        if (sqlite3_open_v2((folder + "kalvora.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            open = sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        // Closed on every path, because sqlite3_open_v2 can hand back a handle even when it fails.
        sqlite3_close(db);
        return open;
    };
    std::vector<std::string> shownDuringAWrite;
    // Each message is checked against all three stores at the moment it is shown, while TextImp is
    // still running.
    notifier.onMessage([&](std::string_view text) {
        for (const std::string& folder : {site, dat(), shared})
            if (writeOpen(folder))
                shownDuringAWrite.push_back(folder + ": " + std::string(text));
    });

    EXPECT_EQ(textImp(), 6);
    EXPECT_EQ(count("TO240300.dbf"), "6");
    EXPECT_THAT(messages(),
                ElementsAre("1 sor hosszabb 65536 bájtnál (az első a(z) 6. sor): nem hívás, nem lett "
                            "feldolgozva."));
    EXPECT_THAT(shownDuringAWrite, IsEmpty());
}

// Exchanges and collectors end their lines with CR LF, LF or CR alone: 80 calls are 80 calls.
TEST_F(TextImpTest, EveryKindOfLineEndGivesEveryCall)
{
    // The collector's new tele.dat is written once, and every round reads a fresh tele.wrk.
    collectorMovedOn();
    // Four endings. The last is a doubled CR before LF, which must still give one call per line
    // and no empty rejected line.
    for (const std::string end : {"\r", "\n", "\r\n", "\r\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(end));
        std::string raw;
        for (int i = 0; i < 80; ++i) {
            char time[8];
            // Gives start times 080000 to 080119. For i = 65, 65 / 60 = 1 and 65 % 60 = 5 give
            // 080105. Six digits and the terminator fit the 8 bytes.
            std::snprintf(time, sizeof time, "08%02d%02d", i / 60, i % 60);
            raw += fixedCallLine("100", "0662123456", "05", "", " ", time) + end;
        }
        writeFile(collection + "tele.wrk", raw);

        EXPECT_EQ(textImp(), 80);
        EXPECT_EQ(count("TO240300.dbf"), "80");
        // 80 distinct starts show that no two lines were merged into one call.
        EXPECT_EQ(one(dat(), "SELECT COUNT(DISTINCT START) FROM \"TO240300.dbf\""), "80");
        EXPECT_EQ(readFile(collection + "hibas.txt"), "") << "no line rejected";
        EXPECT_EQ(readFile(site + "tele.bak"), raw);
        // Dropping the monthly table lets the next round count its own 80 calls.
        exec(dat(), "DROP TABLE \"TO240300.dbf\"");
    }
}

// Codes and names longer than their columns are filed cut as ever, and each cut is told with its
// call in klvcalc.log: two extensions alike in their first 12 characters become one.
TEST_F(TextImpTest, CodesLongerThanTheirColumnsAreFiledCutAndToldWithTheirCall)
{
    // Extension, PIN and account are read 14 wide, cost centre 10 and name 48. These are wider
    // than the columns they are stored in, which the messages below show to be 12, 12, 12, 6 and
    // 16.
    layout("LONGPBX", {{"IDP1", 1},      {"IDC1", "C"},    {"EXTP", 2},   {"EXTL", 14}, {"YYP", 16},  {"MOP", 18},
                       {"DAP", 20},      {"HOP", 22},      {"MIP", 24},   {"SEP", 26},  {"DHOP", 28}, {"DMIP", 30},
                       {"DSEP", 32},     {"CALLP", 34},    {"CALLL", 16}, {"PINP", 50}, {"PINL", 14}, {"ACCP", 64},
                       {"ACCL", 14},     {"KTGHP", 78},    {"KTGHL", 10}, {"NevP", 88}, {"NevL", 48}, {"Start", true},
                       {"ImpTip", true}, {"Mellnev", true}});
    siteType("LONGPBX");
    const auto call = [](const std::string& ext, const std::string& time, const std::string& pin,
                         const std::string& name) {
        // Each pair places its text at that 1-based position of the line. Position 1 holds the
        // record type C, matched through IDP1 and IDC1.
        return place({{1, "C"},
                      {2, ext},
                      {16, "240305"},
                      {22, time},
                      {28, "000130"},
                      {34, "0611220002"},
                      {50, pin},
                      {64, "55555555555555"},
                      {78, "KTG1234567"},
                      {88, name}});
    };
    // The two extensions differ only in their last two characters, which lie past the twelfth.
    writeFile(collection + "tele.wrk",
              call("12345678901234", "100012", "98765432109876", "Egy nagyon hosszú nevű mellék gazdája") + "\r\n"
                  + call("12345678901299", "100512", "1234", "Rövid") + "\r\n");

    EXPECT_EQ(textImp(), 2);
    // Both rows show the same extension and account, each cut to 12 characters.
    EXPECT_EQ(one(dat(), "SELECT GROUP_CONCAT(EXT || '/' || ACC, ' ') FROM \"TO240300.dbf\""),
              "123456789012/555555555555 123456789012/555555555555")
        << "filed as ever: the two extensions as one";
    // Said in the program's language, as the lines around them.
    const std::string head = "(TextImp) [Központ] ";
    const std::string first = "; hívás: 2024.03.05 10:00:12, mellék 12345678901234, hívott szám 0611220002";
    const std::string second = "; hívás: 2024.03.05 10:05:12, mellék 12345678901299, hívott szám 0611220002";
    std::vector<std::string> cuts;
    // Only the truncation lines are kept, each taken from the head on, so whatever comes before
    // the head on a log line stays out of the comparison.
    for (const std::string& line : calcLog())
        if (line.find(" karakternél, a tárolt érték: ") != std::string::npos)
            cuts.push_back(line.substr(line.find(head)));
    // Eight lines, in call order. The first call cuts five fields. The second cuts three, because
    // its PIN 1234 and its name Rövid fit their columns.
    EXPECT_THAT(
        cuts,
        ElementsAre(
            head + "Mellékszám \"12345678901234\" hosszabb 12 karakternél, a tárolt érték: \"123456789012\"" + first,
            head + "PIN-kód \"98765432109876\" hosszabb 12 karakternél, a tárolt érték: \"987654321098\"" + first,
            head + "Témakód \"55555555555555\" hosszabb 12 karakternél, a tárolt érték: \"555555555555\"" + first,
            head + "Költséghely \"KTG1234567\" hosszabb 6 karakternél, a tárolt érték: \"KTG123\"" + first,
            head
                + "Név \"Egy nagyon hosszú nevű mellék gazdája\" hosszabb 16 karakternél, a tárolt érték: "
                  "\"Egy nagyon hossz\""
                + first,
            head + "Mellékszám \"12345678901299\" hosszabb 12 karakternél, a tárolt érték: \"123456789012\"" + second,
            head + "Témakód \"55555555555555\" hosszabb 12 karakternél, a tárolt érték: \"555555555555\"" + second,
            head + "Költséghely \"KTG1234567\" hosszabb 6 karakternél, a tárolt érték: \"KTG123\"" + second));
}

TEST_F(TextImpTest, AFailedPricingFilesNothingAndReturnsNothing)
{
    const std::string raw = fixedCallLine("100", "0662123456") + "\r\n";
    writeFile(collection + "tele.wrk", raw);
    writeFile(site + "tele.bak", "the previous file");
    request.createCallTable = [](const std::string&, const std::string&) {};  // the monthly table never appears

    // The import returns 0, not the one call it read, because nothing was filed.
    EXPECT_EQ(textImp(), 0);
    EXPECT_THAT(messages(), Contains(HasSubstr("The monthly call table could not be created")));
    EXPECT_EQ(count("TO240300.dbf"), "no table");
    EXPECT_EQ(readFile(collection + "tele.wrk"), raw) << "read again at the next import";
    // The old tele.bak stays, since tele.wrk was never moved.
    EXPECT_EQ(readFile(site + "tele.bak"), "the previous file");
    EXPECT_THAT(calcLog(), Contains(HasSubstr("(TextImp) [Központ] 1 beolvasott hívás nem lett feldolgozva")));
    // The summary row is still written, with zeros.
    EXPECT_THAT(events(), ElementsAre("[Központ] Kimenő:0 Bejövő:0"));
    // The work table is dropped on failure too.
    EXPECT_THAT(siteTables(), IsEmpty());

    // With the creator restored, the same tele.wrk is read again from its start and its call is
    // filed once.
    request.createCallTable = chkdbCallTableCreator();
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(count("TO240300.dbf"), "1");
}

// The collection folder's hibas.txt laid as a pipe: the import ends with the error that names it
// and never waits for a reader; tele.wrk stays for the next import and nothing is filed. The
// import runs in a child with a deadline, so that a wait fails the test instead of holding it.
TEST_F(TextImpTest, AnErrorFileThatIsAPipeEndsTheImportWithoutWaiting)
{
    // The header line is rejected and must be written to hibas.txt, so the import reaches the
    // pipe.
    const std::string raw = "header line\r\n" + fixedCallLine("100", "0662123456") + "\r\n";
    writeFile(collection + "tele.wrk", raw);
    // A FIFO with no reader, on which an open for writing would block.
    ASSERT_EQ(::mkfifo((collection + "hibas.txt").c_str(), 0666), 0);
    const std::string result = temp.path() + "result";
    // The import runs in a forked child and the parent only waits on it, so a blocked open shows
    // up as a child that did not succeed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The result goes first, then each message on its own line. They are written to a file
        // because the child reports nothing through gtest.
        std::string out = std::to_string(textImp());
        for (const std::string& m : messages())
            out += "\n" + m;
        writeFile(result, out);
        ::_exit(0);
    }
    ASSERT_TRUE(klv::testing::childSucceeded(child)) << "the import waited on the pipe";
    const std::string got = readFile(result);
    // The child's file starts with the import's return value, 0.
    EXPECT_TRUE(got.starts_with("0\n")) << got;
    EXPECT_THAT(got, HasSubstr(collection + "hibas.txt"));
    EXPECT_THAT(got, HasSubstr(klv::fsText("@cIsFifo")));
    // tele.wrk is unchanged byte for byte and the monthly table was never made.
    EXPECT_EQ(readFile(collection + "tele.wrk"), raw);
    EXPECT_EQ(count("TO240300.dbf"), "no table");
}

TEST_F(TextImpTest, SitesThatCannotBeRead)
{
    // No exchange type: the message and nothing else.
    siteField("TIPUS", klv::Value());
    // Without an exchange type the import stops before writing any summary row, unlike the unknown
    // type below.
    EXPECT_EQ(textImp(), 0);
    EXPECT_THAT(messages(), ElementsAre("Hibás központtípus beállítás !"));
    EXPECT_THAT(events(), IsEmpty());

    // A type without a layout row ends at the fixed-position reader, which has no layout.
    notifier.clear();
    siteField("TIPUS", "UNKNOWN");
    writeFile(collection + "tele.wrk", fixedCallLine("100", "0662123456") + "\n");
    EXPECT_EQ(textImp(), 0);
    EXPECT_THAT(messages(), ElementsAre("Hibás központtípus beállítás !"));
    // Here a zero summary row is written and tele.wrk is left in place for a later import.
    EXPECT_THAT(events(), ElementsAre("[Központ] Kimenő:0 Bejövő:0"));
    EXPECT_TRUE(std::filesystem::exists(collection + "tele.wrk"));

    // A folder name that leads out of the shared folder: nothing is read or written.
    notifier.clear();
    siteField("TIPUS", "TESTPBX");
    // A relative Dir that climbs out of the shared folder is refused before any folder is created.
    siteField("Dir", "../elsewhere");
    EXPECT_EQ(textImp(), 0);
    EXPECT_THAT(messages(), Contains(HasSubstr("Hibás telephelymappa")));
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "elsewhere"));
}

TEST_F(TextImpTest, NamesGoIntoTheMasterTables)
{
    // The fourth argument of fixedCallLine carries the unit name written into the raw line.
    writeFile(collection + "tele.wrk",
              fixedCallLine("100", "0662123456", "05", "Kovács Péter") + "\n"
                  + fixedCallLine("400", "0662123456", "05", "Új Mellék") + "\n");
    EXPECT_EQ(textImp(), 2);
    // Extension 100 takes the name from the file and keeps its group KK1.
    EXPECT_EQ(one(site, "SELECT NEV || '/' || CSOPORT FROM \"mellek.dbf\" WHERE MELLEK = '100'"), "Kovács Péter/KK1");
    // The new extension 400 gets KK1, K and 1 in its other columns.
    EXPECT_EQ(one(site,
                  "SELECT NEV || '/' || CSOPORT || '/' || FIZMOD || '/' || NOD FROM \"mellek.dbf\" "
                  "WHERE MELLEK = '400'"),
              "Új Mellék/KK1/K/1")
        << "registered by the name update before the pricing saw it";
}

// A name the raw file brings that the units' rules refuse: the call is filed all the same, the
// unit is not written (or is written whole), and klvcalc.log tells why. The layout reads an
// extension of 14 characters, a cost centre of 8 and a PIN code of 12.
struct NameRefusal {
    // The case's name, also used as the suffix of the instance's name.
    std::string name;
    bool mellnev = true;  // the names are the extensions'; else the PIN codes'
    // The raw line places ext, unitName, group and pin at positions 90, 49, 66 and 75.
    std::string ext, unitName, group, pin;
    std::string master;  // the master table's rows afterwards ...
    Rows rows;           // ... as they must be
    // The whole content of klvcalc.log afterwards, line by line. An empty list means nothing was
    // logged.
    std::vector<std::string> told;
};

// Prints only the case's name, so gtest's failure output names the case instead of dumping its
// bytes.
void PrintTo(const NameRefusal& r, std::ostream* os) { *os << r.name; }

// The common start of the unit writer's too-long message, which goes on with the column width, a
// colon and the full value.
const char* kTooLongText = "Túl hosszú szöveg; a mező legfeljebb ennyi karakteres: ";

// A new extension written whole. An extension over 12 and a cost centre over 6, each filed cut
// with its call while the unit is refused. A PIN of stars, which keeps no digit and so leaves no
// key.
const NameRefusal kNameRefusals[] = {
    {"NewExtensionIsWrittenWhole",
     true,
     "4321",
     "Új Név",
     "KK2",
     "",
     "SELECT Mellek, Nev, Csoport FROM \"mellek.dbf\" WHERE Mellek = '4321'",
     {{"4321", "Új Név", "KK2"}},
     {}},
    {"ExtensionLongerThanItsColumn",
     true,
     "12345678901234",
     "Hosszú Név",
     "KK2",
     "",
     "SELECT Mellek FROM \"mellek.dbf\" WHERE Nev = 'Hosszú Név'",
     {},
     {"(TextImp) [Központ] Mellékszám \"12345678901234\" hosszabb 12 karakternél, a tárolt érték: \"123456789012\"; "
      "hívás: 2024.03.05 10:00:00, mellék 12345678901234, hívott szám 0662123456",
      "(UpdateExtensionNames) \"12345678901234\" mellek.dbf Mellek: " + std::string(kTooLongText)
          + "12: 12345678901234"}},
    {"CostCentreLongerThanItsColumn",
     true,
     "100",
     "Kovács Béla",
     "KKKK1234",
     "",
     "SELECT Nev, Csoport FROM \"mellek.dbf\" WHERE Mellek = '100'",
     {{"Kovács", "KK1"}},
     {"(TextImp) [Központ] Költséghely \"KKKK1234\" hosszabb 6 karakternél, a tárolt érték: \"KKKK12\"; hívás: "
      "2024.03.05 10:00:00, mellék 100, hívott szám 0662123456",
      "(UpdateExtensionNames) \"100\" mellek.dbf Csoport: " + std::string(kTooLongText) + "6: KKKK1234"}},
    {"PinCodeWithoutDigits",
     false,
     "100",
     "Valaki",
     "KK2",
     "**",
     "SELECT Kod, Nev FROM \"pinkod.dbf\"",
     {{"1234", "Kód"}},
     {"(UpdateExtensionNames) \"**\" pinkod.dbf: Üres kód !"}},
};

class NameRefusals : public TextImpTest, public ::testing::WithParamInterface<NameRefusal> {};

TEST_P(NameRefusals, TheCallIsFiledAndTheRefusalTold)
{
    const NameRefusal& c = GetParam();
    // A copy of the fixed layout, widened: extension 14 wide at 90, cost centre 8 wide, PIN 12
    // wide at 75, and the name target chosen by the case.
    std::map<std::string, klv::Value> wide = kFixedLayout;
    wide["EXTP"] = 90;
    wide["EXTL"] = 14;
    wide["KTGHL"] = 8;
    wide["PINP"] = 75;
    wide["PINL"] = 12;
    wide["Mellnev"] = c.mellnev;
    layout("TESTPBX", wide);
    // One call on 2024-03-05 at 10:00:00, lasting one minute, to 0662123456, with the case's
    // fields placed around it.
    writeFile(collection + "tele.wrk",
              place({{1, "C"},
                     {7, "240305"},
                     {14, "100000"},
                     {21, "000100"},
                     {28, "0662123456"},
                     {45, "1"},
                     {49, c.unitName},
                     {66, c.group},
                     {75, c.pin},
                     {90, c.ext}})
                  + "\r\n");

    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(count("TO240300.dbf"), "1");
    // The master table, queried by the case's own SQL, must hold exactly the expected rows.
    EXPECT_EQ(rows(site, c.master), c.rows);
    // An exact match, so no other log line may appear.
    EXPECT_EQ(calcLog(), c.told);
    EXPECT_THAT(messages(), IsEmpty());
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Import, NameRefusals, ::testing::ValuesIn(kNameRefusals),
                         [](const ::testing::TestParamInfo<NameRefusal>& param) { return param.param.name; });

TEST_F(TextImpTest, SmdrBackupFilesAdvanceOnlyWithTheCallsFiled)
{
    // The fields are read by index: type, extension, called number, date and time, duration and
    // port.
    layout("AVAYA IP (smdr)",
           {{"CSV", true}, {"CSEP", ","}, {"IDP1", 1}, {"EXTP", 2}, {"CALLP", 3}, {"YYP", 4}, {"DHOP", 5}, {"COP", 6}});
    siteType("AVAYA IP (smdr)");
    const std::string smdr = temp.sub("smdr");
    // The SMDR files are looked for in the folder given by the Path key of the AVAYA section.
    ini("AVAYA", "Path", smdr);
    writeFile(smdr + "SMDR(Backup2002-01-01).csv", "C,100,0662123456,2024-03-05 10:00:00,00:01:00,1\n");
    writeFile(smdr + "SMDR(Backup2002-01-02).csv", "C,100,0662123456,2024-03-06 10:00:00,00:01:00,1\n");
    // other.csv does not match the backup name pattern, and none of its calls is ever filed.
    writeFile(smdr + "other.csv", "C,100,0662123456,2024-03-07 10:00:00,00:01:00,1\n");
    // A tele.bak in the collection folder, which this route must leave alone.
    writeFile(collection + "tele.bak", "untouched");

    // The pricing fails: LastFile stays, so the file is read again next time.
    request.createCallTable = [](const std::string&, const std::string&) {};
    EXPECT_EQ(textImp(), 0);
    // LastFile is still empty: the failed filing did not advance it.
    EXPECT_EQ(klv::IniFile(bin + "Kalvora.ini").readString("AVAYA", "LastFile"), "");

    request.createCallTable = chkdbCallTableCreator();
    EXPECT_EQ(textImp(), 1);
    // Only one call is filed, the one from the newer backup, dated 2024-03-06.
    EXPECT_EQ(one(dat(), "SELECT DDATE FROM \"TO240300.dbf\""), "2024-03-06");
    const klv::IniFile ini(bin + "Kalvora.ini");
    EXPECT_EQ(ini.readString("AVAYA", "LastFile"), "SMDR(Backup2002-01-02).csv");
    // The mask is written back with a ? for each date digit.
    EXPECT_EQ(ini.readString("AVAYA", "FileMask"), "SMDR(Backup\?\?\?\?-\?\?-\?\?).csv");
    EXPECT_EQ(readFile(collection + "tele.bak"), "untouched");
    // No tele.bak is made in the site folder either.
    EXPECT_FALSE(std::filesystem::exists(site + "tele.bak"));

    EXPECT_EQ(textImp(), 0) << "nothing newer";
    EXPECT_EQ(count("TO240300.dbf"), "1");

    // As after a crash between the filing and the note in Kalvora.ini: the file is not filed again.
    CalcFixture::ini("AVAYA", "LastFile", "SMDR(Backup2002-01-01).csv");
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(count("TO240300.dbf"), "1");
    // LastFile moves on to the newer file without filing its call again, and the log says its
    // calls were already processed.
    EXPECT_EQ(klv::IniFile(bin + "Kalvora.ini").readString("AVAYA", "LastFile"), "SMDR(Backup2002-01-02).csv");
    EXPECT_THAT(calcLog(), Contains(HasSubstr("SMDR(Backup2002-01-02).csv: a hívásai már fel lettek dolgozva")));
}

TEST_F(TextImpTest, SeparatorLayoutOfAnotherType)
{
    // A separator layout of another type. The quoted header line is not a call.
    layout("CSVPBX", {{"CSV", true}, {"CSEP", ";"}, {"IDP1", 1}, {"EXTP", 2}, {"CALLP", 3}, {"YYP", 4}, {"DHOP", 5}});
    siteType("CSVPBX");
    const std::string raw = "C;100;0662123456;2024-03-05 10:00:00;00:01:00\n\"header\"\n";
    writeFile(collection + "tele.wrk", raw);
    collectorMovedOn();
    EXPECT_EQ(textImp(), 1);
    // Its tele.bak goes to the site folder.
    EXPECT_EQ(readFile(site + "tele.bak"), raw);
    // No AVAYA section is written, because the SMDR bookkeeping is not kept for this type.
    EXPECT_FALSE(klv::IniFile(bin + "Kalvora.ini").sectionExists("AVAYA"));
}

TEST_F(TextImpTest, TwoLineAndDefr6KeepTheirFilesInTheirOwnFolders)
{
    layout("A4400 text", {{"IDP1", 6}, {"IDC1", "D"}, {"EXTP", 2}, {"EXTL", 3}, {"CALLP", 7}, {"CALLL", 10}});
    siteType("A4400 text");
    collectorMovedOn();
    writeFile(collection + "tele.wrk", "H100 \nD0662123456\n");
    // Two raw lines give one call here.
    EXPECT_EQ(textImp(), 1);
    // This type keeps tele.bak in the collection folder and leaves none in the site folder.
    EXPECT_TRUE(std::filesystem::exists(collection + "tele.bak"));
    EXPECT_FALSE(std::filesystem::exists(site + "tele.bak"));
    // hibas.txt holds a single empty line.
    EXPECT_EQ(readFile(collection + "hibas.txt"), "\r\n");

    layout("DEFR6", {{"EXTP", 1}, {"EXTL", 3}, {"CALLP", 50}, {"CALLL", 10}});
    siteType("DEFR6");
    // The call line runs to position 130, ending in |. The line reading short is rejected.
    writeFile(collection + "tele.wrk", place({{1, "100"}, {50, "0662123456"}, {130, "|"}}) + "\nshort\n");
    EXPECT_EQ(textImp(), 1);
    // For DEFR6 both tele.bak and hibas.txt are written in the site folder.
    EXPECT_TRUE(std::filesystem::exists(site + "tele.bak"));
    EXPECT_EQ(readFile(site + "hibas.txt"), "short\r\n");
}

TEST_F(TextImpTest, TelesisIsPreparedThenReadByColumns)
{
    layout("TELESIS 1",
           {{"IDP1", 72},
            {"IDC1", "I"},
            {"EXTP", 25},
            {"EXTL", 4},
            {"CALLP", 73},
            {"CALLL", 12},
            {"YYP", 5},
            {"MOP", 7},
            {"DAP", 9}});
    siteType("TELESIS 1");
    // The raw line's extension 0100 sits at 34 while EXTP is 25. It is filed as 100, read from the
    // prepared line.
    const std::string shot =
        place({{1, "A"}, {3, "20240305"}, {12, "PlSHot"}, {34, "0100"}, {73, "0662123456"}, {110, "|"}});
    writeFile(collection + "tele.wrk", shot + "\n");
    EXPECT_EQ(textImp(), 1);
    EXPECT_EQ(one(dat(), "SELECT EXT || ' ' || CALLED FROM \"TO240300.dbf\""), "100 0662123456");
    // The prepared copy telesis.wrk holds the raw line, and no telesis.rdy is left.
    EXPECT_EQ(readFile(collection + "telesis.wrk"), shot + "\n");
    EXPECT_FALSE(std::filesystem::exists(collection + "telesis.rdy"));
}

TEST_F(TextImpTest, KapschPinStateSurvivesOnlyFiledImports)
{
    layout("Kapsch+Pin",
           {{"IDP1", 1},
            {"IDC1", "C"},
            {"EXTP", 2},
            {"EXTL", 4},
            {"PINP", 10},
            {"PINL", 4},
            {"CALLP", 28},
            {"CALLL", 16},
            {"YYP", 7},
            {"MOP", 9},
            {"DAP", 11}});
    siteType("Kapsch+Pin");
    // A line of type A carries only an extension and a PIN. Nothing is filed, and the pair is
    // saved as 100|1234.
    writeFile(collection + "tele.wrk", place({{1, "A"}, {2, "100"}, {10, "1234"}}) + "\n");
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(readFile(site + "KapschPin.sav"), "100|1234\r\n");

    writeFile(collection + "tele.wrk", fixedCallLine("100", "0662123456") + "\n");
    request.createCallTable = [](const std::string&, const std::string&) {};
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(readFile(site + "KapschPin.sav"), "100|1234\r\n") << "the failed import used nothing up";

    request.createCallTable = chkdbCallTableCreator();
    EXPECT_EQ(textImp(), 1);
    // The filed call takes the saved PIN 1234, and the saved state is then emptied.
    EXPECT_EQ(one(dat(), "SELECT PIN FROM \"TO240300.dbf\""), "1234");
    EXPECT_EQ(readFile(site + "KapschPin.sav"), "");
}

TEST_F(TextImpTest, FeedLibraries)
{
    siteType("AlcaOxoXML");
    EXPECT_EQ(textImp(), 0) << "no feed library: nothing happens";
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(events(), ElementsAre("[Központ] Kimenő:0 Bejövő:0"));

    // With the library in the program folder the feed runs. One call is priced even though the
    // return stays 0.
    std::filesystem::copy_file(KLV_TEST_FEED, bin + "liboxofeed.so");
    EXPECT_EQ(textImp(), 0) << "the feed's calls are not counted";
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(one(dat(), "SELECT ACC || ' ' || DK FROM \"TO240300.dbf\""), "1 B1") << "priced, site id 1";

    siteType("ASTERIX-PGSQL");
    // A library copied under this type's name files nothing new: still one row.
    std::filesystem::copy_file(KLV_TEST_FEED, bin + "libpbxfeed.so");
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(count("TO240300.dbf"), "1") << "the stand-in has no PumpData entry";
}

TEST_F(TextImpTest, BufferReadOutFiles)
{
    // An online A5200 site reads its buffer read-out files from the QX folder under the collection
    // folder.
    siteField("ONLINE", "1");
    siteType("A5200");
    layout("A5200", {{"Start", true}});
    const std::string qx = collection + "QX/";
    std::filesystem::create_directories(qx);
    // Packs each pair of digits into one byte, high nibble first, from byte 1 on; the other bytes
    // of the 29 stay 0xFF. For example "0662" becomes 0x06 0x62.
    auto record = [](const std::string& digits) {
        std::string r(29, '\xFF');
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            r[1 + i / 2] = static_cast<char>((digits[i] - '0') << 4 | (digits[i + 1] - '0'));
        return r;
    };
    // Extension 100, port 1, no pulses, called 0662123456, 10:00, one minute, 2024-03-05.
    const std::string callDigits = "000100"
                                   "0001"
                                   "0000"
                                   "0662123456999999"
                                   "1000"
                                   "000100"
                                   "240305";
    // 29 zero bytes as the read-out header, then one call record.
    std::string good = std::string(29, '\0') + record(callDigits);
    // The header's first byte. QX000003, with an x there, is set aside as having no header.
    good[0] = '\xBC';
    good[7] = 0;  // pulses: plain bytes
    good[8] = 0;
    // Five files: a good one, an empty one, one without a header, a good one with a trailing tail,
    // and a good one whose extension is not .D01.
    writeFile(qx + "QX000001.D01", good);
    writeFile(qx + "QX000002.D01", "");
    writeFile(qx + "QX000003.D01", std::string(29, 'x') + record(callDigits));
    writeFile(qx + "QX000004.D01", good + "tail");
    writeFile(qx + "QX000005.TXT", good);

    // Two calls are filed, from QX000001 and QX000004.
    EXPECT_EQ(textImp(), 2);
    EXPECT_EQ(count("TO240300.dbf"), "2");
    EXPECT_EQ(one(dat(), "SELECT EXT || ' ' || CO || ' ' || CALLED || ' ' || DK FROM \"TO240300.dbf\" LIMIT 1"),
              "000100 000000000001 0662123456999999 B1");
    EXPECT_FALSE(std::filesystem::exists(qx + "QX000001.D01")) << "priced and erased";
    EXPECT_FALSE(std::filesystem::exists(qx + "QX000002.D01")) << "empty: erased";
    EXPECT_TRUE(std::filesystem::exists(qx + "QX000003.D01.bad")) << "no header: set aside";
    EXPECT_TRUE(std::filesystem::exists(qx + "QX000004.D01.bad")) << "priced, its broken tail kept aside";
    EXPECT_THAT(calcLog(),
                Contains(HasSubstr("QX000003.D01: nincs kiolvasási fejléc; félretéve ezen a néven: " + qx
                                   + "QX000003.D01.bad")));
    // The .TXT file is not taken as a read-out file and is left in place.
    EXPECT_TRUE(std::filesystem::exists(qx + "QX000005.TXT"));
    // One Feld row for each file whose calls were filed, then the summary.
    EXPECT_THAT(events(),
                ElementsAre("Feld:Központ:" + qx + "QX000001.D01", "Feld:Központ:" + qx + "QX000004.D01",
                            "[Központ] Kimenő:2 Bejövő:0"));

    // As after a crash between the filing and the erasing: the file goes, its calls are not filed again.
    writeFile(qx + "QX000001.D01", good);
    EXPECT_EQ(textImp(), 0);
    EXPECT_EQ(count("TO240300.dbf"), "2");
    EXPECT_FALSE(std::filesystem::exists(qx + "QX000001.D01"));

    // A failed pricing keeps the file for the next import.
    writeFile(qx + "QX000006.D01", good);
    request.createCallTable = [](const std::string&, const std::string&) {};
    // Removing the data folder takes the store and its monthly table away.
    std::filesystem::remove_all(dat());
    EXPECT_EQ(textImp(), 0);
    EXPECT_TRUE(std::filesystem::exists(qx + "QX000006.D01"));
}

TEST(WorkTableName, UniquePerCall)
{
    // Two names taken one after the other must differ.
    const std::string a = PrivateWorkTableName(), b = PrivateWorkTableName();
    EXPECT_NE(a, b);
    // tmp_, two decimal numbers and eight lowercase hex digits, each part joined by _, then .dbf.
    EXPECT_THAT(a, MatchesRegex("tmp_[0-9]+_[0-9]+_[0-9a-f]{8}\\.dbf"));
}

class NameUpdate : public ImportFixture {};

TEST_F(NameUpdate, KnownAndNewUnits)
{
    // Extension 300 has an old row valid to 2020-01-01 and a current one valid to 3000-01-01. Only
    // the current row may change.
    exec(site,
         "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, Valid) VALUES ('300', 'Régi', 'KK1', '2020-01-01'), "
         "('300', 'Mostani', 'KK1', '3000-01-01')");
    NameList names;
    // A plain record, one with no name, one padded with spaces and with no group, one with no key,
    // and 500 recorded twice.
    names.record("100", "Új név", "KK2");
    names.record("200", "", "KK2");
    names.record("300", "  Harmadik  ", "");
    names.record("", "Senki", "");
    names.record("500", "Első", "");
    names.record("500", "Második", "KK9");
    std::vector<std::string> told;
    const auto log = [&told](const std::string& line) { told.push_back(line); };
    klv::calc::SiteRecord s = settings().site;
    {
        klv::Database db(site);
        // true makes the update write the extensions' names, with refusals reported through log.
        UpdateExtensionNames(db, s, true, names, log, 0);
    }
    const Rows r = rows(site, "SELECT MELLEK, NEV, CSOPORT, VALID FROM \"mellek.dbf\" ORDER BY MELLEK, VALID");
    // 200 keeps its name when none is given. 300's spaces are trimmed and its empty group keeps
    // KK1, while the old 300 row stays as it was. 500 takes the later record.
    EXPECT_THAT(r,
                ElementsAre(ElementsAre("100", "Új név", "KK2", "3000-01-01"),
                            ElementsAre("200", "Szoba 200", "KK2", "3000-01-01"),
                            ElementsAre("300", "Régi", "KK1", "2020-01-01"),
                            ElementsAre("300", "Harmadik", "KK1", "3000-01-01"),
                            ElementsAre("500", "Második", "KK9", "3000-01-01")));
    // The new extension 500 gets K, 1, 50 and 1 in these columns.
    EXPECT_EQ(one(site,
                  "SELECT FIZMOD || '/' || IMPDIJ || '/' || ELOF || '/' || NOD FROM \"mellek.dbf\" "
                  "WHERE MELLEK = '500'"),
              "K/1/50/1");
    EXPECT_THAT(told, ElementsAre("(UpdateExtensionNames) \"\" mellek.dbf: Üres kód !")) << "a unit needs its key";

    // PIN codes: only where the site keeps them; the key is reduced to its digits.
    NameList pins;
    // The key " 12-34 " reduces to 1234, a PIN already in the table.
    pins.record(" 12-34 ", "Kód név", "KK2");
    {
        klv::Database db(site);
        // With pinFigyel off nothing is written, so the name stays Kód.
        s.pinFigyel = false;
        UpdateExtensionNames(db, s, false, pins, log, 0);
        EXPECT_EQ(one(site, "SELECT NEV FROM \"pinkod.dbf\" WHERE KOD = '1234'"), "Kód");
        s.pinFigyel = true;
        // With pinFigyel on, both name and group are replaced.
        UpdateExtensionNames(db, s, false, pins, log, 0);
    }
    EXPECT_EQ(one(site, "SELECT NEV || '/' || ID FROM \"pinkod.dbf\" WHERE KOD = '1234'"), "Kód név/KK2");
}

// A store that a large import left with many free pages (a large file's calls waited in the work
// table, a filing was rolled back) gives them back to the file system after the next import.
TEST_F(TextImpTest, AStoreWithManyFreePagesGivesThemBack)
{
    for (const std::string& folder : {site, dat()}) {
        std::filesystem::create_directories(folder);
        // Each store gets 1100 blobs of 65536 bytes, 72,089,600 bytes in all, then drops them,
        // leaving that much in free pages.
        klv::Database(folder).exec(
            "CREATE TABLE big (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 1100) INSERT INTO big SELECT zeroblob(65536) FROM n; DROP TABLE big");
    }
    const auto size = [](const std::string& folder) { return std::filesystem::file_size(folder + "kalvora.sqlite"); };
    // Over 64 MiB, that is 67,108,864 bytes, before the import.
    ASSERT_GT(size(site), uintmax_t{64} << 20);
    ASSERT_GT(size(dat()), uintmax_t{64} << 20);
    writeFile(collection + "tele.wrk", fixedCallLine("100", "0662123456") + "\r\n");
    EXPECT_EQ(textImp(), 1);
    // Under 8 MiB afterwards: the free pages were given back.
    EXPECT_LT(size(site), uintmax_t{8} << 20);
    EXPECT_LT(size(dat()), uintmax_t{8} << 20);
    EXPECT_THAT(calcLog(), Contains(HasSubstr("MB szabad lap visszaadva a lemeznek")));
}
