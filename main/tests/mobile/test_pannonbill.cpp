// The second operator's bill: the code tables of its header block, the translation of the
// items' codes, the import with a bill imported again, and the work files it leaves behind.

#include "main/tests/mobile/mobiletesting.h"

#include "main/core/mobile/pannonimport.h"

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
    SplitPannonFile(bills + "h.txt");
    const PannonCodes codes(bills + kPannonIniFile);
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
    bill += "301234567,20240230,120000,1,1,1,HU,x,101,P,D\r\n";  // 30 February: no item
    bill += "309999999,20240302,090000,7\r\n";                   // fields past the last give the last
    bill += "Összesen,,,,,32.5\r\n";
    const std::string path = writeBill("pannon.txt", bill);

    const BillImportResult r = import(path);
    EXPECT_EQ(r.inserted, 3);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_FALSE(workFilesLeft());

    const auto items = filed();
    ASSERT_EQ(items.size(), 3u);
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
    EXPECT_EQ(items[2].quantity, "7");
    EXPECT_EQ(items[2].service, "7");
    EXPECT_EQ(devices().size(), 2u);

    // The same bill again files nothing: the duplicate test compares the service filed.
    const BillImportResult again = import(path);
    EXPECT_EQ(again.inserted, 0);
    EXPECT_EQ(again.duplicates, 3);
    EXPECT_EQ(filed().size(), 3u);
}

TEST_F(PannonImport, ABillWithoutHeaderImportsNothingAndAFailureLeavesNoWorkFiles)
{
    EXPECT_EQ(import(writeBill("plain.txt", "301234567,20240301,080000,2,1,1,HU,x,1,P,D\r\n")).inserted, 0);
    EXPECT_EQ(import(writeBill("header.txt", kHeader)).inserted, 0);
    EXPECT_FALSE(workFilesLeft());

    Database(site).exec("DROP TABLE \"TESZKOZ.DB\"");
    const std::string path = writeBill("p.txt", std::string(kHeader) + "301,20240301,080000,2,1,1,HU,x,1,P,D\r\n");
    EXPECT_THROW(import(path), DbError);
    EXPECT_FALSE(workFilesLeft());
}
