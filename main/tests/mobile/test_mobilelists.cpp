// The mobile call lists: the rows and totals of a device's period, the called-number texts, the
// re-classification over the owners' working time, the deletion of a period, and the five
// exports read back by independent readers.

#include "main/tests/mobile/mobiletesting.h"

#include "common/money.h"
#include "common/numtext.h"
#include "main/core/mobile/mobileexport.h"
#include "main/core/mobile/mobilelist.h"
#include "testsupport/python.h"
#include "testsupport/rights.h"

using namespace klv;
using namespace klv::mobile;
using mobiletest::at;

// Fixture whose helpers write bill items, extension owners with working time, and billable
// extension-owned devices straight into the site's tables. may is the May period the tests read.
class MobileLists : public mobiletest::MobileSite {
protected:
    // readMobilePeriod gives an empty result for an unreadable text, so this dereference needs
    // both texts to parse.
    const MobilePeriod may = *readMobilePeriod("2026.05.01 00:00", "2026.05.31 23:59");

    // Every item is a voice call of quantity 1:00 in p:mp, with its time stored as a day number.
    // type goes to HIVOTT_TIP, the code the reclassification test reads back.
    void item(const std::string& device, const DateTime& time, const std::string& called, double net,
              const std::string& type = "I", const std::string& service = "Hívás", const std::string& country = "HU")
    {
        Database(site).execute(
            "INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, HIVASTIPUS, IDOPONT, SZ_EGYS, M_EGYS, HIVOTT_SZ, ORSZAG, SZOLGALTAT, "
            "NETTO_DIJ, HIVOTT_TIP) VALUES (:d, 'Hang', :t, '1:00', 'p:mp', :c, :o, :s, :n, :tip)",
            {{"d", device},
             {"t", time.dayNumber()},
             {"c", called},
             {"o", country},
             {"s", service},
             {"n", net},
             {"tip", type}});
    }
    // Working time is given in seconds from midnight, in MIdoKezd and MIdoBef, and the owner stays
    // valid to 2200.
    void owner(const std::string& ext, const std::string& name, int from, int to)
    {
        Database(site).execute("INSERT INTO \"mellek.dbf\" (MELLEK, NEV, Valid, MIdoKezd, MIdoBef) VALUES "
                               "(:e, :n, '2200-12-31', :f, :t)",
                               {{"e", ext}, {"n", name}, {"f", from}, {"t", to}});
    }
    // Devices registered here are extension-owned (M) and billable (I).
    void device(const std::string& number, const std::string& ownerCode)
    {
        Database(site).execute("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO) VALUES "
                               "(:o, :d, 'M', 'I')",
                               {{"o", ownerCode}, {"d", number}});
    }
    std::vector<std::string> types()
    {
        std::vector<std::string> t;
        for (const auto& i : filed())
            t.push_back(i.type);
        return t;
    }
};

