// Display texts of call-record fields: names, masks, the customer look-up of the place text.
#include "main/core/calls/callfieldtext.h"
#include "main/core/calls/datamodule.h"
#include "main/core/calls/lookups.h"
#include "main/core/settings/mainsettings.h"

#include "dbstru/klvdbstru.h"
#include "platform/notify/scriptednotifier.h"

#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using klv::FieldTextOptions;
using klv::FieldTextSettings;
using klv::Lookups;

// A call record as a plain field map. Missing fields read as "".
struct Record {
    std::map<std::string, std::string> fields;
    klv::RecordFieldText accessor() const
    {
        // The lambda captures this, so the Record must outlive the accessor. In text() it is a
        // reference parameter that lives through the call.
        return [this](std::string_view name) {
            const auto it = fields.find(std::string(name));
            return it == fields.end() ? std::string() : it->second;
        };
    }
};

Lookups sampleLookups()
{
    Lookups l;
    l.ext = {{"123", "Kiss Anna"}};
    l.pin = {{"4711", "Nagy Péter"}};
    l.ktg = {{"K01", "Pénzügy"}};
    l.acc = {{"A1", "Projekt"}};
    // The second entry carries "0662", which the place test uses as the port group's prefix.
    l.co = {{"010000000001", {"+36 1 555 0101", ""}}, {"010000000002", {"+36 62 555 0102", "0662"}}};
    l.ugyf = {{"06155512", {"Posta", "Budapest"}}, {"0662123", {"Szeged Kft.", "Szeged"}}};
    return l;
}

// Builds fresh lookups on every call. Options and settings are passed by value, with defaults.
std::string text(std::string_view field, const std::string& value, const Record& r, FieldTextOptions o = {},
                 FieldTextSettings s = {})
{
    return klv::TblGetTexto(field, value, r.accessor(), o, sampleLookups(), s);
}

TEST(CallFieldText, CalledNumberMasks)
{
    struct Case {
        std::string number;
        std::string official;
        int numberMask;
        int privateMask;
        std::string shown;
    };
    // The mask hides trailing digits but never the first two: "123" with 6 shows "12*", and "1" or
    // "12" show unchanged. "I" takes NumberMask, like "H".
    const Case cases[] = {
        {"12345", "H", 3, 0, "12***"},
        {"123", "H", 6, 0, "12*"},
        {"0612345678", "M", 0, 4, "061234****"},  // private calls use their own mask
        {"0612345678", "H", 0, 4, "0612345678"},  // official calls keep theirs (0)
        {"0612345678", "I", 2, 6, "06123456**"},  // unknown calls count as official
        {"0612345678", "M", 0, 0, "0612345678"},  // no mask at all
        {"1", "H", 3, 0, "1"},
        {"12", "H", 3, 0, "12"},
        {"0612345678901", "H", 6, 0, "0612345******"},  // at most six hidden
    };
    for (const Case& c : cases) {
        // OFFICIAL picks which of the two masks applies.
        Record r{{{"OFFICIAL", c.official}, {"DDATE", "2024-03-01"}}};
        FieldTextSettings s;
        s.NumberMask = c.numberMask;
        s.PrivateMask = c.privateMask;
        EXPECT_EQ(text("CALLED", c.number, r, {}, s), c.shown) << c.number << " " << c.official;
    }
}

TEST(CallFieldText, PinCodes)
{
    struct Case {
        bool pinMask;
        bool showName;
        bool showCode;
        std::string value;
        std::string shown;
    };
    // With PinMask on, only a known code with ShowPinName shows its name. Every other non-empty
    // code shows eight asterisks. With PinMask off, the code goes in brackets and the name follows
    // after one space, so the name alone keeps that leading space.
    const Case cases[] = {
        {true, true, false, "4711", "Nagy Péter"},
        {true, true, true, "9999", "********"},  // unknown code stays masked
        {true, false, true, "4711", "********"},
        {true, true, true, "", ""},
        {false, false, true, "4711", "[4711]"},
        {false, true, true, "4711", "[4711] Nagy Péter"},
        {false, true, false, "4711", " Nagy Péter"},
        {false, false, false, "4711", ""},
        {false, true, true, "", ""},
    };
    for (const Case& c : cases) {
        FieldTextSettings s;
        s.PinMask = c.pinMask;
        FieldTextOptions o;
        o.ShowPinName = c.showName;
        o.ShowPinCode = c.showCode;
        // "pin", "Dur" and "DUR" all work: field names match without regard to case.
        EXPECT_EQ(text("pin", c.value, {}, o, s), c.shown) << c.value << c.pinMask << c.showName << c.showCode;
    }
}

