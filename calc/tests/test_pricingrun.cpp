// The pricing run end to end on tables made by the table checks: filing by month and
// direction, registration of unknown units, the special calls, the end steps, and the
// all-or-nothing filing.

#include "calc/tests/calcfixture.h"

#include "calc/filedcallinserter.h"
#include "calc/pricedcalls.h"
#include "dbstru/layouts.h"
#include "platform/fs/filecontent.h"
#include "platform/rules/tablerules.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <utility>

using namespace calctest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Asks for Cancel while the given row is being priced.
class CancelAt : public klv::calc::CalcProgress {
public:
    explicit CancelAt(int row) : CalcProgress(true, false), row_(row) {}
    void setPricingPosition(int) override
    {
        if (++rows_ == row_)
            requestCancel();
    }

private:
    int row_;
    int rows_ = 0;
};

// Runs a step of another program while the first row is being priced.
class MeanwhileAtFirstRow : public klv::calc::CalcProgress {
public:
    explicit MeanwhileAtFirstRow(std::function<void()> step) : CalcProgress(true, false), step_(std::move(step)) {}
    void setPricingPosition(int) override
    {
        if (step_)
            std::exchange(step_, nullptr)();
    }

private:
    std::function<void()> step_;
};

const char* kOutCols = "SELECT EXT, DDATE, START, DUR, CALLED, CO, PIN, AREA, OFFICIAL, N_VAL, EXTCLASS, NOD, DK, "
                       "DIJCSOP, ZONA, K_DIJ, CALLID FROM ";

}  // namespace

TEST_F(CalcFixture, CallsAreFiledByMonthAndDirection)
{
    Call march;
    addWork(march);
    Call april = march;
    april.date = {2024, 4, 2};
    april.called = "06201234567";
    april.duration = 61;
    addWork(april);
    Call in = march;
    in.date = {2024, 4, 3};
    in.incoming = true;
    in.called = "0662999999";
    addWork(in);

    ASSERT_TRUE(price()) << ::testing::PrintToString(messages());
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(rows(dat(), std::string(kOutCols) + "\"TO240300.dbf\""),
                ElementsAre(ElementsAre("100", "2024-03-05", "36000", "60", "0662123456", "010000000001", "NULL",
                                        "Belföld", "I", "2", "KK1", "01", "B1", "4", "1", "0", "40002")));
    EXPECT_THAT(rows(dat(), "SELECT EXT, AREA, N_VAL, DK, CALLID FROM \"TO240400.dbf\""),
                ElementsAre(ElementsAre("100", "Mobil", "6", "M1", "40003")));
    EXPECT_THAT(
        rows(dat(),
             "SELECT EXT, CALLED, OFFICIAL, N_VAL, DK, DIJCSOP, ZONA, K_DIJ, IN_, EXTCLASS FROM \"TI240400.dbf\""),
        ElementsAre(ElementsAre("100", "0662999999", "I", "0", "NULL", "0", "0", "0", "1", "KK1")));
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"munka.dbf\""), "0") << "the work table is emptied";
    ASSERT_EQ(monitorLines.size(), 3u);
    EXPECT_THAT(monitorLines[0], HasSubstr("Belföld"));
    EXPECT_THAT(monitorLines[0], ::testing::EndsWith("     2.50  Ft"));  // 2 + 27 % VAT
    EXPECT_THAT(monitorLines[2], ::testing::EndsWith("<--"));
    EXPECT_EQ(one(site, "SELECT LastCall FROM \"mellek.dbf\" WHERE Mellek = '100'"), "2024-04-03");
}

TEST_F(CalcFixture, LargeRunsWaitOnDiskInTheirOrder)
{
    exec(shared, "UPDATE \"helynev.db\" SET Hely = 'Nagyon hosszú helységnév' WHERE Hely_ID = 100");
    for (int i = 0; i < 5; ++i) {
        Call c;
        c.start = 36000 - i;  // the work table is priced in start order
        c.date = {2024, 3 + i % 2, 5};
        c.called = "06621234" + std::to_string(i);
        addWork(c);
    }
    pricedMemoryLimit = 500;  // two calls at a time move to the scratch table, the last stays
    ASSERT_TRUE(price());
    EXPECT_THAT(rows(dat(), "SELECT CALLED, AREA FROM \"TO240300.dbf\" ORDER BY rowid"),
                ElementsAre(ElementsAre("066212344", "Nagyon hosszú he"), ElementsAre("066212342", "Nagyon hosszú he"),
                            ElementsAre("066212340", "Nagyon hosszú he")));
    EXPECT_THAT(rows(dat(), "SELECT CALLED FROM \"TO240400.dbf\" ORDER BY rowid"),
                ElementsAre(ElementsAre("066212343"), ElementsAre("066212341")));
}