TEST_F(MobileLists, RowsTotalsAndGroupsOfADevicesPeriod)
{
    owner("100", "Kiss Anna", 0, 86399);
    device("30 111 1111", "100");
    device("30 222 2222", "");
    item("30 111 1111", at(2026, 5, 2, 10, 0), "06301234567", 10.5, "H", "Hívás", "HU");
    item("30 111 1111", at(2026, 5, 3, 11, 0), "06301234567", 20, "H", "Hívás", "HU");
    item("30 111 1111", at(2026, 5, 4, 12, 0), "0049891", 100, "I", "Roaming", "DE");
    item("30 111 1111", at(2026, 5, 31, 23, 59), "06209999999", 1000, "M", "Hívás", "HU");      // at the period's end
    item("30 111 1111", at(2026, 5, 31, 23, 59, 30), "06209999999", 0.25, "M", "Hívás", "HU");  // in its minute
    item("30 111 1111", at(2026, 6, 1, 0, 0), "06209999999", 5000);                             // after it
    item("30 222 2222", at(2026, 5, 2, 10, 0), "06301234567", 7);

    Database db(site);
    // Both devices are listed, and the one with an empty owner code gets an empty owner name.
    const auto devices = mobileDevices(db);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].ownerName, "Kiss Anna");
    EXPECT_EQ(devices[1].ownerName, "");

    // The list and its totals take the same items: the end's whole minute, nothing after it.
    const MobileListData items = loadMobileList(db, 0, "30 111 1111", may);
    ASSERT_EQ(items.rows.size(), 5u);
    EXPECT_EQ(items.columns[2].label, "Időpont");
    // The five items sum as 10.5 + 20 + 100 + 1000 + 0.25 = 1130.75. The 5000 of June 1 is left
    // out.
    const MobileTotals totals = mobileTotals(db, "30 111 1111", may);
    EXPECT_EQ(totals.count, 5);
    EXPECT_DOUBLE_EQ(totals.net, 1130.75);

    // Tab 2 ordered by its third column, largest first.
    const MobileListData countries = loadMobileList(db, 2, "30 111 1111", may, 3, true);
    ASSERT_EQ(countries.rows.size(), 2u);
    EXPECT_EQ(countries.rows[0][0].toString(), "HU");
    EXPECT_EQ(countries.rows[0][1].toString(), "4");
    EXPECT_DOUBLE_EQ(numberOf(countries.rows[0][2]), 1030.75);
    EXPECT_EQ(countries.rows[1][0].toString(), "DE");

    const MobileListData types = loadMobileList(db, 7, "30 111 1111", may);
    ASSERT_EQ(types.rows.size(), 3u);
    CalledDirectory directory(shared);
    MobileDisplayTexts texts(directory);
    EXPECT_EQ(texts.text(types, 0, 0), "Hivatalos");
    EXPECT_EQ(texts.text(types, 1, 0), "Ismeretlen");
    EXPECT_EQ(texts.text(types, 2, 0), "Magán");
    // Times are shown with seconds, though the period texts carry only minutes.
    EXPECT_EQ(texts.text(items, 0, 2), "2026.05.02 10:00:00");

    // ParsePeriodText takes a time with minutes or with seconds and returns its day number. It
    // refuses an impossible date, a missing time, a day-first order, hour 24 and junk.
    EXPECT_EQ(ParsePeriodText("2026.05.31 23:59"), at(2026, 5, 31, 23, 59).dayNumber());
    EXPECT_EQ(ParsePeriodText("2026.05.31 23:59:30"), at(2026, 5, 31, 23, 59, 30).dayNumber());
    for (const char* bad : {"2026.02.30 10:00", "2026.05.31", "31.05.2026 10:00", "2026.05.31 24:00", "x"})
        EXPECT_FALSE(ParsePeriodText(bad)) << bad;
    EXPECT_EQ(periodText(may.end), "2026.05.31 23:59");
    // An end with seconds ends after that second.
    const MobilePeriod toTheSecond = *readMobilePeriod("2026.05.01 00:00", "2026.05.31 23:59:29");
    // Ending at 23:59:29 drops the 23:59:30 item, and the totals and the list drop it alike,
    // giving 4 instead of 5.
    EXPECT_EQ(mobileTotals(db, "30 111 1111", toTheSecond).count, 4);
    EXPECT_EQ(loadMobileList(db, 0, "30 111 1111", toTheSecond).rows.size(), 4u);
    // A date without a time makes the whole period unreadable.
    EXPECT_FALSE(readMobilePeriod("2026.05.01 00:00", "2026.05.31"));
}

TEST_F(MobileLists, CalledNumbersShowTheDirectorysNameAndAddress)
{
    // The directory holds the number in its 06 form, marked official, with a name and an address.
    addDirectory("06301234567", true, "Hivatal Kft.", "Budapest");
    item("30 111 1111", at(2026, 5, 2, 10, 0), "+36 30 123 4567", 10, "H");
    item("30 111 1111", at(2026, 5, 2, 11, 0), "+36 30 123 4567", 5, "H");
    item("30 111 1111", at(2026, 5, 2, 12, 0), "06209999999", 3, "I");
    Database db(site);
    // Tab 1 groups by called number: the two +36 calls form one row and 06209999999 forms the
    // other.
    const MobileListData called = loadMobileList(db, 1, "30 111 1111", may);
    ASSERT_EQ(called.rows.size(), 2u);
    CalledDirectory directory(shared);
    MobileDisplayTexts texts(directory);
    // Rows ordered by the number as stored: "+36..." before "06...".
    EXPECT_EQ(texts.text(called, 0, 1), "2");
    // The +36 30 123 4567 row finds the 06301234567 entry, so its class, name and address come
    // from the directory.
    EXPECT_EQ(texts.text(called, 0, 3), "Hivatalos");
    EXPECT_EQ(texts.text(called, 0, 4), "Hivatal Kft.");
    EXPECT_EQ(texts.text(called, 0, 5), "Budapest");
    // A number missing from the directory shows Ismeretlen and an empty name.
    EXPECT_EQ(texts.text(called, 1, 3), "Ismeretlen");
    EXPECT_EQ(texts.text(called, 1, 4), "");
    EXPECT_EQ(called.rows[1][4].toString(), "-");  // the raw value the exports write
}

