// The second operator's bill: the code tables of its header block, the translation of the
// items' codes, the import with a bill imported again, and the work files it leaves behind.

#include "main/tests/mobile/mobiletesting.h"

#include "main/core/mobile/pannonimport.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <filesystem>

using namespace klv;
using namespace klv::mobile;
using mobiletest::at;

namespace {

const char* kHeader = "Pannon számla\r\n"
                      "VINI##\r\n"
                      "[PRODUCTS]\r\n"
                      "Belföldi hívás = 101;102;103\r\n"
                      "Nemzetközi hívás = 1010;201\r\n"
                      "SMS = 301\r\n"
                      "[COUNTRYS]\r\n"
                      "Magyarország=HU\r\n"
                      "Németország=DE\r\n"
                      "[PERIOD]\r\n"
                      "Csúcs idő=P\r\n"
                      "Hét vége's=W\r\n"
                      "[UOM]\r\n"
                      "S=mp\r\n"
                      "D=db\r\n"
                      "E=\r\n"
                      "VEND##\r\n";

}  // namespace

class PannonImport : public mobiletest::MobileSite {
protected:
    BillImportResult import(const std::string& path)
    {
        BillImportEvents events;
        Database db(site);
        return ImportPannonBill(path, db, shared, events);
    }
    bool workFilesLeft() const
    {
        return std::filesystem::exists(bills + kPannonIniFile) || std::filesystem::exists(bills + kPannonDataFile);
    }
};