// Calls are written in groups of rows per statement, each monthly table's group apart: full
// groups, April's calls between March's, and (with little memory) calls whose texts wait in the
// scratch table. EXT is given in part of the first March group only: the second writes it as NULL
// without binding it; PIN is NULL everywhere.
TEST_F(CalcFixture, GroupedRowsKeepTheirOrderAndValues)
{
    exec(shared, "UPDATE \"helynev.db\" SET Hely = 'Nagyon hosszú helységnév' WHERE Hely_ID = 100");
    std::vector<std::string> march, april;
    for (int i = 74; i >= 0; --i)
        (i % 25 == 7 ? april : march).push_back("06621" + std::to_string(100000 + i));
    for (const size_t limit : {size_t{32} << 20, size_t{2000}}) {
        SCOPED_TRACE(limit);
        for (int i = 0; i < 75; ++i) {
            Call c;
            c.start = 36000 - i;  // priced in start order: the last written first
            c.date = {2024, i % 25 == 7 ? 4 : 3, 5};
            c.called = "06621" + std::to_string(100000 + i);
            c.ext = i >= 45 && i % 2 ? "100" : "";
            addWork(c);
        }
        pricedMemoryLimit = limit;
        ASSERT_TRUE(price()) << ::testing::PrintToString(messages());

        for (const auto& [table, called] : {std::pair{"TO240300.dbf", march}, std::pair{"TO240400.dbf", april}}) {
            const Rows filed =
                rows(dat(), std::string("SELECT CALLED, AREA, EXT, PIN, START FROM \"") + table + "\" ORDER BY rowid");
            ASSERT_EQ(filed.size(), called.size()) << table;
            for (size_t k = 0; k < filed.size(); ++k) {
                const int i = std::stoi(called[k].substr(5)) - 100000;
                EXPECT_THAT(filed[k],
                            ElementsAre(called[k], "Nagyon hosszú he", i >= 45 && i % 2 ? "100" : "NULL", "NULL",
                                        std::to_string(36000 - i)))
                    << table << " row " << k;
            }
            exec(dat(), std::string("DROP TABLE \"") + table + "\"");
        }
    }
}

TEST_F(CalcFixture, UnknownUnitsAreRegistered)
{
    Call c;
    c.co = "99";              // unknown port: the site's package and area prefix
    c.called = "0612345678";  // "061" + a local number
    c.ext = "555";            // unknown extension
    c.pin = "77-88";          // unknown PIN: blank cost centre
    c.acc = "PROJ1";          // unknown account code
    c.extClass = "UJ1";       // unknown cost centre from the exchange
    addWork(c);
    Call second = c;  // the units are registered once
    second.start += 100;
    addWork(second);

    ASSERT_TRUE(price()) << ::testing::PrintToString(messages());
    EXPECT_THAT(rows(site,
                     "SELECT Port, Telszam, Imp, TMin, TMax, levon, Elofiz, GRP, Valid, Csop FROM \"pabx4.dbf\" "
                     "WHERE Port = '000000000099'"),
                ElementsAre(ElementsAre("000000000099", "000000000099", "0", "0", "100000", "0", "100", "0",
                                        "3000-01-01", "NULL")));
    EXPECT_THAT(rows(site,
                     "SELECT Mellek, Nev, Csoport, Fizmod, ImpDij, LastCall, Beszedjegy, Elof, Valid, Nod, MIdoKezd, "
                     "MIdoBef FROM \"mellek.dbf\" WHERE Mellek = '555'"),
                ElementsAre(ElementsAre("555", "555", "NULL", "K", "1", "2024-03-05", "0", "50", "3000-01-01", "1", "0",
                                        "86399")));
    EXPECT_THAT(rows(site, "SELECT Kod, Nev, ID, Fizmod, ImpDij, Valid, Nod FROM \"pinkod.dbf\" WHERE Kod = '7788'"),
                ElementsAre(ElementsAre("7788", "7788", "NULL", "A", "1", "3000-01-01", "1")));
    EXPECT_THAT(rows(site, "SELECT Kod, Nev, ImpDij FROM \"account.dbf\""),
                ElementsAre(ElementsAre("PROJ1", "PROJ1", "1")));
    EXPECT_THAT(rows(site, "SELECT Nev, Fizmod, KODTBL FROM \"csoport.dbf\" WHERE Kod = 'UJ1'"),
                ElementsAre(ElementsAre("UJ1", "K", "0")));
    EXPECT_THAT(rows(dat(), "SELECT EXT, CO, PIN, AREA, DK, N_VAL FROM \"TO240300.dbf\""),
                ElementsAre(ElementsAre("555", "000000000099", "7788", "Budapest", "H1", "1"),
                            ElementsAre("555", "000000000099", "7788", "Budapest", "H1", "1")));
}

TEST_F(CalcFixture, KnownUnitsLendTheirValues)
{
    exec(site,
         "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, ImpDij, Valid) VALUES ('100', 'Régi', 'KK2', 9, "
         "'2024-01-31')");
    Call pin;
    pin.pin = "1234";  // the PIN's cost centre KK1; the extension's current version is KK1 too
    pin.ext = "100";
    addWork(pin);
    Call newPin = pin;
    newPin.pin = "4321";  // a new PIN has a blank cost centre: the extension's stands
    newPin.start += 10;
    addWork(newPin);

    ASSERT_TRUE(price());
    EXPECT_THAT(rows(dat(), "SELECT PIN, EXTCLASS, N_VAL FROM \"TO240300.dbf\" ORDER BY START"),
                ElementsAre(ElementsAre("1234", "KK1", "2"), ElementsAre("4321", "KK1", "2")));
    EXPECT_THAT(rows(site, "SELECT Valid, LastCall FROM \"mellek.dbf\" WHERE Mellek = '100' ORDER BY Valid"),
                ElementsAre(ElementsAre("2024-01-31", "2024-03-05"), ElementsAre("3000-01-01", "2024-03-05")))
        << "every version of the extension gets the last call";
}

