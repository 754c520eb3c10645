// Classification of called numbers and the charge, against a small tariff model.

#include "calc/kodkereso.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace klv::calc;
using klv::Date;

namespace {

// The fixed date of most cases; with no holiday set, its hours read from the first 24 characters
// of the zone string.
const Date kWorkday{2024, 3, 5};

// Workday hours 7 "1", 8-17 "2", else "0"; holiday hours 7 "3", 8 "4", else "0".
std::string zones()
{
    // Character h is the zone of workday hour h, and character 24 + h is the zone of the same hour
    // on a holiday. A zone digit d selects element d of a version's i (unit price) and a
    // (connection fee) arrays. For example, 10:00 on a workday is zone "2", which charges 20 per
    // unit with a fee of 6.
    std::string z(48, '0');
    z[7] = '1';
    for (int h = 8; h <= 17; ++h)
        z[h] = '2';
    z[24 + 7] = '3';
    z[24 + 8] = '4';
    return z;
}

// The common version has 60-s units, the zones above, and a validity end far ahead unless a date
// is given. The model and the cases change single fields of copies of it.
TariffVersion tariff(const char* id, std::optional<Date> valid = Date{3000, 1, 1})
{
    TariffVersion v;
    v.valid = valid;
    v.id = id;
    v.unitLength = 60;
    v.zones = zones();
    v.i = {1, 10, 20, 30, 40, 0, 0, 0, 0, 0};
    v.a = {0.5, 5, 6, 7, 8, 0, 0, 0, 0, 0};
    v.chargeGroup = 3;
    return v;
}

// Puts every hour of both kinds of day in zone 5, so a 30-s call costs unitFee for its one unit
// and no fee. The two flat versions check how a fractional price is rounded: 12.25 is expected as
// 12.2 and 12.75 as 12.8.
TariffVersion flat(const char* id, double unitFee)
{
    TariffVersion v = tariff(id);
    v.zones = std::string(48, '5');
    v.i[5] = unitFee;
    v.a[5] = 0;
    return v;
}

// Dialling codes map to places, and a place and package pair names a tariff number. Blocks narrow
// a code and the start of the number to a finer place, so 0662123456 is shown as Szeged through
// block 62/123. Likewise 2345678 is shown as Budapest-Kelet through block 1/234.
TariffData model()
{
    TariffData t;
    t.addServicePackage("1070", 7);
    for (auto [code, place] : std::initializer_list<std::pair<const char*, int>>{{"2", 1},
                                                                                 {"06", 100},
                                                                                 {"0620", 200},
                                                                                 {"0630", 201},
                                                                                 {"0655", 250},
                                                                                 {"00", 300},
                                                                                 {"0699", 400},
                                                                                 {"0677", 600},
                                                                                 {"0688", 601}})
        t.addCode(code, place);
    // The string in each row is the tariff number looked up under addTariff(package, number). So
    // place 100 prices with B1 in package 1 and with B7 in package 7, the package chosen by the
    // service prefix 1070.
    t.addPackagePlace(1, 1, {1, "1", 1});
    t.addPackagePlace(100, 1, {100, "2", 1});
    t.addPackagePlace(200, 1, {200, "3", 1});
    t.addPackagePlace(250, 1, {250, "7", 1});
    t.addPackagePlace(300, 1, {300, "4", 1});
    t.addPackagePlace(400, 1, {400, "9", 1});
    t.addPackagePlace(600, 1, {600, "5", 1});
    t.addPackagePlace(601, 1, {601, "6", 1});
    t.addPackagePlace(100, 7, {100, "2", 7});
    for (auto [place, name] : std::initializer_list<std::pair<int, const char*>>{{1, "Budapest"},
                                                                                 {100, "Belföld"},
                                                                                 {200, "Mobil"},
                                                                                 {250, "Mért"},
                                                                                 {300, "Külföld"},
                                                                                 {400, "Egyéb"},
                                                                                 {500, "Szeged"},
                                                                                 {501, "Budapest-Kelet"}})
        t.addPlace(place, name);
    // A number under both prefixes, such as 004930123456, is expected to be reported as Berlin,
    // the longer match.
    t.addCity("0049", "Németország");
    t.addCity("004930", "Berlin");
    t.addBlock("62", "123", 500);
    t.addBlock("1", "234", 501);

    // Two versions sit under one key. H0 ends on 31 January 2024 with ten times the prices in
    // zones 1 and 2 and a fee of 50; H1 runs on. The call date picks between them.
    TariffVersion old = tariff("H0", Date{2024, 1, 31});
    old.i[1] = 100;
    old.i[2] = 200;
    old.a[1] = 50;
    t.addTariff(1, 1, old);
    t.addTariff(1, 1, tariff("H1"));
    TariffVersion domestic = tariff("B1");
    domestic.freeSeconds = 5;
    t.addTariff(1, 2, domestic);
    // On mobile numbers the first 60 s are priced in zone 2. A 150-s call at 10:00 is expected at
    // 60 × 20 + 2 × 20 + 6, the remaining 90 s taking two 60-s units plus fee 6. The international
    // version uses zone "-" instead, and its 20-s case at 10:00 is priced in zone 2 as 20 + 6.
    TariffVersion mobile = tariff("M1");
    mobile.firstPeriodRule = true;
    mobile.firstPeriodSeconds = 60;
    mobile.firstPeriodZone = "2";
    t.addTariff(1, 3, mobile);
    TariffVersion international = tariff("N1");
    international.firstPeriodRule = true;
    international.firstPeriodSeconds = 60;
    international.firstPeriodZone = "-";
    t.addTariff(1, 4, international);
    t.addTariff(1, 5, flat("R1", 12.25));
    t.addTariff(1, 6, flat("R2", 12.75));
    // A pulse-metered version with a 30-s time, reached through code 0655.
    TariffVersion pulsed = tariff("I1");
    pulsed.imod = 1;
    pulsed.itimeSeconds = 30;
    t.addTariff(1, 7, pulsed);
    t.addTariff(7, 2, tariff("B7"));
    t.setCodeLengths(4, 4);
    return t;
}

// The context holds pointers to the model, register and holidays owned by this object, and
// messages go to log. st carries per-call settings in and results out, and callId receives the
// value Kodkereso writes.
struct Pricing {
    TariffData tariffs = model();
    CustomerRegister customers;
    HolidayDays holidays{};
    std::vector<std::string> log;
    KodkeresoContext ctx;
    CallState st;
    int64_t callId = -1;