TEST_F(PannonImport, CodesAreTranslatedByTheHeaderTables)
{
    writeBill("h.txt", kHeader);
    const klv::testing::TempFolder work;
    SplitPannonFile(bills + "h.txt", work.path());
    const PannonCodes codes(work.path() + kPannonIniFile);
    struct {
        std::string got, want;
    } cases[] = {
        {codes.PannonProductName(" 102 "), "Belföldi hívás"},  // any code of the list, spaces cut
        {codes.PannonProductName("201"), "Nemzetközi hívás"},
        {codes.PannonProductName("10"), "Belföldi hívás"},  // part of longer codes: the first entry wins
        {codes.PannonProductName("999"), "999"},
        {codes.PannonProductName(""), ""},
        {codes.PannonCountryName("DE"), "Németország"},
        {codes.PannonCountryName("XX"), "XX"},
        {codes.PannonPeriodName("csúcs_idő"), "P"},  // spaces as "_", case aside
        {codes.PannonPeriodName("Hét_véges"), "W"},  // apostrophe removed
        {codes.PannonUnitName("S"), "mp"},
        {codes.PannonUnitName("E"), "E"},  // empty text: the code itself
        {codes.PannonUnitName("Q"), "Q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST_F(PannonImport, FilesItemsOnceAndRemovesItsWorkFiles)
{
    addDirectory("06301234567", true);
    std::string bill = kHeader;
    bill += "301234567,20240229,235959,125,+36301234567,12.50,HU,x,102,Csúcs_idő,S\r\n";
    bill += "301234567,20240301,080000,2,06301234567,20,DE,x,301,P,D\r\n";
    bill += "VEGE,2,32.50\r\n";
    const std::string path = writeBill("pannon.txt", bill);

    const BillImportResult r = import(path);
    EXPECT_EQ(r.inserted, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(r.refused.empty());
    EXPECT_FALSE(workFilesLeft());

    const auto items = filed();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].time, at(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(items[0].quantity, "2:05");
    EXPECT_EQ(items[0].unit, "p:mp");
    EXPECT_EQ(items[0].service, "Belföldi hívás");
    EXPECT_EQ(items[0].country, "Magyarország");
    EXPECT_EQ(items[0].period, "P");
    EXPECT_EQ(items[0].callType, "");
    EXPECT_EQ(items[0].type, "H");
    EXPECT_DOUBLE_EQ(items[0].net, 12.5);
    EXPECT_EQ(items[1].quantity, "2");
    EXPECT_EQ(items[1].unit, "db");
    EXPECT_EQ(items[1].service, "SMS");
    EXPECT_EQ(items[1].country, "Németország");
    EXPECT_EQ(devices().size(), 1u);

    // The same bill again files nothing: the duplicate test compares the service filed.
    const BillImportResult again = import(path);
    EXPECT_EQ(again.inserted, 0);
    EXPECT_EQ(again.duplicates, 2);
    EXPECT_EQ(filed().size(), 2u);
}

// The work files lie in a folder of the program's own: a bill that bears a work file's name is
// imported like any other and stays, and a person's file of that name beside a bill is left as
// it was.
TEST_F(PannonImport, ABillOrAFileBearingAWorkFilesNameIsLeftAlone)
{
    const std::string bill = std::string(kHeader) + "301234567,20240301,080000,2,06301234567,20,DE,x,301,P,D\r\n";
    const std::string path = writeBill(kPannonDataFile, bill);
    const std::string mine = writeBill(kPannonIniFile, "a person's notes\r\n");

    const BillImportResult r = import(path);
    EXPECT_EQ(r.inserted, 1);
    EXPECT_TRUE(r.refused.empty());
    EXPECT_EQ(klv::testing::readFile(path), bill);
    EXPECT_EQ(klv::testing::readFile(mine), "a person's notes\r\n");
    ASSERT_EQ(filed().size(), 1u);
    EXPECT_EQ(filed()[0].service, "SMS");
}

// Damaged item lines are refused and named by their line in the bill (its header block counted),
// never filed with a field repeated into the missing ones or a charge shifted by a comma.
TEST_F(PannonImport, DamagedLinesAreRefusedWithTheirLineInTheBill)
{
    const int header = 17;  // the lines of kHeader
    const struct {
        const char* line;
        const char* refusedFor;  // nullptr: filed
    } lines[] = {
        {"36205550202,20261201,080000,60,0612345678,42.50,HU,x,102,P,S", nullptr},
        {"36205550202,20261201,080004,60", "hiányos sor: 4 mező a 11 helyett"},
        {"36205550202,20261201,080008,60,0612345678,12,5,HU,x,102,P,S",
         "több mező (12), mint a számla formátumában (11)"},
        {"36205550202,20261201,080012,60,0612345678,abc,HU,x,102,P,S", "a nettó díj nem olvasható: \"abc\""},
        {"36205550202,20261201,080016,60,0612345678,1 234.50,HU,x,102,P,S", nullptr},
        {"36205550202,20261201,080020,60,0612345678,,HU,x,102,P,S", "nincs nettó díj"},
        {"362055502020000000000000000,20261201,080024,60,0612345678,1,HU,x,102,P,S",
         "az eszközszám hosszabb 25 karakternél: 362055502020000000000000000"},
        {",20261201,080028,60,0612345678,1,HU,x,102,P,S", "nincs eszközszám"},
        {"36205550202,20261201,080032,60,0612345678,2.00,HU,x,102,P,S,,", nullptr},  // empty fields after the last
        {"VEGE,2,1276.50", nullptr},                                                 // a trailer: no item
    };
    std::string bill = kHeader;
    for (const auto& l : lines)
        bill += std::string(l.line) + "\r\n";
    const BillImportResult r = import(writeBill("damaged.txt", bill));
    EXPECT_EQ(r.inserted, 3);
    EXPECT_EQ(r.skipped, 1);
    std::vector<std::string> refused, expected;
    for (const RefusedLine& l : r.refused)
        refused.push_back(std::to_string(l.line) + " " + l.reason);
    for (size_t i = 0; i < std::size(lines); ++i)
        if (lines[i].refusedFor)
            expected.push_back(std::to_string(header + 1 + static_cast<int>(i)) + " " + lines[i].refusedFor);
    EXPECT_EQ(refused, expected);

    std::vector<double> charges;
    for (const mobiletest::FiledItem& item : filed())
        charges.push_back(item.net);
    EXPECT_EQ(charges, (std::vector<double>{42.5, 1234.5, 2}));
    EXPECT_EQ(devices().size(), 1u);
}

// A bill whose header block or items are not there files nothing and says why. An item before the
// header block or inside it is refused by its line; the bill's own lines there (a title, a totals
// line, the header's sections, entries and comments) are no items.
TEST_F(PannonImport, ABillWithoutHeaderSaysWhyItFilesNothingAndItemsOutOfPlaceAreRefused)
{
    const std::string item = "301234567,20240301,080000,2,1,1,HU,x,1,P,D\r\n";
    const std::string before = "tételsor a kódtáblákat nyitó \"VINI##\" sor előtt",
                      inside = "tételsor a kódtáblák között, a \"VEND##\" sor előtt";
    const struct {
        std::string bill;
        const char* why;
        std::vector<std::string> refused;
        int inserted;
    } cases[] = {
        {item, "A számlában nincs a kódtáblákat nyitó \"VINI##\" sor, így tételei sem találhatók.", {"1 " + before}, 0},
        {"VINI##\r\n[UOM]\r\nD=db\r\n" + item,
         "A számlában nincs a kódtáblákat záró \"VEND##\" sor, így tételei sem találhatók.",
         {"4 " + inside},
         0},
        {kHeader, "A számlában nincs tételsor.", {}, 0},
        {"Pannon számla, 2024. március\r\n"
         "Összesen,,,,,32.50\r\n"
             + item
             + "VINI##\r\n"
               "; termékkódok\r\n"
               "[PRODUCTS]\r\n"
               "Hang=101,102,103,104,105,106\r\n"
               "301234567,20240301,0800,2,1,3.50\r\n"  // a charge, its time cut short
               "301234567,20240301,080000\r\n"         // a time, its charge missing
               "VEND##\r\n"
               "301234567,20240302,080000,2,1,1,HU,x,1,P,D\r\n",
         "",
         {"3 " + before, "8 " + inside, "9 " + inside},
         1},
    };
    for (const auto& c : cases) {
        Database(site).exec("DELETE FROM \"TMOBIL.DBF\"");
        const BillImportResult r = import(writeBill("b.txt", c.bill));
        EXPECT_EQ(r.inserted, c.inserted);
        EXPECT_EQ(r.duplicates, 0);
        std::vector<std::string> refused;
        for (const RefusedLine& l : r.refused)
            refused.push_back(std::to_string(l.line) + " " + l.reason);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(r.nothingFiled, c.why);
        EXPECT_EQ(filed().size(), static_cast<size_t>(c.inserted));
    }
    EXPECT_FALSE(workFilesLeft());

    Database(site).exec("DROP TABLE \"TESZKOZ.DB\"");
    const std::string path = writeBill("p.txt", std::string(kHeader) + "301,20240301,080000,2,1,1,HU,x,1,P,D\r\n");
    EXPECT_THROW(import(path), DbError);
    EXPECT_FALSE(workFilesLeft());
}

// A byte-order mark in front of "VINI##" is no part of that line: the bill is read as it is, its
// lines counted as they stand.
TEST_F(PannonImport, ABillWithAByteOrderMarkIsReadAsTheBillItIs)
{
    const BillImportResult r = import(writeBill("bom.txt",
                                                "\xEF\xBB\xBFVINI##\r\n[UOM]\r\nD=db\r\nVEND##\r\n"
                                                "301234567,20240301,080000,2,1,1,HU,x,1,P,D\r\n"
                                                "301234567,20240301,0800\r\n"));
    EXPECT_EQ(r.inserted, 1) << r.nothingFiled;
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].line, 6);
    ASSERT_EQ(filed().size(), 1u);
    EXPECT_EQ(filed()[0].unit, "db");
}