// A unit is found by its code as its table's rules keep codes: an older site's look-alike rows (a
// control character or a no-break space after the code) are no version of it, and a call belongs
// to the version whose last day is the first not before the call's day, in whatever order the
// versions were written.
TEST_F(CalcFixture, ACallIsFiledUnderTheOneVersionThatCoversItsDay)
{
    execAsOlderSite(site, "mellek.dbf",
                    "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, ImpDij, Valid) VALUES ('100' || char(11), "
                    "'Hasonló', 'UZE', 1, '3000-01-01'), ('100' || char(160), 'Másik', 'UZE', 1, '3000-01-01')");
    // The version change the department plug-in makes: the current one ends on the 4th, a new one
    // follows, written after the look-alikes.
    exec(site, "UPDATE \"mellek.dbf\" SET Valid = '2024-03-04' WHERE Mellek = '100'");
    exec(site,
         "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, ImpDij, Valid) VALUES ('100', 'Kovács', 'KK2', 1, "
         "'3000-01-01')");
    // A PIN code's older version written after its current one.
    exec(site,
         "INSERT INTO \"pinkod.dbf\" (Kod, ID, Nev, ImpDij, Valid) VALUES ('1234', 'KK3', 'Kód', 1, "
         "'2024-03-04')");
    Call before;
    before.date = {2024, 3, 4};
    addWork(before);
    Call after;
    addWork(after);
    Call pinBefore = before;
    pinBefore.pin = "1234";
    pinBefore.start += 10;
    addWork(pinBefore);

    ASSERT_TRUE(price());
    EXPECT_THAT(rows(dat(), "SELECT DDATE, PIN, EXTCLASS FROM \"TO240300.dbf\" ORDER BY DDATE, START"),
                ElementsAre(ElementsAre("2024-03-04", "NULL", "KK1"), ElementsAre("2024-03-04", "1234", "KK3"),
                            ElementsAre("2024-03-05", "NULL", "KK2")));
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"mellek.dbf\" WHERE Csoport = 'UZE' AND LastCall IS NULL"), "2")
        << "the look-alikes are no extension 100";
}

// A code's second current version, let in by an outside tool with the table's rules off: the run
// names it in klvcalc.log and the event log, and prices its calls by the first current version in
// table order, the one the windows show first.
TEST_F(CalcFixture, ACodesSecondCurrentVersionIsNamedAndItsCallsTakeTheFirst)
{
    execAsOlderSite(site, "mellek.dbf",
                    "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, ImpDij, Valid) VALUES ('100', 'Második', "
                    "'UZE', 0, NULL)");
    addWork(Call{});
    ASSERT_TRUE(price());
    EXPECT_THAT(rows(dat(), "SELECT EXTCLASS, N_VAL > 0 FROM \"TO240300.dbf\""), ElementsAre(ElementsAre("KK1", "1")))
        << "the first current version's cost centre and price multiplier, not the second's 0";
    const std::string named = "mellek.dbf: a(z) \"100\" kódnak több aktuális változata van";
    EXPECT_THAT(calcLog(), ::testing::Contains(HasSubstr(named)));
    EXPECT_THAT(rows(shared, "SELECT EVT FROM \"log.db\""), ::testing::Contains(ElementsAre(HasSubstr(named))));
}

TEST_F(CalcFixture, SpecialCalls)
{
    Call badStart;
    badStart.start = 90000;
    badStart.duration = 300;
    addWork(badStart);
    Call internal;
    internal.co = "010000000002";
    internal.called = "0662123456";
    addWork(internal);
    Call data;
    data.ext = "200";  // price factor 2
    data.data = true;  // V24 1.5
    data.start = 40000;
    addWork(data);
    Call dropFirst;
    dropFirst.co = "010000000003";
    dropFirst.called = "90662123456";
    dropFirst.start = 50000;
    addWork(dropFirst);

    ASSERT_TRUE(price());
    EXPECT_THAT(rows(dat(), "SELECT START, DUR, AREA, DK, N_VAL, ZONA FROM \"TO240300.dbf\" ORDER BY START"),
                ElementsAre(ElementsAre("36000", "60", "Belső hívás", "----", "0", "NULL"),
                            ElementsAre("40000", "60", "Belföld", "B1", "6", "1"),
                            ElementsAre("50000", "60", "Belföld", "B1", "2", "1"),
                            ElementsAre("90000", "300", "Hibás start idö", "B1", "0", "NULL")));
}

TEST_F(CalcFixture, EmptyDiallingCodeMatchesNoNumber)
{
    // A code file line without its code left a row whose code is empty on an older site (the
    // table refuses one now); it stands for no number.
    for (const char* code : {"''", "'   '", "NULL"}) {
        exec(shared, "DELETE FROM \"kodok.db\" WHERE TRIM(IFNULL(KOD, '')) = ''");
        execAsOlderSite(shared, "kodok.db",
                        std::string("INSERT INTO \"kodok.db\" (KOD, Hely_ID) VALUES (") + code + ", 1)");
        Call unknown;
        unknown.called = "999123";
        addWork(unknown);
        Call local;  // a known code still finds its place
        local.called = "21234567";
        local.start = 40000;
        addWork(local);

        ASSERT_TRUE(price()) << code;
        EXPECT_THAT(rows(dat(), "SELECT CALLED, AREA, DK, N_VAL, CALLID FROM \"TO240300.dbf\" ORDER BY START"),
                    ElementsAre(ElementsAre("999123", "?", "????", "0", "0"),
                                ElementsAre("21234567", "Budapest", "H1", "1", "40001")))
            << code;
        exec(dat(), "DROP TABLE \"TO240300.dbf\"");
    }
}