    Pricing()
    {
        ctx.tariffs = &tariffs;
        ctx.customers = &customers;
        ctx.holidayYear = 2024;
        ctx.holidays = &holidays;
        ctx.log = [this](const std::string& t) { log.push_back(t); };
        // Numbers dialled with the own area prefix 061 are priced without it, so 0612345678 prices
        // as 2345678. The large maxTime keeps the maximum-time rule out of every case except the
        // one that sets it to 0.
        st.prefix = "061";
        st.maxTime = 100000;
    }
    double price(const std::string& number, int64_t start, int64_t duration, const Date& date = kWorkday,
                 int64_t pulses = 0, const std::string& imported = "")
    {
        return Kodkereso(ctx, number, start, duration, callId, 1, date, imported, pulses, st);
    }
};

// One pricing expectation: the call, an optional change to the environment, and the price, place
// name, tariff id, zone, connection fee and callId expected afterwards.
struct ChargeCase {
    const char* name;
    std::string number;
    int64_t start, duration;
    std::function<void(Pricing&)> setup;
    double price;
    std::string place, tariffId, zone;
    double connectionFee;
    int64_t callId;
    int64_t pulses = 0;
    Date date = kWorkday;
};

}  // namespace

TEST(Kodkereso, ChargeCases)
{
    auto none = [](Pricing&) {};
    // Day slots are (month − 1) × 31 + day − 1.
    auto holiday = [](Pricing& r) { r.holidays[2 * 31 + 4] = true; };  // 5 March
    // 28770 s is 07:59:30, so a 90-s call takes one unit in zone 1 (10) and one in zone 2 (20),
    // plus the zone 1 fee 5, giving 35. On a holiday, zones 3 and 4 give 30 + 40 + 5 = 75, and H0
    // gives 100 + 200 + 50 = 350.
    const std::vector<ChargeCase> cases{
        {"07:59:30 for 90 s: a unit in hour 7 and one in hour 8", "2345678", 28770, 90, none, 35, "Budapest-Kelet",
         "H1", "1", 5, 40001},
        {"the same on a holiday: holiday units, workday connection fee", "2345678", 28770, 90, holiday, 75,
         "Budapest-Kelet", "H1", "3", 5, 40001},
        {"the version valid at the call date", "2345678", 28770, 90, none, 350, "Budapest-Kelet", "H0", "1", 50, 40001,
         0, Date{2024, 1, 15}},
        {"5 s within 5 free seconds, minimum 0: connection fee only", "0662123456", 36000, 5, none, 6, "Szeged", "B1",
         "2", 6, 40002},
        {"5 s within 5 free seconds, minimum 10: not charged", "0662123456", 36000, 5,
         [](Pricing& r) { r.st.minTime = 10; }, 0, "Szeged", "B1", "2", 0, 40002},
        {"6 s past the free seconds: charged for all 6", "0662123456", 36000, 6, none, 26, "Szeged", "B1", "2", 6,
         40002},
        {"deduction 10 on 40 s: the minimum 35 sees 30", "0662123456", 36000, 40,
         [](Pricing& r) {
             // A deduction of 10 leaves 30 of the 40 s for the minimum check. That is below 35, so
             // nothing is charged; with minimum 30 in the next case, the call is priced as 20 + 6.
             r.st.deduction = 10;
             r.st.minTime = 35;
         },
         0, "Szeged", "B1", "2", 0, 40002},
        {"deduction 10 on 40 s, minimum 30", "0662123456", 36000, 40,
         [](Pricing& r) {
             r.st.deduction = 10;
             r.st.minTime = 30;
         },
         26, "Szeged", "B1", "2", 6, 40002},
        {"maximum time 0: nothing is charged", "0662123456", 36000, 600, [](Pricing& r) { r.st.maxTime = 0; }, 0,
         "Szeged", "B1", "2", 0, 40002},
        {"first period 60 s in zone 2 of a 150 s call", "06201234567", 36000, 150, none, 60 * 20 + 2 * 20 + 6, "Mobil",
         "M1", "2", 6, 40003},
        {"first period without a zone: 20 s is split as 60 s", "004930123456", 36000, 20, none, 26, "Berlin", "N1", "2",
         6, 40004},
        {"12.25 is rounded to 12.2", "06771234", 36000, 30, none, 12.2, "", "R1", "5", 0, 40005},
        {"12.75 is rounded to 12.8", "06881234", 36000, 30, none, 12.8, "", "R2", "5", 0, 40006},
        {"no dialling code with a package: not classified", "1234567", 36000, 60, none, 0, "?", "????", "0", 0, 0},
        {"a package but no tariff row", "0699123", 36000, 60, none, 0, "Egyéb",
         "-?"
         "?-",
         "0", 0, 40009},
        {"no tariff row, metered and priced by pulses", "0699123", 36000, 60,
         [](Pricing& r) {
             // With no tariff row, a metered call under impMod is priced by pulses at defImpDij
             // each, 7 × 1.55. The previous case, without these settings, expects 0.
             r.st.metered = true;
             r.ctx.impMod = true;
             r.ctx.defImpDij = 1.55;
         },
         7 * 1.55, "Egyéb",
         "-?"
         "?-",
         "0", 0, 40009, 7},
        {"service prefix chooses its package", "10700662123456", 36000, 60, none, 26, "Szeged", "B7", "2", 6, 280002},
        {"own area prefix is dropped", "0612345678", 28770, 90, none, 35, "Budapest-Kelet", "H1", "1", 5, 40001},
        {"a start two days on has no hour position", "0662123456", 2 * 86400 + 100, 0, none, 0, "Szeged", "B1", "", 0,
         40002},
        {"a start in the second day takes its holiday position for the fee", "0662123456", 86400 + 3600, 0, none, 0.5,
         "Szeged", "B1", "", 0.5, 40002},
    };
    // Each case starts from a fresh Pricing, so a setup or the state left by an earlier call
    // cannot carry over. Besides the outputs, every case expects an empty log.
    for (const ChargeCase& c : cases) {
        Pricing r;
        c.setup(r);
        // Starts past 86400 index the second half of the zone string. 86400 + 3600 reads position
        // 25 (zone 0, fee a[0] = 0.5), while 2 × 86400 + 100 lies beyond all 48 positions and
        // leaves the zone empty and the price 0.
        const double price = r.price(c.number, c.start, c.duration, c.date, c.pulses);
        EXPECT_DOUBLE_EQ(price, c.price) << c.name;
        EXPECT_EQ(r.st.place, c.place) << c.name;
        EXPECT_EQ(r.st.tariffId, c.tariffId) << c.name;
        EXPECT_EQ(r.st.zone, c.zone) << c.name;
        EXPECT_DOUBLE_EQ(r.st.connectionFee, c.connectionFee) << c.name;
        // Kodkereso writes callId through its argument; the unclassified number sets it to 0 over
        // the initial −1.
        EXPECT_EQ(r.callId, c.callId) << c.name;
        EXPECT_TRUE(r.log.empty()) << c.name;
    }
}