TEST(CallFieldText, NamesTimesAndKinds)
{
    const Record row{{{"DDATE", "2024-03-01"}, {"OFFICIAL", "H"}}};
    // An empty DDATE marks a total row. Such rows show stored codes and letters raw.
    const Record total{{{"DDATE", ""}}};
    FieldTextOptions names;
    names.ShowExtName = true;
    EXPECT_EQ(text("EXT", "123", row, names), "[123] Kiss Anna");
    EXPECT_EQ(text("EXT", "124", row, names), "124");
    EXPECT_EQ(text("EXT", "123", row), "123");
    // 3725 seconds is 3600 + 120 + 5, shown as "1:02:05" with the hour unpadded.
    EXPECT_EQ(text("START", "3725", row), "1:02:05");
    EXPECT_EQ(text("Dur", "59", row), "0:00:59");
    // Negative or non-numeric durations show as empty text.
    EXPECT_EQ(text("DUR", "-5", row), "");
    EXPECT_EQ(text("DUR", "abc", row), "");
    // An unknown port, code or extension shows its raw value.
    EXPECT_EQ(text("CO", "010000000001", row), "+36 1 555 0101");
    EXPECT_EQ(text("CO", "999", row), "999");
    EXPECT_EQ(text("ACC", "A1", row), "Projekt");
    EXPECT_EQ(text("EXTCLASS", "K01", row), "Pénzügy");
    EXPECT_EQ(text("EXTCLASS", "K01", total), "K01");
    EXPECT_EQ(text("OFFICIAL", "M", row), "Magán");
    EXPECT_EQ(text("OFFICIAL", "H", row), "Hivatalos");
    EXPECT_EQ(text("OFFICIAL", "X", row), "Ismeretlen");
    EXPECT_EQ(text("OFFICIAL", "M", total), "M") << "a total row keeps the stored letter";
    EXPECT_EQ(text("N_VAL", "12.5", row), "12.5");
}

TEST(CallFieldText, PlaceFromTheCustomerRegister)
{
    FieldTextOptions area;
    area.ShowArea = true;
    FieldTextSettings s;
    s.SysDefKorz = "1";
    // No prefix on the port's group: "06" and the site's area code go in front, then the
    // number loses its last digits until the register knows it.
    const Record local{{{"DDATE", "2024-03-01"}, {"OFFICIAL", "H"}, {"CO", "010000000001"}, {"CALLED", "555123"}}};
    // The port's group has no prefix, so "06", then "1", then 555123 gives 061555123. Dropping one
    // digit gives 06155512, which the register lists, and the result is "name; place".
    EXPECT_EQ(text("AREA", "Budapest", local, area, s), "Posta; Budapest");
    // The port's group prefix wins.
    const Record prefixed{{{"DDATE", "2024-03-01"}, {"OFFICIAL", "H"}, {"CO", "010000000002"}, {"CALLED", "1234"}}};
    // "0662" + "1234" gives 06621234, which is trimmed to 0662123.
    EXPECT_EQ(text("AREA", "Szeged", prefixed, area, s), "Szeged Kft.; Szeged");
    // A number with its own leading 0 is looked up as it stands.
    const Record dialled{{{"DDATE", "2024-03-01"}, {"OFFICIAL", "M"}, {"CO", "x"}, {"CALLED", "06621239"}}};
    // 06621239 is trimmed to 0662123 and ignores the port.
    EXPECT_EQ(text("AREA", "Szeged", dialled, area, s), "Szeged Kft.; Szeged");
    FieldTextOptions noPrivate = area;
    noPrivate.NoPrivateArea = true;
    // NoPrivateArea drops the customer name for this private ("M") call and keeps only the place.
    EXPECT_EQ(text("AREA", "Szeged", dialled, noPrivate, s), "Szeged");
    const Record unknown{{{"DDATE", "2024-03-01"}, {"OFFICIAL", "I"}, {"CALLED", "06621239"}}};
    // A call of unknown kind ("I") gets no customer name, even with ShowArea.
    EXPECT_EQ(text("AREA", "Szeged", unknown, area, s), "Szeged");
    EXPECT_EQ(text("AREA", "Budapest", local, {}, s), "Budapest");
    const Record nobody{{{"DDATE", "2024-03-01"}, {"OFFICIAL", "H"}, {"CALLED", "0699"}}};
    // No prefix of 0699 is in the register, so only the place is shown.
    EXPECT_EQ(text("AREA", "Vidék", nobody, area, s), "Vidék");
}