TEST_F(CalcFixture, AnEmptyCityCodeNamesNoNumber)
{
    // A row of the city table whose code was left empty on an older site stands for no city.
    execAsOlderSite(shared, "kodnvar.db",
                    "INSERT INTO \"kodnvar.db\" (kod, varos) VALUES ('004930', 'Berlin'), ('', 'Sehol')");
    Call berlin;
    berlin.called = "004930123456";
    addWork(berlin);
    Call paris;
    paris.called = "0033123456";
    paris.start = 40000;
    addWork(paris);

    ASSERT_TRUE(price());
    EXPECT_THAT(rows(dat(), "SELECT CALLED, AREA FROM \"TO240300.dbf\" ORDER BY START"),
                ElementsAre(ElementsAre("004930123456", "Berlin"), ElementsAre("0033123456", "Külföld")));
}

TEST_F(CalcFixture, SwitchesOfTheSettings)
{
    ini("MAIN", "Varkonda", "I");  // the cost centre's tariff table
    ini("MAIN", "CILMap", "I");    // the PIN carries the extension
    ini("CALC", "Monitor", "0");
    exec(site, "UPDATE \"pabx4.dbf\" SET Csop = 'KK2' WHERE Port = '010000000001'");
    Call c;
    c.ext = "12";
    c.pin = "2003";  // extension "20" of the PIN, not registered yet
    addWork(c);

    ASSERT_TRUE(price());
    EXPECT_THAT(rows(dat(), "SELECT EXT, PIN, EXTCLASS, DK, N_VAL FROM \"TO240300.dbf\""),
                ElementsAre(ElementsAre("20", "2003", "KK2", "B2", "5")));
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"mellek.dbf\" WHERE Mellek = '20'"), "1");
    EXPECT_THAT(monitorLines, IsEmpty());
}

TEST_F(CalcFixture, ImporterPriceOfMeteredCallsIsKept)
{
    exec(shared, "UPDATE \"kozpont.db\" SET ImpTip = 0");
    exec(site, "UPDATE \"pabx4.dbf\" SET Imp = 1 WHERE Port = '010000000001'");
    Call c;
    c.ext = "200";  // price factor 2
    c.netValue = 12.5;
    addWork(c);
    ASSERT_TRUE(price());
    EXPECT_EQ(one(dat(), "SELECT N_VAL FROM \"TO240300.dbf\""), "25");
}

TEST_F(CalcFixture, DuplicatesAreRemoved)
{
    ini("CALC", "ChkDups", "1");
    Call first;
    first.ext = "200";
    addWork(first);
    Call earlier = first;
    earlier.ext = "100";
    addWork(earlier);
    addWork(first);  // the same call again
    ASSERT_TRUE(price());
    addWork(first);  // and once more in a later run
    ASSERT_TRUE(price());

    EXPECT_THAT(rows(dat(), "SELECT EXT, START FROM \"TO240300.dbf\" ORDER BY rowid"),
                ElementsAre(ElementsAre("200", "36000"), ElementsAre("100", "36000")))
        << "the calls kept stay in the order filed";
}

TEST_F(CalcFixture, CallTicketsOfNewCalls)
{
    Call c;
    c.ext = "200";  // billed per call
    addWork(c);
    Call other;
    other.start += 5;
    addWork(other);
    TicketRecorder printer;
    ASSERT_TRUE(price(true, nullptr, &printer));
    ASSERT_EQ(printer.tickets.size(), 1u);
    const auto& t = printer.tickets[0];
    EXPECT_EQ(t.extension, "200");
    EXPECT_EQ(t.extensionName, "Szoba 200");
    EXPECT_EQ(t.operatorName, "Üzemeltető Kft");
    EXPECT_DOUBLE_EQ(t.grossPrice, 4 * 1.27);

    addWork(c);
    TicketRecorder repricing;
    ASSERT_TRUE(price(false, nullptr, &repricing));
    EXPECT_THAT(repricing.tickets, IsEmpty()) << "re-priced calls get no ticket";
}

TEST_F(CalcFixture, FailureFilesNothing)
{
    // The account code's registration fails at the end: nothing of the run may stay.
    exec(site, "CREATE TRIGGER fail BEFORE INSERT ON \"account.dbf\" BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    Call c;
    c.co = "99";
    addWork(c);
    Call withAccount = c;
    withAccount.start += 100;
    withAccount.acc = "X1";
    addWork(withAccount);

    EXPECT_FALSE(price());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_THAT(messages()[0], HasSubstr("Adatbázis hiba az árazás közben"));
    EXPECT_THAT(messages()[0], HasSubstr("Message:disk is full"));
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\""), "0");
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"pabx4.dbf\" WHERE Port = '000000000099'"), "0");
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"munka.dbf\""), "2") << "the work table keeps its calls";

    exec(site, "DROP TRIGGER fail");
    EXPECT_TRUE(price()) << "the next run files them once";
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\""), "2");
}

