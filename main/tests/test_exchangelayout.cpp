// The exchange record layouts as the layout editor keeps them, read back by the import readers'
// own layout reading; the record monitor's columns counted as the readers count them.
#include "main/core/masterdata/exchangelayoutstore.h"
#include "main/core/masterdata/recordmonitor.h"

#include "calc/import/exchangelayout.h"
#include "calc/import/layoutfields.h"
#include "calc/import/recordline.h"
#include "dbstru/klvdbstru.h"
#include "platform/fs/filecontent.h"
#include "platform/store/database.h"
#include "platform/text/codepage.h"
#include "testsupport/rights.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

namespace {

using klv::Database;
using klv::ExchangeLayoutStore;

// Members are initialised in declaration order: tmp, then folder from tmp.path(), then store on
// that folder. Reordering them would build the store on an empty path.
class Layouts : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string folder = tmp.path();
    ExchangeLayoutStore store{folder};

    // Runs in the constructor body, after the store exists, on the same folder and before any test
    // writes to it.
    Layouts() { CHKDB_KOZP(folder.c_str()); }
};

TEST_F(Layouts, WhatTheEditorStoresIsWhatTheReadersRead)
{
    // Columns not set below keep what emptyLayoutValues gives them.
    klv::LayoutValues v = klv::emptyLayoutValues();
    v["EXTP"] = "5";
    v["EXTL"] = "4";
    v["CALLP"] = "20";
    v["CALLL"] = "16";
    v["YYP"] = "41";
    v["Dur"] = "2";
    v["Start"] = "1";
    v["ImpTip"] = "1";
    v["Incom"] = "E, G";  // the blank after the comma belongs to the next code
    v["CSEP"] = "\t";
    v["IDC1"] = " ";  // a blank identification character
    v["IDP1"] = "1";
    v["OFFIC"] = "PRIV";
    v["RINGS"] = "77";
    // Each store write takes a granted Sites right as its first argument.
    store.insert(klvtest::granted<klv::rights::Sites>(), "Proba", v);

    Database db(folder);
    // Read through a separate Database on the folder, as the import readers would open it.
    const klv::calc::ExchangeLayout l = klv::calc::readExchangeLayout(db, "Proba");
    ASSERT_TRUE(l.found);
    EXPECT_EQ(l.extp, 5);
    EXPECT_EQ(l.extl, 4);
    EXPECT_EQ(l.callp, 20);
    EXPECT_EQ(l.calll, 16);
    EXPECT_EQ(l.yyp, 41);
    // The stored text "2" comes back as the character '2', not as a number.
    EXPECT_EQ(l.durationMode(), '2');
    EXPECT_TRUE(l.start);
    EXPECT_TRUE(l.impTip);
    EXPECT_FALSE(l.csv);
    // A tab separator is returned even though csv is false.
    EXPECT_EQ(l.separator(), '\t');
    EXPECT_EQ(l.idp1, 1);
    EXPECT_EQ(l.idc1, "") << "the store keeps no trailing blank; the readers take an empty one as a blank";
    // "E, G" is split at the comma only, so the second code keeps its leading blank as " G".
    EXPECT_EQ(klv::calc::IncomingCodes(l.incom).codes(), (std::vector<std::string>{"E", " G"}));
    EXPECT_EQ(l.offic, "PRIV");
    EXPECT_EQ(l.rings, 77);

    // Loaded back into the editor, every control shows what was stored.
    const auto loaded = store.load("Proba");
    ASSERT_TRUE(loaded);
    // Every column loads back exactly as given, except IDC1, whose single blank comes back as "".
    for (const auto& [column, text] : v)
        EXPECT_EQ(loaded->at(column), column == "IDC1" ? "" : text) << column;
}

TEST_F(Layouts, SaveRenameDelete)
{
    store.insert(klvtest::granted<klv::rights::Sites>(), "B", klv::emptyLayoutValues());
    store.insert(klvtest::granted<klv::rights::Sites>(), "A", klv::emptyLayoutValues());
    // Inserted as B then A, the names come back sorted.
    EXPECT_EQ(store.names(), (std::vector<std::string>{"A", "B"}));

    klv::LayoutValues v = *store.load("A");
    v["COP"] = "31";
    v["EXTP"] = "";  // an emptied edit is no number: nothing is written
    // The whole save is refused: the next line shows COP still "0", not the "31" set with it.
    EXPECT_THROW(store.save(klvtest::granted<klv::rights::Sites>(), "A", v), std::invalid_argument);
    EXPECT_EQ(store.load("A")->at("COP"), "0");
    v["EXTP"] = "2";
    store.save(klvtest::granted<klv::rights::Sites>(), "A", v);
    EXPECT_EQ(store.load("A")->at("COP"), "31");

    // The values move with the name: "A" no longer loads, and "C" has A's EXTP.
    store.rename(klvtest::granted<klv::rights::Sites>(), "A", "C");
    EXPECT_FALSE(store.load("A"));
    EXPECT_EQ(store.load("C")->at("EXTP"), "2");
    store.remove(klvtest::granted<klv::rights::Sites>(), "C");
    EXPECT_EQ(store.names(), std::vector<std::string>{"B"});

    // Only plain digits within a limit are numbers: "12" gives 12, while "", "1a" and "99999" give
    // no number.
    EXPECT_EQ(klv::layoutNumber("12"), 12);
    EXPECT_EQ(klv::layoutNumber(""), std::nullopt);
    EXPECT_EQ(klv::layoutNumber("1a"), std::nullopt);
    EXPECT_EQ(klv::layoutNumber("99999"), std::nullopt);
}