TEST(Kodkereso, TariffMeteringChangesTheCallsState)
{
    Pricing r;
    r.ctx.impMod = true;
    r.ctx.defImpDij = 2;
    // Code 0655 leads to the pulsed version I1. Under impMod, 4 pulses at 2 each give 8, and the
    // state takes on metering, a minimum time of 30 matching the version's itimeSeconds, and
    // charge group 3.
    EXPECT_DOUBLE_EQ(r.price("06551234", 36000, 120, kWorkday, 4), 8);
    EXPECT_TRUE(r.st.metered);
    EXPECT_EQ(r.st.minTime, 30);
    EXPECT_EQ(r.st.chargeGroup, 3);
}

TEST(Kodkereso, TariffNumberThatIsNoNumberIsAnError)
{
    Pricing r;
    // Place 700's row names tariff number "X1", which cannot be read as a number, so pricing
    // throws instead of returning a price.
    r.tariffs.addCode("0644", 700);
    r.tariffs.addPackagePlace(700, 1, {700, "X1", 1});
    EXPECT_THROW(r.price("06441234", 36000, 60), std::invalid_argument);
}

namespace {

// Register rows map a number or prefix to its TIP, true for official. When registered is set, it
// is the TIP with which the called number must be queued.
struct MarkCase {
    const char* name;
    int mode;
    bool offch;
    std::string imported;
    std::map<std::string, bool> register_;
    std::string mark;
    std::optional<bool> registered;  // the number's row added, with this TIP
};

}  // namespace

