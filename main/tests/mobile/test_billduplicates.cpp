// Bill items filed already are found through the index on device and time, made with TMOBIL.DBF
// and given to a table of an earlier version: a bill whose items are all older than the stored
// ones is looked up item by item, with the key fields compared as the store keeps them.

#include "main/tests/mobile/mobiletesting.h"

#include "main/core/mobile/mobilebilltable.h"
#include "main/core/mobile/pannonimport.h"
#include "main/core/mobile/tmobilimport.h"
#include "testsupport/rights.h"
#include "testsupport/tablerows.h"

#include <gmock/gmock.h>

using namespace klv;
using namespace klv::mobile;
using mobiletest::at;
using mobiletest::tmLine;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool hasBillItemIndex(Database& db)
{
    for (const IndexInfo& index : db.indexes(layouts::kMobileBillTable))
        if (index.name == layouts::kBillItemIndex)
            return index.columns == std::vector<std::string>{"ESZKOZ", "IDOPONT"};
    return false;
}

const char* kPannonHeader =
    "VINI##\r\n[PRODUCTS]\r\nBelföldi hívás=102\r\nSMS=301\r\n[UOM]\r\nS=mp\r\nD=db\r\nVEND##\r\n";

}  // namespace

class BillDuplicates : public mobiletest::MobileSite {
protected:
    BillImportResult import(DuplicateKey format, const std::string& lines)
    {
        BillImportEvents events;
        Database db(site);
        if (format == DuplicateKey::CallType)
            return ImportTMobilBill(klvtest::granted<klv::rights::Imp>(), writeBill("t.txt", lines), "2026", db, shared,
                                    events);
        return ImportPannonBill(klvtest::granted<klv::rights::Imp>(), writeBill("p.txt", kPannonHeader + lines), db,
                                shared, events);
    }
};

TEST_F(BillDuplicates, TheIndexIsMadeWithTheTableGivenToAnEarlierOneAndMadeAgainAfterItsIndexesWereDropped)
{
    {
        Database db(site);
        EXPECT_TRUE(hasBillItemIndex(db));
    }

    // A site of an earlier version: its TMOBIL.DBF without the index, with items in it.
    const std::string earlier = tmp.sub("earlier");
    {
        Database db(earlier);
        db.exec(layouts::createTableSql(layouts::kMobileBillTable, layouts::kTMobil));
        db.exec(
            "INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, IDOPONT, NETTO_DIJ) VALUES ('30 1', 46000.5, 1), ('30 2', 46001, 2)");
        layouts::ensureMobileTables(db);
        EXPECT_TRUE(hasBillItemIndex(db));
        EXPECT_TRUE(db.tableExists(layouts::kMobileDeviceTable));
    }
    dbstru::DELETEINDEXES(earlier, "TMOBIL.DBF");
    Database db(earlier);
    EXPECT_FALSE(hasBillItemIndex(db));
    layouts::ensureMobileTables(db);
    EXPECT_TRUE(hasBillItemIndex(db));
    EXPECT_EQ(klv::testing::one(earlier, "SELECT COUNT(*) FROM \"TMOBIL.DBF\""), "2");
}

TEST_F(BillDuplicates, BothImportsLookAnItemUpByTheIndex)
{
    MobileBillRow row;
    row.ESZKOZ = "30 111 1111";
    row.IDOPONT = at(2026, 12, 1, 10, 0).dayNumber();
    for (const DuplicateKey key : {DuplicateKey::CallType, DuplicateKey::Service}) {
        Database db(site);
        Statement q = db.prepare(std::string("EXPLAIN QUERY PLAN ") + duplicateTestSql(key));
        bindDuplicateTest(q, row, key);
        std::string plan;
        while (q.next())
            plan += q["detail"].text() + "\n";
        EXPECT_THAT(plan, HasSubstr("USING INDEX"));
        EXPECT_THAT(plan, HasSubstr("(ESZKOZ=? AND IDOPONT>? AND IDOPONT<?)"));
        EXPECT_THAT(plan, Not(HasSubstr("SCAN")));
    }
    // The latest moment of a device, which spares the lookups of the items later than it.
    Database db(site);
    Statement q = db.prepare(std::string("EXPLAIN QUERY PLAN ") + kDeviceLatestSql);
    q.bind("d", row.ESZKOZ);
    std::string plan;
    while (q.next())
        plan += q["detail"].text() + "\n";
    EXPECT_THAT(plan, HasSubstr("USING COVERING INDEX"));
    EXPECT_THAT(plan, HasSubstr("(ESZKOZ=?)"));
    EXPECT_THAT(plan, Not(HasSubstr("SCAN")));
}