// A registration that the table refuses by a rule of its own which the store did not ask first (as
// another program's row would make it): the row is left out and told in the store's words, and the
// calls are filed.
TEST_F(CalcFixture, ARegistrationTheTableRefusesIsToldAndTheCallsAreFiled)
{
    exec(site,
         "CREATE TRIGGER other BEFORE INSERT ON \"account.dbf\" BEGIN SELECT RAISE(ABORT, '"
             + klv::tableRuleMessage("@cCodeExists", "account.dbf", "Kod") + "'); END");
    Call c;
    c.acc = "X1";
    addWork(c);
    ASSERT_TRUE(price());
    EXPECT_EQ(one(dat(), "SELECT ACC FROM \"TO240300.dbf\""), "X1");
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"account.dbf\""), "0");
    EXPECT_THAT(calcLog(), ElementsAre("(ProcAcc) account.dbf Kod: Ez a kód már szerepel"));
}

TEST_F(CalcFixture, PassedOverRegistrationIsLogged)
{
    ini("MAIN", "HivTip", "1");
    exec(shared, "UPDATE \"kozpont.db\" SET OFFCH = 1");
    exec(site, "CREATE TRIGGER fail BEFORE INSERT ON \"ugyfel.dbf\" BEGIN SELECT RAISE(ABORT, 'locked row'); END");
    Call c;
    c.official = "H";
    addWork(c);
    ASSERT_TRUE(price());
    EXPECT_EQ(one(dat(), "SELECT OFFICIAL FROM \"TO240300.dbf\""), "H");
    EXPECT_THAT(calcLog(), ElementsAre("(Kodkereso-AddOfficial) szam:0662123456 tip:H locked row"));
}

// Master rows without a key, which the tables refuse now and an older site may hold, are dropped
// by the run, each named with its values in klvcalc.log.
TEST_F(CalcFixture, KeylessMasterRowsAreDroppedAndNamed)
{
    for (const char* table : {"mellek.dbf", "pinkod.dbf"})
        for (const char* event : {"insert", "update"})
            exec(site, "DROP TRIGGER \"rules of " + std::string(table) + " on " + event + "\"");
    exec(site, "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport) VALUES (NULL, 'üres', 'A1')");
    exec(site, "INSERT INTO \"pinkod.dbf\" (Kod, Nev) VALUES (NULL, 'senki')");
    exec(site, "INSERT INTO \"pabx4.dbf\" (Port, Telszam) VALUES (NULL, '1234')");
    addWork(Call{});
    ASSERT_TRUE(price());
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"mellek.dbf\" WHERE Mellek IS NULL"), "0");
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"pinkod.dbf\" WHERE Kod IS NULL"), "0");
    EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"pabx4.dbf\" WHERE Port IS NULL"), "0");
    EXPECT_THAT(calcLog(),
                ElementsAre("(CalcForm) mellek.dbf: kód nélküli sor törölve: Nev=üres, Csoport=A1",
                            "(CalcForm) pabx4.dbf: kód nélküli sor törölve: Telszam=1234",
                            "(CalcForm) pinkod.dbf: kód nélküli sor törölve: Nev=senki"));
}

// A registration that the rules of its table refuse: the call is filed all the same, the row is
// not written (or is written whole), and klvcalc.log tells why once. A value longer than its
// column comes from a work table that another program wrote whole: the import's own rows are
// cut to the call record's columns before they are priced.
struct Work {
    Call call;
    std::vector<std::pair<std::string, std::string>> whole;  // column -> the text another program wrote
};