TEST(CallFieldText, SecondsFieldsBothWays)
{
    // Hours are padded to two digits and have no upper limit. A negative value is shown as a plain
    // number.
    EXPECT_EQ(klv::FilterTGetText(3725), "01:02:05");
    EXPECT_EQ(klv::FilterTGetText(0), "00:00:00");
    EXPECT_EQ(klv::FilterTGetText(360000), "100:00:00");
    EXPECT_EQ(klv::FilterTGetText(-3), "-3");
    // Parts read from the right are seconds, minutes and hours. A part that is not a number counts
    // as 0, so "ab:05" gives 5.
    EXPECT_EQ(klv::FilterTSetText("01:02:05"), 3725);
    EXPECT_EQ(klv::FilterTSetText("100:00:01"), 360001);
    EXPECT_EQ(klv::FilterTSetText("02:05"), 125);
    EXPECT_EQ(klv::FilterTSetText("45"), 45);
    EXPECT_EQ(klv::FilterTSetText("ab:05"), 5);
    // Inner and leading spaces go, but the final space in this case stays.
    EXPECT_EQ(klv::RemoveSpaces("06 1 555 "), "061555 ");
    EXPECT_EQ(klv::RemoveSpaces(" a b"), "ab");
    EXPECT_EQ(klv::RemoveSpaces(""), "");
}

TEST(Lookups, ReadOnceFromTheSiteTablesFirstRowWins)
{
    klv::testing::TempFolder tmp;
    {
        klv::Database db(tmp.path());
        // Tables are made by hand with just the columns the loader reads. There is no table for
        // the EXTCLASS codes, and pinkod stays empty.
        db.exec(R"(CREATE TABLE "pinkod.dbf" (KOD CHAR(12), NEV CHAR(30));
                   CREATE TABLE "mellek.dbf" (MELLEK CHAR(12), NEV CHAR(30));
                   CREATE TABLE "pabx4.dbf" (PORT CHAR(12), TELSZAM CHAR(30), GRP DECIMAL(11));
                   CREATE TABLE "cogrp.db" (id INTEGER PRIMARY KEY, prk CHAR(6));
                   CREATE TABLE "ugyfel.dbf" (TELSZAM CHAR(16), NEV CHAR(30), CIM CHAR(40));)");
        // Extension 100 appears twice. The first row's name is the one kept.
        db.execute(R"(INSERT INTO "mellek.dbf" VALUES ('100', 'Old name'), ('100', 'New name'), ('101', 'Béla'))");
        db.execute(R"(INSERT INTO "pabx4.dbf" VALUES ('P1', '111', 2), ('P2', '222', 9))");
        // Port P1's group 2 has a prefix. P2's group 9 has no row.
        db.execute(R"(INSERT INTO "cogrp.db" VALUES (2, '0662'))");
        db.execute(R"(INSERT INTO "ugyfel.dbf" VALUES ('0611', 'X', 'Y'))");
    }
    const Lookups l = klv::loadLookups(tmp.path());
    EXPECT_EQ(l.ext.at("100"), "Old name");
    EXPECT_EQ(l.ext.at("101"), "Béla");
    EXPECT_EQ(l.co.at("P1").prk, "0662");
    EXPECT_EQ(l.co.at("P2").prk, "") << "a port of a missing group has no prefix";
    EXPECT_EQ(l.ugyf.at("0611").cim, "Y");
    EXPECT_TRUE(l.ktg.empty()) << "a missing table leaves its lookup empty";
    EXPECT_TRUE(l.pin.empty());
}