// Every item of the bill is older than the item filed last, so none is new by its time alone:
// each is looked up among the items filed before it, those of the same bill included.
TEST_F(BillDuplicates, ABillWhoseItemsAreAllOlderThanTheStoredOnesIsFiledOnceAndFoundAgain)
{
    {
        Database db(site);
        MobileBillRow later;
        later.ESZKOZ = "30 999 9999";
        later.HIVASTIPUS = "Hang";
        later.IDOPONT = at(2027, 1, 15, 12, 0).dayNumber();
        MobileBillTable(db).insert(later);
    }
    const std::string a = "30 111 1111", b = "30 222 2222";
    const struct {
        DuplicateKey format;
        std::string bill;
        int inserted, duplicates;
    } cases[] = {
        {DuplicateKey::CallType,
         tmLine(a, "Hang", "12. 01. 10:00:00", "1", "10")
             + tmLine(a, "SMS", "12. 01. 10:00:00", "1", "10")               // another call type at that moment
             + tmLine(b, "Hang", "12. 01. 10:00:00", "1", "10")              // another device
             + tmLine(a, "Hang", "12. 01. 10:00:01", "1", "10")              // a second later
             + tmLine(a, "", "12. 01. 11:00:00", "1", "10")                  // no call type: NULL in the store
             + tmLine(a, "", "12. 01. 11:00:00", "1", "10")                  // ... which the same item matches
             + tmLine(a, "Hang   ", "12. 01. 10:00:00", "1", "10")           // blanks the store cuts
             + tmLine(a, "Nemzetközi hívás", "12. 02. 09:00:00", "1", "10")  // cut to its column
             + tmLine(b, "Hang", "12. 31. 23:59:59", "1", "10"),
         7, 2},
        {DuplicateKey::Service,
         "30 111 1111,20261201,100000,60,1,10.00,HU,x,102,P,S\r\n"
         "30 111 1111,20261201,100000,1,1,10.00,HU,x,301,P,D\r\n"  // another service at that moment
         "30 111 1111,20261201,110000,60,1,10.00,HU,x,,P,S\r\n"    // no product: NULL in the store
         "30 111 1111,20261201,110000,60,1,10.00,HU,x,,P,S\r\n"
         "30 111 1111,20261201,100000,60,1,10.00,HU,x, 102 ,P,S\r\n",  // the same product
         3, 2},
    };
    size_t stored = 1;
    for (const auto& bill : cases) {
        SCOPED_TRACE(bill.format == DuplicateKey::CallType ? "first operator" : "second operator");
        const BillImportResult first = import(bill.format, bill.bill);
        EXPECT_EQ(first.inserted, bill.inserted);
        EXPECT_EQ(first.duplicates, bill.duplicates);
        EXPECT_TRUE(first.refused.empty());
        stored += static_cast<size_t>(bill.inserted);

        const BillImportResult again = import(bill.format, bill.bill);
        EXPECT_EQ(again.inserted, 0);
        EXPECT_EQ(again.duplicates, bill.inserted + bill.duplicates);
        EXPECT_EQ(filed().size(), stored);
    }
}