struct Refusal {
    std::string name;
    std::vector<Work> work;
    bool officialMarks = false;  // the exchange marks calls official or private, and they register
    std::string setup;           // on the site's tables before the run
    std::string meanwhile;       // what another program writes while the run prices
    std::string master;          // the master table's rows afterwards ...
    Rows rows;                   // ... as they must be
    std::vector<std::string> told;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

Call callWith(const std::function<void(Call&)>& change)
{
    Call c;
    change(c);
    return c;
}

const char* kTooLong = "Túl hosszú szöveg; a mező legfeljebb ennyi karakteres: ";

const Refusal kRefusals[] = {
    {"CalledNumberOf17Digits",
     {{Call{}, {{"CALLED", "06621234567890123"}}}},
     true,
     "",
     "",
     "SELECT Telszam FROM \"ugyfel.dbf\"",
     {},
     {"(Kodkereso-AddOfficial) szam:06621234567890123 tip:H ugyfel.dbf TELSZAM: " + std::string(kTooLong)
      + "16: 06621234567890123"}},
    {"TwoNumbersSharing16Digits",
     {{Call{}, {{"CALLED", "06621234567890123"}}},
      {callWith([](Call& c) { c.start = 36100; }), {{"CALLED", "06621234567890124"}}}},
     true,
     "",
     "",
     "SELECT Telszam FROM \"ugyfel.dbf\"",
     {},
     {"(Kodkereso-AddOfficial) szam:06621234567890123 tip:H ugyfel.dbf TELSZAM: " + std::string(kTooLong)
          + "16: 06621234567890123",
      "(Kodkereso-AddOfficial) szam:06621234567890124 tip:H ugyfel.dbf TELSZAM: " + std::string(kTooLong)
          + "16: 06621234567890124"}},
    {"NumberOf16DigitsIsWrittenWhole",
     {{Call{}, {{"CALLED", "0662123456789012"}}}},
     true,
     "",
     "",
     "SELECT Telszam, Nev, Tip FROM \"ugyfel.dbf\"",
     {{"0662123456789012", "User:0662123456789012", "1"}},
     {}},
    {"NumberTheRegisterGotMeanwhile",
     {{Call{}, {}}},
     true,
     "",
     "INSERT INTO \"ugyfel.dbf\" (Telszam, Nev, Tip) VALUES ('0662123456', 'Ügyfél', 0)",
     "SELECT Telszam, Nev, Tip FROM \"ugyfel.dbf\"",
     {{"0662123456", "Ügyfél", "0"}},
     {"(Kodkereso-AddOfficial) szam:0662123456 tip:H ugyfel.dbf: Ez a szám már szerepel"}},
    {"ExtensionLongerThanItsColumn",
     {{Call{}, {{"EXT", "1234567890123"}}}},
     false,
     "",
     "",
     "SELECT Mellek FROM \"mellek.dbf\" WHERE Mellek LIKE '1234%'",
     {},
     {"(ProcMell) mellek.dbf Mellek: " + std::string(kTooLong) + "12: 1234567890123"}},
    {"IncomingExtensionLongerThanItsColumn",
     {{callWith([](Call& c) { c.incoming = true; }), {{"EXT", "1234567890123"}}}},
     false,
     "",
     "",
     "SELECT Mellek FROM \"mellek.dbf\" WHERE Mellek LIKE '1234%'",
     {},
     {"(ProcMell) mellek.dbf Mellek: " + std::string(kTooLong) + "12: 1234567890123"}},
    {"ExtensionAnotherProgramRegisteredMeanwhile",
     {{callWith([](Call& c) { c.ext = "555"; }), {}}},
     false,
     "",
     "INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid) VALUES ('555', 'Új mellék', '3000-01-01')",
     "SELECT Mellek, Nev FROM \"mellek.dbf\" WHERE Mellek = '555'",
     {{"555", "Új mellék"}},
     {"(ProcMell) mellek.dbf: Ez a kód már szerepel: 555"}},
    {"PinLongerThanItsColumn",
     {{Call{}, {{"PIN", "12345678901234"}}}},
     false,
     "",
     "",
     "SELECT Kod FROM \"pinkod.dbf\" WHERE Kod LIKE '1234%'",
     {{"1234"}},
     {"(ProcPin) pinkod.dbf Kod: " + std::string(kTooLong) + "12: 12345678901234"}},
    {"AccountCodeLongerThanItsColumn",
     {{Call{}, {{"ACC", "PROJEKT-12345"}}}},
     false,
     "",
     "",
     "SELECT Kod FROM \"account.dbf\"",
     {},
     {"(ProcAcc) account.dbf KOD: " + std::string(kTooLong) + "12: PROJEKT-12345"}},
    {"CostCentreLongerThanItsColumn",
     {{Call{}, {{"EXTCLASS", "UJ12345"}}}},
     false,
     "",
     "",
     "SELECT Kod FROM \"csoport.dbf\" WHERE Kod LIKE 'UJ%'",
     {},
     {"(CalcForm) csoport.dbf Kod: " + std::string(kTooLong) + "6: UJ12345"}},
    {"CostCentreNamedAsAnother",
     {{callWith([](Call& c) { c.extClass = "UJ1"; }), {}}},
     false,
     "INSERT INTO \"csoport.dbf\" (Nev, Kod, Fizmod) VALUES ('uj1', 'X9', 'K')",
     "",
     "SELECT Nev, Kod FROM \"csoport.dbf\" WHERE Nev LIKE 'uj1'",
     {{"uj1", "X9"}},
     {"(CalcForm) csoport.dbf: Ez a név már szerepel: UJ1"}},
};

class RefusedRegistration : public CalcFixture, public ::testing::WithParamInterface<Refusal> {
protected:
    std::string filed()
    {
        int64_t calls = 0;
        for (const char* table : {"TO240300.dbf", "TI240300.dbf"})
            if (hasTable(dat(), table))
                calls += std::stoll(one(dat(), "SELECT COUNT(*) FROM \"" + std::string(table) + "\""));
        return std::to_string(calls);
    }
};

TEST_P(RefusedRegistration, TheCallIsFiledAndTheRefusalTold)
{
    const Refusal& c = GetParam();
    if (c.officialMarks) {
        ini("MAIN", "HivTip", "1");
        exec(shared, "UPDATE \"kozpont.db\" SET OFFCH = 1");
    }
    if (!c.setup.empty())
        exec(site, c.setup);
    for (const Work& w : c.work) {
        Call call = w.call;
        call.official = "H";
        addWork(call);
        for (const auto& [column, text] : w.whole) {
            // A literal is stored as it stands: the store cuts only what it binds.
            exec(site, "UPDATE \"munka.dbf\" SET " + klv::quoteIdent(column) + " = '" + text + "' WHERE START = :s",
                 {{"s", call.start}});
            ASSERT_EQ(one(site, "SELECT " + klv::quoteIdent(column) + " FROM \"munka.dbf\" WHERE START = :s",
                          {{"s", call.start}}),
                      text);
        }
    }
    MeanwhileAtFirstRow other([&] {
        if (!c.meanwhile.empty())
            exec(site, c.meanwhile);
    });

    ASSERT_TRUE(price(true, &other)) << ::testing::PrintToString(messages());
    EXPECT_EQ(filed(), std::to_string(c.work.size()));
    EXPECT_EQ(rows(site, c.master), c.rows);
    EXPECT_EQ(calcLog(), c.told);
    EXPECT_THAT(messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pricing, RefusedRegistration, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& param) { return param.param.name; });

class Repricing : public CalcFixture {
protected:
    // March was moved out for re-pricing: its backup keeps the original rows, the monthly
    // table keeps what was not moved, and the work table holds the moved calls.
    void SetUp() override
    {
        Call moved;
        addWork(moved, "munka.dbf");
        Call moved2 = moved;
        moved2.start += 600;
        addWork(moved2, "munka.dbf");
        ASSERT_TRUE(std::filesystem::create_directories(dat()));
        moveMarch();
    }
    // March and its backup as the move leaves them, listed in Recalc.inf.
    void moveMarch()
    {
        exec(dat(), "DROP TABLE IF EXISTS \"TO240300.bak\"");
        exec(dat(), "DROP TABLE IF EXISTS \"TO240300.dbf\"");
        CHKDB_MUNKA_at("TO240300.bak");
        CHKDB_MUNKA_at("TO240300.dbf");
        exec(dat(),
             "INSERT INTO \"TO240300.bak\" (EXT, DDATE, START, N_VAL) VALUES ('100', '2024-03-05', 36000, 99), "
             "('100', '2024-03-05', 36600, 99), ('300', '2024-03-01', 100, 7)");
        exec(dat(), "INSERT INTO \"TO240300.dbf\" (EXT, DDATE, START, N_VAL) VALUES ('300', '2024-03-01', 100, 7)");
        ASSERT_TRUE(klv::writeFileAtomic(dat() + "Recalc.inf", dat() + "TO240300.bak\r\n").ok());
    }
    void CHKDB_MUNKA_at(const std::string& table);
    std::string march() { return one(dat(), "SELECT group_concat(EXT || '/' || N_VAL, ' ') FROM \"TO240300.dbf\""); }
};

void Repricing::CHKDB_MUNKA_at(const std::string& table) { klv::calc::chkdbCallTableCreator()(dat(), table); }

TEST_F(Repricing, SuccessDropsTheBackupsAndTheList)
{
    ASSERT_TRUE(price(false));
    EXPECT_EQ(march(), "300/7 100/2 100/2");
    EXPECT_FALSE(hasTable(dat(), "TO240300.bak"));
    EXPECT_FALSE(std::filesystem::exists(dat() + "Recalc.inf")) << "a stale list would later restore old copies";
    EXPECT_TRUE(messages().empty()) << "every call priced: nothing to say";
}

// The package of the trunk was deleted since: the calls are filed at 0 with the place "?", and
// the re-pricing's end says how many.
TEST_F(Repricing, TheEndSaysHowManyCallsNoTariffPriced)
{
    exec(shared, "DELETE FROM \"csomag.db\" WHERE SP_ID = 1 AND Hely_ID = 100");
    ASSERT_TRUE(price(false));
    EXPECT_EQ(march(), "300/7 100/0 100/0");
    EXPECT_EQ(one(dat(), "SELECT group_concat(DISTINCT AREA) FROM \"TO240300.dbf\" WHERE EXT = '100'"), "?");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Az újraárazás 2 hívást nem tudott beárazni: nincs rájuk díjtábla "
                                       "(0 Ft, „?” körzet)."});
    EXPECT_THAT(calcLog(), ::testing::Contains(HasSubstr("2 hívást nem tudott beárazni")));
}