TEST_F(MobileLists, ReclassificationFollowsTheDirectoryAndTheOwnersWorkingTime)
{
    addDirectory("06301234567", true);
    addDirectory("064989123", false);
    // Kiss Anna works 08:00 to 16:00, while Nagy Béla's 0 to 0 gives no working time.
    owner("100", "Kiss Anna", 8 * 3600, 16 * 3600);
    owner("200", "Nagy Béla", 0, 0);
    device("30 111 1111", "100");
    device("30 222 2222", "200");
    item("30 111 1111", at(2026, 5, 2, 10, 0), "+36 30 123 4567", 1);  // official, in working time
    item("30 111 1111", at(2026, 5, 2, 18, 30), "06301234567", 1);     // official, after hours
    item("30 111 1111", at(2026, 5, 2, 16, 0, 59), "06301234567", 1);  // the last working minute
    item("30 222 2222", at(2026, 5, 2, 18, 30), "06301234567", 1);     // owner without working time
    item("30 222 2222", at(2026, 5, 3, 9, 0), "4989123", 1);           // foreign without its prefix
    item("30 222 2222", at(2026, 5, 3, 9, 5), "4989124", 1);
    item("30 222 2222", at(2026, 6, 3, 9, 5), "06301234567", 1, "X");  // outside the period
    Database db(site);
    CalledDirectory directory(shared);
    std::vector<std::string> seen;
    // Reclassification takes the Outgo right and reports through the callback, which must be
    // called at least once here.
    ReclassifyMobileCalls(klvtest::granted<klv::rights::Outgo>(), db, directory, may,
                          [&](const std::string& s) { seen.push_back(s); });
    // The last four codes belong to the second device, whose owner has no working time. Its
    // official after-hours call gets H, 4989123 matches the non-official 064989123 and gets M, and
    // the unknown 4989124 gets I. The June item keeps X. Of the first device's three official
    // calls, two get H and one gets M by its 08:00–16:00 window.
    const std::vector<std::string> expected = {"H", "H", "M", "H", "M", "I", "X"};
    EXPECT_EQ(types(), expected);
    EXPECT_FALSE(seen.empty());
}

TEST_F(MobileLists, DeletingAPeriodDeletesTheShownDevicesItemsOnly)
{
    item("30 111 1111", at(2026, 5, 2, 10, 0), "1", 1);
    item("30 111 1111", at(2026, 6, 2, 10, 0), "1", 1);
    item("30 222 2222", at(2026, 5, 2, 10, 0), "1", 1);
    item("30 333 3333", at(2026, 5, 31, 23, 59), "1", 1);
    Database db(site);
    // Only the May item of 30 111 1111 goes; its June item and the other devices' items stay.
    EXPECT_EQ(DeleteMobilePeriod(klvtest::granted<klv::rights::Outgo>(), db, "30 111 1111", may), 1);
    EXPECT_EQ(filed().size(), 3u);
    // With no device shown, the period of every device goes.
    EXPECT_EQ(DeleteMobilePeriod(klvtest::granted<klv::rights::Outgo>(), db, "", may), 2);
    ASSERT_EQ(filed().size(), 1u);
    EXPECT_EQ(filed()[0].time, at(2026, 6, 2, 10, 0));
}