// An item later than every item filed before is filed as it stands, a line the bill repeats too;
// the others are looked up, the device's own items before this import included.
TEST_F(BillDuplicates, ItemsLaterThanEveryFiledOneAreNewAndTheOthersAreLookedUp)
{
    const std::string a = "30 111 1111", b = "30 222 2222";
    import(DuplicateKey::CallType, tmLine(a, "Hang", "12. 01. 10:00:00", "1", "10"));
    const BillImportResult r = import(DuplicateKey::CallType,
                                      tmLine(a, "Hang", "12. 01. 11:00:00", "1", "10")        // later than a's
                                          + tmLine(a, "Hang", "12. 01. 11:00:00", "1", "10")  // repeated
                                          + tmLine(b, "Hang", "12. 01. 09:00:00", "1", "10")  // b has none
                                          + tmLine(a, "Hang", "12. 01. 10:00:00", "1", "10")  // filed before
                                          + tmLine(a, "SMS", "12. 01. 10:00:00", "1", "10"));
    EXPECT_EQ(r.inserted, 4);
    EXPECT_EQ(r.duplicates, 1);
    EXPECT_EQ(filed().size(), 5U);
}

namespace {

// A first-operator bill of `count` items of one device, a minute apart from item `first` on.
std::string minuteItems(int first, int count)
{
    std::string bill;
    for (int i = first; i < first + count; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "12. %02d. %02d:%02d:00", 1 + i / 1440, i / 60 % 24, i % 60);
        bill += tmLine("30 111 1111", "Hang", time, "1", "10");
    }
    return bill;
}

}  // namespace

// Items are filed in transactions of several at once: the store is free while the user is asked
// about duplicates, and an error ends the import with what it committed, told as filed.
TEST_F(BillDuplicates, ItemsFiledInBatchesHoldNothingWhileTheUserIsAskedAndAnErrorCountsWhatStays)
{
    struct Asking : BillImportEvents {
        std::string site;
        size_t seenWhileAsked = 0;
        bool stopAfterDuplicates() override
        {
            Database other(site);
            MobileBillRow row;
            row.ESZKOZ = "30 999 9999";
            row.IDOPONT = at(2027, 2, 1, 8, 0).dayNumber();
            MobileBillTable(other).insert(row);  // would wait for the import's write lock
            Statement q = other.prepare("SELECT COUNT(*) AS N FROM \"TMOBIL.DBF\"");
            seenWhileAsked = q.next() ? static_cast<size_t>(q["N"].integer(0)) : 0;
            return false;
        }
    };
    {
        BillImportEvents quiet;
        Database db(site);
        ImportTMobilBill(klvtest::granted<klv::rights::Imp>(), writeBill("late.txt", minuteItems(300, 150)), "2026", db,
                         shared, quiet);
    }
    Asking asking;
    asking.site = site;
    {
        Database db(site);
        const BillImportResult r =
            ImportTMobilBill(klvtest::granted<klv::rights::Imp>(), writeBill("all.txt", minuteItems(0, 450)), "2026",
                             db, shared, asking);
        EXPECT_EQ(r.inserted, 300);
        EXPECT_EQ(r.duplicates, 150);
    }
    EXPECT_EQ(asking.seenWhileAsked, 150u + 300u + 1u);
    EXPECT_EQ(filed().size(), 451u);

    struct Failing : BillImportEvents {
        int lines = 0;
        int toldFiled = -1;
        void lineRead(const std::string&, const std::string&) override
        {
            if (++lines == 700)
                throw std::runtime_error("disk full");
        }
        void ended(const BillImportResult& result) override { toldFiled = result.inserted; }
    };
    Failing failing;
    {
        Database db(site);
        EXPECT_THROW(ImportTMobilBill(klvtest::granted<klv::rights::Imp>(),
                                      writeBill("more.txt", minuteItems(2000, 1200)), "2026", db, shared, failing),
                     std::runtime_error);
    }
    EXPECT_GT(failing.toldFiled, 0);
    EXPECT_LT(failing.toldFiled, 700);
    EXPECT_EQ(filed().size(), 451u + static_cast<size_t>(failing.toldFiled));
}