// A re-pricing that is cancelled or fails files nothing and leaves its backups, its list and its
// work table as they are: the program that runs it puts them back (and the next program that
// reads the months, should it die first).
TEST_F(Repricing, CancelAndFailureLeaveTheBackupsToTheirProgram)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "failed");
        notifier.clear();
        CancelAt cancelAt(1);
        if (!cancel)
            exec(site,
                 "CREATE TRIGGER fail BEFORE DELETE ON \"munka.dbf\" BEGIN SELECT RAISE(ABORT, 'read-only'); END");
        EXPECT_FALSE(price(false, cancel ? &cancelAt : nullptr));
        EXPECT_EQ(messages().size(), cancel ? 0u : 1u) << "Cancel shows nothing";
        EXPECT_EQ(march(), "300/7");
        EXPECT_TRUE(hasTable(dat(), "TO240300.bak"));
        EXPECT_TRUE(std::filesystem::exists(dat() + "Recalc.inf"));
        EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"munka.dbf\""), "2");
    }
}

TEST_F(Repricing, OnlyBackupsOfTheSitesDatFolderAreDropped)
{
    // A list that names tables elsewhere: the site folder's own tables and another site's.
    const std::string other = temp.sub("_data/site2/DAT");
    klv::calc::chkdbCallTableCreator()(other, "TO240300.bak");
    klv::calc::chkdbCallTableCreator()(site, "mellek.bak");
    ASSERT_TRUE(klv::writeFileAtomic(dat() + "Recalc.inf",
                                     dat() + "TO240300.bak\n" + other + "TO240300.bak\n" + site + "mellek.bak\n" + dat()
                                         + "../mellek.bak\n")
                    .ok());
    ASSERT_TRUE(price(false));
    EXPECT_FALSE(hasTable(dat(), "TO240300.bak"));
    EXPECT_TRUE(hasTable(other, "TO240300.bak"));
    EXPECT_TRUE(hasTable(site, "mellek.bak"));
    EXPECT_TRUE(hasTable(site, "mellek.dbf"));
    EXPECT_EQ(march(), "300/7 100/2 100/2");
}