TEST(DataModule, WordsOfTheLanguageAndTheWorkTimeWindow)
{
    // Collects any messages the module raises. The check at the end expects none.
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder tmp;
    klv::MainSettings settings;
    settings.SiteDataPath = tmp.path();
    // Language 1 gives the English words ("Private"), and 0 gives the Hungarian ones.
    settings.LanguageIndex = 1;
    settings.NumberMask = 2;
    CHKDB_MELLEK(tmp.path().c_str());
    CHKDB_PIN(tmp.path().c_str());
    {
        klv::Database db(tmp.path());
        // Two versions of extension 100: "Old" with VALID 2024-03-10 and "New" with VALID
        // 3000-01-01, each with its own start and end in seconds.
        db.exec(R"(INSERT INTO "mellek.dbf" (MELLEK, NEV, VALID, MIDOKEZD, MIDOBEF)
                   VALUES ('100', 'Old', '2024-03-10', 28800, 57600), ('100', 'New', '3000-01-01', 25200, 61200);
                   INSERT INTO "pinkod.dbf" (KOD, VALID, MIDOKEZD, MIDOBEF) VALUES ('100', '3000-01-01', 1, 2);)");
    }
    klv::TDM1 dm(settings);
    dm.qryLookUpOpen(tmp.path());
    const Record row{{{"DDATE", "2024-03-01"}, {"OFFICIAL", "H"}}};
    EXPECT_EQ(dm.TblGetText("OFFICIAL", "M", row.accessor(), false, false, false, false), "Private");
    // The name is the first row's, "Old", as the loader keeps it.
    EXPECT_EQ(dm.TblGetText("EXT", "100", row.accessor(), true, false, false, false), "[100] Old");
    // With a mask of 2 the last two digits of 06123 are hidden.
    EXPECT_EQ(dm.TblGetText("CALLED", "06123", row.accessor(), false, false, false, false), "061**");
    settings.NumberMask = 0;  // the masks are the main window's of the moment
    // The module reads the settings object at each call, so changing it takes effect without
    // rebuilding.
    EXPECT_EQ(dm.TblGetText("CALLED", "06123", row.accessor(), false, false, false, false), "06123");
    dm.setLanguage(0);
    EXPECT_EQ(dm.TblGetText("OFFICIAL", "M", row.accessor(), false, false, false, false), "Magán");

    int start = -1;
    int end = -1;
    // Before and on 2024-03-10, the "Old" window applies: 28800–57600, which is 8:00 to 16:00.
    // From the 11th on, "New" applies: 25200, which is 7:00.
    dm.GetWorkTimeWindow(1, "100", klv::Date{2024, 3, 9}, start, end);
    EXPECT_EQ(start, 28800);
    EXPECT_EQ(end, 57600);
    dm.GetWorkTimeWindow(1, "100", klv::Date{2024, 3, 10}, start, end);
    EXPECT_EQ(start, 28800) << "a version holds on its VALID day";
    dm.GetWorkTimeWindow(1, "100", klv::Date{2024, 3, 11}, start, end);
    EXPECT_EQ(start, 25200);
    // With 4 the window comes from the pin-code row with the same key, whose end is 2.
    dm.GetWorkTimeWindow(4, "100", klv::Date{2024, 3, 10}, start, end);
    EXPECT_EQ(end, 2);
    // An unknown key overwrites both outputs with 0, replacing the -1 set before.
    dm.GetWorkTimeWindow(1, "999", klv::Date{2024, 3, 10}, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_TRUE(notifier.messages().empty());
}

}  // namespace