TEST_F(MobileLists, ExportsReadBackByIndependentReaders)
{
    // The service carries &, quotes and angle brackets, and the country has a long name, so each
    // format must write them in a way its reader gets back unchanged.
    item("30 111 1111", at(2026, 5, 2, 10, 0), "06301234567", 10.5, "H", "Adat & \"SMS\" <x>", "HU");
    item("30 111 1111", at(2026, 5, 3, 11, 30), "06209999999", 2, "I", "Hívás", "Magyarország");
    Database db(site);
    const MobileListData list = loadMobileList(db, 0, "30 111 1111", may);
    CalledDirectory directory(shared);
    MobileDisplayTexts texts(directory);
    const MobileExportHeader header{"30 111 1111", "2026.05.01 00:00", "2026.05.31 23:59", " Ft"};
    // The name joins the device, the tab's name and both period ends as yyyymmddhhmmss, with zero
    // seconds.
    EXPECT_EQ(mobileExportName("30 111 1111", 0, may), "30 111 1111 Részletezés_20260501000000_20260531235900");

    const std::string base = bills + "export.dat";
    // Formats 1 to 5 are xls, csv, txt, html and xml, and each call returns the path it wrote.
    const std::string xls = exportMobileList(1, list, texts, header, base);
    const std::string csv = exportMobileList(2, list, texts, header, base);
    const std::string txt = exportMobileList(3, list, texts, header, base);
    const std::string html = exportMobileList(4, list, texts, header, base);
    const std::string xml = exportMobileList(5, list, texts, header, base);
    // The format's ending follows what was typed, which is kept whole.
    EXPECT_EQ(xls, bills + "export.dat.xls");
    EXPECT_EQ(html, bills + "export.dat.html");
    // A typed name that already ends in .HTM keeps its name, case and all.
    EXPECT_EQ(exportMobileList(4, list, texts, header, bills + "oldal.HTM"), bills + "oldal.HTM");

    // xlrd reads the header labels, the time as a real spreadsheet date, and the service, net and
    // type cells of the first item.
    const auto x = klv::testing::runPython("import sys, xlrd\n"
                                           "b = xlrd.open_workbook(sys.argv[1])\n"
                                           "s = b.sheet_by_index(0)\n"
                                           "print(s.cell_value(0, 2), s.cell_value(0, 11))\n"
                                           "print(xlrd.xldate_as_tuple(s.cell_value(1, 2), b.datemode))\n"
                                           "print(s.cell_value(1, 11), s.cell_value(1, 12), s.cell_value(1, 13))\n",
                                           {xls});
    EXPECT_EQ(x.exitCode, 0) << x.output;
    // The xls holds the number 10.5 and the display text Hivatalos for the H code.
    EXPECT_EQ(x.output, "Időpont Szolgáltatás\n(2026, 5, 2, 10, 0, 0)\nAdat & \"SMS\" <x> 10.5 Hivatalos\n");

    // The csv is UTF-8 with semicolons: one header and two item rows. Its type column keeps the
    // raw H code where the xls shows the text.
    const auto c = klv::testing::runPython("import sys, csv\n"
                                           "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), "
                                           "delimiter=';'))\n"
                                           "print(len(rows), rows[0][2], rows[1][11], rows[1][13], rows[2][6])\n",
                                           {csv});
    EXPECT_EQ(c.exitCode, 0) << c.output;
    EXPECT_EQ(c.output, "3 Időpont Adat & \"SMS\" <x> H Magyarország\n");

    // The text export opens with CRLF title lines and writes the time as its day number with two
    // decimals.
    const std::string text = klv::testing::readFile(txt);
    EXPECT_NE(text.find("30 111 1111 hívásai.\r\nIdőszak: 2026.05.01 00:00 -- 2026.05.31 23:59\r\n"),
              std::string::npos);
    EXPECT_NE(text.find(formatFixed(at(2026, 5, 2, 10, 0).dayNumber(), 2)), std::string::npos);

    // The html is read as windows-1250. The service cell's no-break spaces are turned back into
    // spaces before comparing, the net shows two decimals, and there are three table rows.
    const auto h =
        klv::testing::runPython("import sys, html5lib\n"
                                "d = html5lib.parse(open(sys.argv[1], 'rb').read(), "
                                "transport_encoding='windows-1250', namespaceHTMLElements=False)\n"
                                "cells = [td.text for td in d.iter('td')]\n"
                                "print(cells[11].replace('\\xa0', ' '), cells[12], len(d.findall('.//tr')))\n",
                                {html});
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_EQ(h.output, "Adat & \"SMS\" <x> 10.50 3\n");

    // The SpreadsheetML file has a header and two item rows. The time cell is styled sDurNorm and
    // holds the day number as FloatToStr4 writes it, and the net cell is styled sCurrNorm.
    const auto m = klv::testing::runPython(
        "import sys, xml.etree.ElementTree as E\n"
        "ns = {'s': 'urn:schemas-microsoft-com:office:spreadsheet'}\n"
        "rows = E.parse(sys.argv[1]).getroot().findall('.//s:Worksheet/s:Table/s:Row', ns)\n"
        "cells = rows[1].findall('s:Cell', ns)\n"
        "style = '{urn:schemas-microsoft-com:office:spreadsheet}StyleID'\n"
        "print(len(rows), cells[2].get(style), cells[2][0].text, cells[11][0].text, cells[12].get(style))\n",
        {xml});
    EXPECT_EQ(m.exitCode, 0) << m.output;
    EXPECT_EQ(m.output,
              "3 sDurNorm " + FloatToStr4(at(2026, 5, 2, 10, 0).dayNumber()) + " Adat & \"SMS\" <x> sCurrNorm\n");
}