// Another program took the re-pricing for a dead one while it priced (its lock file deleted by
// hand) and put its backups back, or started a re-pricing of its own over the same months: the
// calls are in their months again, and the re-pricing files nothing over them and says so.
TEST_F(Repricing, BackupsThatAreNotItsOwnAnyMoreStopTheFiling)
{
    const std::string backup = "\"TO240300.bak\"";
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"the backup put back",
         [&] {
             exec(dat(), "DROP TABLE \"TO240300.dbf\"");
             exec(dat(), "ALTER TABLE " + backup + " RENAME TO \"TO240300.dbf\"");
         }},
        {"the list removed", [&] { std::filesystem::remove(dat() + "Recalc.inf"); }},
        {"the list written anew",
         [&] { ASSERT_TRUE(klv::writeFileAtomic(dat() + "Recalc.inf", dat() + "TO240300.bak\r\n").ok()); }},
    };
    for (const auto& [name, meanwhile] : cases) {
        SCOPED_TRACE(name);
        moveMarch();
        notifier.clear();
        MeanwhileAtFirstRow other(meanwhile);
        EXPECT_FALSE(price(false, &other));
        EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\" WHERE N_VAL = 2"), "0")
            << "no re-priced call filed beside the calls as they were";
        EXPECT_EQ(one(site, "SELECT COUNT(*) FROM \"munka.dbf\""), "2");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("egy másik program visszaállította")));
        EXPECT_THAT(calcLog(), ::testing::Contains(HasSubstr("egy másik program visszaállította")));
    }
}

TEST(PricedCalls, KeepTheirOrderAcrossTheScratchTable)
{
    klv::testing::TempFolder dir;
    klv::Database db(dir.path());
    klv::calc::PricedCalls calls(db, 64);  // a chunk of 64 bytes holds one call
    const uint32_t out = calls.target("TO240300.dbf"), in = calls.target("TI240300.dbf");
    EXPECT_EQ(calls.target("TO240300.dbf"), out);
    std::vector<std::string> exts;
    for (int i = 0; i < 5; ++i)
        exts.push_back(std::to_string(i));
    for (int i = 0; i < 5; ++i) {
        klv::calc::FiledCallView c;
        c.ext = exts[static_cast<size_t>(i)];
        c.area = "hely ";  // a blank at the end of a text survives the scratch table
        c.netValue = i + 0.25;
        c.incoming = i % 2;
        c.callId = -i;
        calls.add(i < 3 ? out : in, c);
    }
    EXPECT_EQ(calls.spilled(), 4u);
    std::vector<std::string> seen;
    calls.forEach([&](uint32_t target, const klv::calc::FiledCallView& c) {
        seen.push_back(calls.targets().at(target).substr(0, 2) + std::string(c.ext) + std::string(c.area)
                       + std::to_string(c.netValue).substr(0, 4) + (c.incoming ? "i" : "o") + std::to_string(c.callId));
    });
    EXPECT_THAT(
        seen,
        ElementsAre("TO0hely 0.25o0", "TO1hely 1.25i-1", "TO2hely 2.25o-2", "TI3hely 3.25i-3", "TI4hely 4.25o-4"));
}

// Two rows per statement, calls of two tables mixed, and blanks that vary from group to group:
// more kinds of groups than a table gets statements for.
TEST(FiledCallInserter, EachTableGetsItsRowsInOrderWithTheirBlanks)
{
    klv::testing::TempFolder dir;
    const std::string datFolder = dir.sub("DAT");
    {
        klv::Database dat(datFolder);
        for (const char* table : {"TO240300.dbf", "TI240300.dbf"})
            dat.exec(klv::layouts::createTableSql(table, klv::layouts::kCallRecord));
    }
    // Six calls in a row share their blanks, in all eight ways EXT, PIN and ACC can be blank.
    std::vector<klv::calc::FiledCallView> calls(60);
    std::vector<std::string> texts;  // the calls' texts
    texts.reserve(3 * calls.size());
    Rows expected[2];
    for (int i = 0; i < 60; ++i) {
        const int blanks = i / 6;
        klv::calc::FiledCallView& c = calls[static_cast<size_t>(i)];
        c.ext = texts.emplace_back(blanks & 1 ? "" : "e" + std::to_string(i));
        c.pin = texts.emplace_back(blanks & 2 ? "   " : "p" + std::to_string(i));
        c.acc = blanks & 4 ? "" : "a";
        c.called = texts.emplace_back("c" + std::to_string(i));
        c.area = "a place longer than sixteen";
        c.start = i;
        c.netValue = i / 4.0;
        expected[i % 3 == 2].push_back({blanks & 1 ? "NULL" : std::string(c.ext),
                                        blanks & 2 ? "NULL" : std::string(c.pin), blanks & 4 ? "NULL" : "a",
                                        std::string(c.called), "a place longer t", std::to_string(i),
                                        klv::Value(i / 4.0).toString()});
    }
    klv::Database db(dir.path());
    db.attach(datFolder, "dat");
    {
        klv::calc::FiledCallInserter inserter(db, "dat", {"TO240300.dbf", "TI240300.dbf"}, 2);
        std::vector<std::string> forms(calls.size());
        std::vector<klv::calc::FiledCallView> views(calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            klv::calc::encodeFiledCall(0, calls[i], forms[i]);
            klv::calc::decodeFiledCall(forms[i], views[i]);
            inserter.add(i % 3 == 2 ? 1 : 0, views[i]);
        }
        inserter.flush();
    }
    db.detach("dat");
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(rows(datFolder,
                       std::string("SELECT EXT, PIN, ACC, CALLED, AREA, START, N_VAL FROM \"")
                           + (t ? "TI240300.dbf" : "TO240300.dbf") + "\" ORDER BY rowid"),
                  expected[t])
            << t;
}
