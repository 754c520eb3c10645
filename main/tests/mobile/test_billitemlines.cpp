// Every line of a bill ends in one count: filed, there already, or refused with its line and
// reason. A line that is no item by its bill's format (a title, a column head, the totals, the
// trailer, an empty line) is in none, and a damaged item, a line cut by its length among them, is
// never taken for such a line. One table
// of lines for both bills.

#include "main/tests/mobile/mobiletesting.h"

#include "main/core/mobile/billfields.h"
#include "main/core/mobile/pannonimport.h"
#include "main/core/mobile/tmobilimport.h"
#include "testsupport/rights.h"

#include <QString>

#include <algorithm>

using namespace klv;
using namespace klv::mobile;
using mobiletest::tmLine;

namespace {

enum class Bill { TMobil, Pannon };
enum class Ends { Filed, Already, Refused, NoItem };

struct LineCase {
    Bill bill;
    std::string line;
    Ends ends;
    std::string reason = {};
};

// The line without its first `columns` columns, as a line whose start is lost.
std::string withoutStart(const std::string& line, int columns)
{
    size_t at = 0;
    for (int i = 0; i < columns; ++i)
        at = line.find('\t', at) + 1;
    return line.substr(at);
}

const char* kPannonHeader = "Pannon számlarészletező\r\n"
                            "VINI##\r\n"
                            "[PRODUCTS]\r\n"
                            "Belföldi hívás=102\r\n"
                            "[UOM]\r\n"
                            "S=mp\r\n"
                            "VEND##\r\n";
constexpr int kPannonHeaderLines = 7;

std::string tmobilTotal(const std::string& label, const std::string& charge)
{
    return label + std::string(22, '\t') + charge + "\r\n";
}

const std::string kDevice = "30 111 1111";

const LineCase kCases[] = {
    // The first operator's bill, read in 2026.
    {Bill::TMobil, "Elektronikus számlarészletező\t\tMinta Kft.\r\n", Ends::NoItem},
    {Bill::TMobil, "Számlázási időszak:\t2026.05\r\n", Ends::NoItem},  // a label and a figure
    {Bill::TMobil,
     "Sorszám\tSzámla\tEszköz\tFelhasználó\tTípus\tDátum\t\t\tMennyiség\tEgység\t\tHívott szám\tOrszág\tHálózat\t"
     "Irány\tDíjöv\tIdőszak\t\t\t\t\tSzolgáltatás\tNettó díj\r\n",
     Ends::NoItem},
    {Bill::TMobil, "\r\n", Ends::NoItem},
    {Bill::TMobil, tmLine(kDevice, "Hang", "05. 02. 10:00:00", "06301234567", "12,50"), Ends::Filed},
    {Bill::TMobil, tmLine(kDevice, "Hang", "05. 01. 09:00:00", "06301234567", "10,00"), Ends::Already},
    {Bill::TMobil, tmLine(kDevice, "Hang", "13. 45. 25:00:00", "06301234567", "85,40"), Ends::Refused,
     "hibás dátum: \"13. 45. 25:00:00\""},
    {Bill::TMobil, tmLine(kDevice, "Hang", "02. 29. 10:00:00", "06301234567", "20,00"), Ends::Refused,
     "hibás dátum: \"02. 29. 10:00:00\""},
    {Bill::TMobil, tmLine(kDevice, "Hang", "13. 45. 25:00:00", "06301234567", "abc"), Ends::Refused,
     "hibás dátum: \"13. 45. 25:00:00\""},
    {Bill::TMobil, tmLine(kDevice, "Hang", "május 3.", "06301234567", "5,00"), Ends::Refused,
     "hibás dátum: \"május 3.\""},
    {Bill::TMobil, tmLine(kDevice, "Hang", "", "06301234567", "5,00"), Ends::Refused, "nincs dátum"},
    {Bill::TMobil, withoutStart(tmLine(kDevice, "Hang", "05. 02. 11:00:00", "06301234567", "42,00"), 4), Ends::Refused,
     "hiányos sor: 19 mező a 23 helyett"},
    {Bill::TMobil, withoutStart(tmLine("", "", "", "", "42,00"), 1), Ends::Refused,
     "hiányos sor: 22 mező a 23 helyett"},
    {Bill::TMobil, tmLine("", "Hang", "05. 02. 12:00:00", "06301234567", "3,00"), Ends::Refused, "nincs eszközszám"},
    {Bill::TMobil, tmLine(kDevice, "Hang", "05. 02. 13:00:00", std::string(70000, '6'), "1,00"), Ends::Refused,
     "a sor hosszabb 65536 bájtnál"},
    {Bill::TMobil, tmobilTotal("Összesen", "183,90"), Ends::NoItem},

    // The second operator's bill, after its header block.
    {Bill::Pannon, "36205550202,20260502,100000,60,0612345678,42.50,HU,x,102,P,S\r\n", Ends::Filed},
    {Bill::Pannon, "36205550202,20260501,090000,60,0612345678,10.00,HU,x,102,P,S\r\n", Ends::Already},
    {Bill::Pannon, "36205550202,20260230,120000,60,0612345678,12.00,HU,x,102,P,S\r\n", Ends::Refused,
     "hibás dátum: \"20260230 120000\""},
    {Bill::Pannon, "36205550202,20260502,250000,60,0612345678,12.00,HU,x,102,P,S\r\n", Ends::Refused,
     "hibás dátum: \"20260502 250000\""},
    {Bill::Pannon, "36205550202,,,60,0612345678,5.00,HU,x,102,P,S\r\n", Ends::Refused, "nincs dátum"},
    {Bill::Pannon, "20260502,110000,60,0612345678,42.50,HU,x,102,P,S\r\n", Ends::Refused,
     "hiányos sor: 10 mező a 11 helyett"},
    {Bill::Pannon, "36205550202,20260502,1100\r\n", Ends::Refused, "hiányos sor: 3 mező a 11 helyett"},
    {Bill::Pannon, "36205550202,20260502,130000,60," + std::string(70000, '6') + ",1.00,HU,x,102,P,S\r\n",
     Ends::Refused, "a sor hosszabb 65536 bájtnál"},
    {Bill::Pannon, "\r\n", Ends::NoItem},
    {Bill::Pannon, " , ,\r\n", Ends::NoItem},
    {Bill::Pannon, "Összesen,,,,,32.5\r\n", Ends::Refused, "hiányos sor: 6 mező a 11 helyett"},
    {Bill::Pannon, "VEGE,8,42.50\r\n", Ends::NoItem},
};

// UTF-8 text as a spreadsheet saves it as "Unicode text": UTF-16LE, with its mark or without.
std::string utf16le(const std::string& utf8, bool withMark)
{
    std::string bytes = withMark ? "\xFF\xFE" : "";
    for (const char16_t unit : QString::fromStdString(utf8).toStdU16String()) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The same text as big-endian UTF-16, with its mark or without.
std::string utf16be(const std::string& utf8, bool withMark)
{
    std::string le = utf16le(utf8, withMark);
    for (size_t i = 0; i + 1 < le.size(); i += 2)
        std::swap(le[i], le[i + 1]);
    return le;
}

class BillItemLines : public mobiletest::MobileSite {
protected:
    BillImportResult import(Bill bill, const std::string& lines)
    {
        return importFile(bill, bill == Bill::TMobil ? lines : kPannonHeader + lines);
    }
    BillImportResult importFile(Bill bill, const std::string& bytes)
    {
        BillImportEvents events;
        Database db(site);
        if (bill == Bill::TMobil)
            return ImportTMobilBill(klvtest::granted<klv::rights::Imp>(), writeBill("t.txt", bytes), "2026", db, shared,
                                    events);
        return ImportPannonBill(klvtest::granted<klv::rights::Imp>(), writeBill("p.txt", bytes), db, shared, events);
    }
};

}  // namespace

TEST_F(BillItemLines, EachLineIsFiledThereAlreadyRefusedOrNoItemByItsFormat)
{
    for (const Bill bill : {Bill::TMobil, Bill::Pannon}) {
        SCOPED_TRACE(bill == Bill::TMobil ? "first operator" : "second operator");
        std::vector<const LineCase*> cases;
        for (const LineCase& c : kCases)
            if (c.bill == bill)
                cases.push_back(&c);
        auto count = [&](Ends ends) {
            return static_cast<int>(
                std::count_if(cases.begin(), cases.end(), [&](auto* c) { return c->ends == ends; }));
        };

        // The items there already, filed by an earlier bill.
        std::string earlier;
        for (const LineCase* c : cases)
            if (c->ends == Ends::Already)
                earlier += c->line;
        ASSERT_EQ(import(bill, earlier).inserted, count(Ends::Already));

        std::string lines;
        std::vector<RefusedLine> expected;
        const int firstLine = bill == Bill::TMobil ? 1 : kPannonHeaderLines + 1;
        for (size_t i = 0; i < cases.size(); ++i) {
            lines += cases[i]->line;
            if (cases[i]->ends == Ends::Refused)
                expected.push_back({firstLine + static_cast<int>(i), cases[i]->reason});
        }
        const BillImportResult r = import(bill, lines);
        EXPECT_EQ(r.inserted, count(Ends::Filed));
        EXPECT_EQ(r.duplicates, count(Ends::Already));
        EXPECT_EQ(r.skipped, count(Ends::NoItem));
        const int itemLines = static_cast<int>(cases.size()) - count(Ends::NoItem);
        EXPECT_EQ(r.inserted + r.duplicates + static_cast<int>(r.refused.size()), itemLines);
        std::vector<std::string> refused, want;
        for (const RefusedLine& l : r.refused)
            refused.push_back(std::to_string(l.line) + " " + l.reason);
        for (const RefusedLine& l : expected)
            want.push_back(std::to_string(l.line) + " " + l.reason);
        EXPECT_EQ(refused, want);
        EXPECT_TRUE(r.nothingFiled.empty()) << r.nothingFiled;
    }
    // The filed items of both bills: those there before and the new ones, nothing else.
    double total = 0;
    for (const mobiletest::FiledItem& item : filed())
        total += item.net;
    EXPECT_EQ(filed().size(), 4u);
    EXPECT_DOUBLE_EQ(total, 12.5 + 10 + 42.5 + 10);
}

// A bill saved as "Unicode text" is the same bill: every line ends as it does in UTF-8, with the
// same line numbers, and the same items are filed.
TEST_F(BillItemLines, ABillInUtf16IsReadAsTheSameBill)
{
    for (const Bill bill : {Bill::TMobil, Bill::Pannon}) {
        SCOPED_TRACE(bill == Bill::TMobil ? "first operator" : "second operator");
        std::string text = bill == Bill::TMobil ? "" : kPannonHeader;
        for (const LineCase& c : kCases)
            if (c.bill == bill)
                text += c.line;
        const auto importedAs = [&](const std::string& bytes) {
            Database(site).exec("DELETE FROM \"TMOBIL.DBF\"; DELETE FROM \"TESZKOZ.DB\"");
            std::vector<std::string> outcome = billImportReport(importFile(bill, bytes));
            for (const mobiletest::FiledItem& item : filed())
                outcome.push_back(item.device + "|" + item.callType + "|" + item.time.toIso() + "|" + item.called + "|"
                                  + item.country + "|" + item.service + "|" + std::to_string(item.net));
            return outcome;
        };
        const std::vector<std::string> utf8 = importedAs(text);
        ASSERT_GT(utf8.size(), 1u + 5u) << "items filed and lines refused";
        EXPECT_EQ(importedAs(utf16le(text, true)), utf8) << "with its mark";
        EXPECT_EQ(importedAs(utf16le(text, false)), utf8) << "without its mark";
        EXPECT_EQ(importedAs(utf16be(text, true)), utf8) << "big-endian, with its mark";
        EXPECT_EQ(importedAs(utf16be(text, false)), utf8) << "big-endian, without its mark";
    }
}

// A bill whose last line has no line end: an item whose fields are all there is filed, line end
// or not, for both operators; one the file's end cut before its last field (a copy or a download
// that ended early) is refused by its line, and a last line that is no item (the totals) is no
// item without its line end either.
TEST_F(BillItemLines, ALastItemWithoutItsLineEndIsFiledWhenItsFieldsAreAllThere)
{
    const std::string whole = tmLine(kDevice, "Hang", "05. 02. 10:00:00", "06301234567", "1234,56");
    const std::string item = whole.substr(0, whole.size() - 2);
    const std::string first = tmLine(kDevice, "Hang", "05. 01. 10:00:00", "06301234567", "5,00");
    struct Cut {
        Bill bill;
        std::string bytes;
        int refusedLine;  // 0: none, the last item filed
        std::string reason = kBillCutInLine;
    };
    const std::string pannonItem = "36205550202,20260502,100000,60,0612345678,42.50,HU,x,102,P,S";
    const std::string pannonFirst = "36205550202,20260501,100000,60,0612345678,10.00,HU,x,102,P,S\r\n";
    std::vector<Cut> cuts;
    for (const size_t keep : {item.find("05. 02.") + 10, item.find(kDevice) + 2, size_t{1}})
        cuts.push_back({Bill::TMobil, first + item.substr(0, keep), 2});
    const size_t inNumber = item.find("06301234567") + 4;
    cuts.push_back(
        {Bill::TMobil, first + item.substr(0, inNumber), 2,
         "hiányos sor: " + std::to_string(fieldCount(item.substr(0, inNumber), '\t')) + " mező a 23 helyett"});
    cuts.push_back({Bill::TMobil, first + item, 0});
    // Cut inside its charge, the last field: "1234,5", "1234" and "12" would be other charges.
    for (const size_t drop : {size_t{1}, size_t{3}, size_t{5}})
        cuts.push_back({Bill::TMobil, first + item.substr(0, item.size() - drop), 2});
    const std::string total = tmobilTotal("Összesen", "5,00");
    cuts.push_back({Bill::TMobil, first + total.substr(0, total.size() - 2), -1});
    cuts.push_back({Bill::Pannon, pannonFirst + pannonItem, 0});
    cuts.push_back({Bill::Pannon, pannonFirst + pannonItem.substr(0, 5), kPannonHeaderLines + 2,
                    "hiányos sor: 1 mező a 11 helyett"});
    cuts.push_back({Bill::Pannon, pannonFirst + "VEGE,1,10.00", -1});
    // Cut before its unit, the last field: the quantity would be read in no unit.
    cuts.push_back({Bill::Pannon, pannonFirst + pannonItem.substr(0, pannonItem.size() - 1), kPannonHeaderLines + 2});
    for (const Cut& c : cuts) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(c.bytes.find('\n') + 1)));
        Database(site).exec("DELETE FROM \"TMOBIL.DBF\"; DELETE FROM \"TESZKOZ.DB\"");
        const BillImportResult r = import(c.bill, c.bytes);
        if (c.refusedLine == 0) {
            EXPECT_EQ(r.inserted, 2) << "the item before it and the last one";
            EXPECT_TRUE(r.refused.empty());
            ASSERT_EQ(filed().size(), 2u);
            EXPECT_DOUBLE_EQ(filed()[1].net, c.bill == Bill::TMobil ? 1234.56 : 42.50) << "its charge whole";
            continue;
        }
        EXPECT_EQ(r.inserted, 1) << "the item before it";
        if (c.refusedLine < 0) {
            EXPECT_TRUE(r.refused.empty());
        } else {
            ASSERT_EQ(r.refused.size(), 1u);
            EXPECT_EQ(r.refused[0].line, c.refusedLine);
            EXPECT_EQ(r.refused[0].reason, c.reason);
        }
        EXPECT_EQ(filed().size(), 1u);
    }
}

// A NUL byte inside a device number: the line is refused, and no second device is registered.
TEST_F(BillItemLines, ALineHoldingANulByteIsRefused)
{
    const std::string device = "30 765 0000", broken("30 765\0 0000", 12);
    const BillImportResult t = import(Bill::TMobil,
                                      tmLine(device, "Hang", "05. 02. 10:00:00", "06301234567", "5,00")
                                          + tmLine(broken, "Hang", "05. 02. 11:00:00", "06301234567", "7,00"));
    EXPECT_EQ(t.inserted, 1);
    ASSERT_EQ(t.refused.size(), 1u);
    EXPECT_EQ(t.refused[0].line, 2);
    EXPECT_EQ(t.refused[0].reason, kNulInBillLine);
    EXPECT_EQ(devices().size(), 1u);
    EXPECT_EQ(devices()[0][0], device);

    const BillImportResult p = import(Bill::Pannon,
                                      std::string("3620555\0"
                                                  "0202,20260502,100000,60,0612345678,4.50,HU,x,"
                                                  "102,P,S\r\n",
                                                  62));
    EXPECT_EQ(p.inserted, 0);
    ASSERT_EQ(p.refused.size(), 1u);
    EXPECT_EQ(p.refused[0].reason, kNulInBillLine);
}