TEST(RecordMonitor, SelectionColumnsAsTheReadersCountThem)
{
    const std::u32string text = U"1234567890\nAáBCDEFGHIJ\nxyz";
    // Columns 5-8 of the second line.
    const int start = 11 + 4;
    const klv::MonitorSelection sel = klv::monitorSelection(text, start, 4);
    EXPECT_EQ(sel.column, 5);
    EXPECT_EQ(sel.length, 4);
    // 'á' is one column here although it is two bytes in UTF-8. Columns 5 to 8 are D to G, so the
    // reader and the monitor count alike.
    const klv::calc::RecordLine line = klv::calc::RecordLine::fromUtf8("AáBCDEFGHIJ");
    EXPECT_EQ(line.text(sel.column, sel.length), "DEFG") << "the reader cuts what the monitor selected";
    EXPECT_EQ(klv::monitorSelection(text, 0, 0).column, 1);
    // Offset 23 is 11 + 12, the 'x' that starts the third line, so it is column 1.
    EXPECT_EQ(klv::monitorSelection(text, 23, 2).column, 1);

    const std::string rulers = klv::monitorRulers();
    const std::string tens = rulers.substr(0, rulers.find('\n'));
    // The tens ruler is 240 columns wide, and each tens digit ends at its own column: "1" at index
    // 9 (column 10), " 2" at columns 19-20, "24" at columns 239-240.
    ASSERT_EQ(tens.size(), 240u);
    EXPECT_EQ(tens.substr(9, 1), "1");
    EXPECT_EQ(tens.substr(18, 2), " 2");
    EXPECT_EQ(tens.substr(238, 2), "24");
    // The units ruler starts after the 240 characters and their '\n', repeating 1 to 0.
    EXPECT_EQ(rulers.substr(241, 20), "12345678901234567890");
}

TEST(RecordMonitor, SampleOfTheRawFile)
{
    klv::testing::TempFolder tmp;
    const std::string site = tmp.sub("site");
    // The third argument is the text written after the path of the tele.dat that cannot be opened.
    // A non-empty error reports the failure.
    const klv::MonitorSample missing = klv::monitorSample(tmp.path(), site, " file megnyitási hiba !");
    EXPECT_FALSE(missing.error.empty());
    EXPECT_NE(missing.text.find("\n" + tmp.path() + "tele.dat file megnyitási hiba !"), std::string::npos);

    // Taken over by the import: the missing file is said, and the site's last imported file shows
    // under its own name.
    ASSERT_TRUE(klv::writeFileAtomic(site + "tele.bak", "0103 Imported\r\n").ok());
    const klv::MonitorSample imported = klv::monitorSample(tmp.path(), site, " file megnyitási hiba !");
    EXPECT_FALSE(imported.error.empty());
    // After the rulers come the open-failure line, then the last imported file under its path and
    // a colon, with its CR LF made LF.
    EXPECT_EQ(imported.text.substr(klv::monitorRulers().size()),
              "\n" + tmp.path() + "tele.dat file megnyitási hiba !\n" + site + "tele.bak:\n0103 Imported\n");

    // Windows-1250 bytes with trailing blanks kept. The two lines take 26 bytes of the 3026-byte
    // file.
    std::string raw = klv::encodeWindows1250("0101 Kovács  \r\n0102 Tóth\r\n");
    raw += std::string(3000, 'x');
    ASSERT_TRUE(klv::writeFileAtomic(tmp.path() + "tele.dat", raw).ok());
    const klv::MonitorSample sample = klv::monitorSample(tmp.path(), site, "");
    EXPECT_TRUE(sample.error.empty());
    const std::string body = sample.text.substr(klv::monitorRulers().size());
    const std::string lines = "0101 Kovács  \n0102 Tóth\n";
    EXPECT_EQ(body.substr(0, lines.size()), lines);
    // Only the first 2047 bytes of the file are shown: the 26 bytes of lines and 2021 x's.
    EXPECT_EQ(body.size(), 2047u - 2 + 2) << "2047 bytes, CR LF made LF, two letters of two bytes";
}

}  // namespace