TEST(Kodkereso, OfficialMarks)
{
    const std::string number = "0662123456";
    // In mode 0 the longest registered prefix decides: "H" for an official TIP and "M" for a
    // private one. In mode 2 the number is queued as private in both cases shown.
    const std::vector<MarkCase> cases{
        {"mode 0: longest registered prefix, official", 0, false, "", {{"0662", false}, {"0662123", true}}, "H", {}},
        {"mode 0: private", 0, false, "H", {{"0662", false}}, "M", {}},
        {"mode 0: unknown number keeps an empty mark unknown", 0, false, "", {}, "I", {}},
        {"mode 1: exchange's official mark registers the number", 1, true, "H", {}, "H", true},
        {"mode 1: private mark registers it private", 1, true, "M", {}, "M", false},
        {"mode 1: not without OFFCH", 1, false, "H", {}, "H", {}},
        {"mode 1: not for an unknown mark", 1, true, "", {}, "I", {}},
        {"mode 1: not when the register has the number", 1, true, "H", {{"0662123456", false}}, "H", {}},
        {"mode 2: an official prefix leaves the mark", 2, true, "M", {{"0662", true}}, "M", false},
        {"mode 2: a private prefix makes it private", 2, true, "H", {{"0662", false}}, "M", false},
        {"other modes mark nothing", 5, true, "H", {{"0662", false}}, "H", {}},
    };
    for (const MarkCase& c : cases) {
        Pricing r;
        r.ctx.hivTip = c.mode;
        r.ctx.offch = c.offch;
        for (const auto& [n, tip] : c.register_)
            r.customers.add(n, tip);
        r.price(number, 36000, 60, kWorkday, 0, c.imported);
        EXPECT_EQ(r.st.official, c.mark) << c.name;
        // Each new register row appears in pending as one parameter set. find already returns the
        // queued TIP for the number.
        const auto& pending = r.customers.pending();
        ASSERT_EQ(pending.size(), c.registered ? 1u : 0u) << c.name;
        if (c.registered) {
            EXPECT_EQ(r.customers.find(number), c.registered) << c.name;
            const klv::Params expected{{"telszam", number}, {"nev", "User:" + number}, {"tip", *c.registered}};
            EXPECT_EQ(pending[0].params, expected) << c.name;
        }
    }
}
