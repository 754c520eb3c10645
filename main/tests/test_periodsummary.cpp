// The period summary by charge group and zone: units of the priced calls split into the zones
// of their tariffs' hours, the first-period units apart, each call counted once, the totals and
// VAT of the text, a zone total past a day, and a list without priced calls.
#include "main/core/lists/periodsummary.h"
#include "main/tests/liststesting.h"

#include <cmath>

namespace {

using klv::Date;
using klv::lists::SummaryEntry;

// Every unit in the hour the call starts in, on a workday.
std::array<int32_t, 48> startHourSplit(int64_t start, int64_t duration, int64_t unitLength, const Date&)
{
    std::array<int32_t, 48> counts{};
    counts[static_cast<size_t>(start / 3600 % 24)] = static_cast<int32_t>((duration + unitLength - 1) / unitLength);
    return counts;
}

class PeriodSummary : public liststest::ListSite {
protected:
    PeriodSummary()
    {
        CHKDB_IMPTAB(shared.c_str());
        CHKDB_ZONEV(shared.c_str());
        CHKDB_GYUJTOK(site.c_str(), "gyujt2.dbf", true);
        addTrunk("T1", 7, "", 3);
        // Local: zone 1 at night, zone 0 by day; mobile: a first period of 60 seconds in zone 0.
        const std::string local =
            std::string(8, '1') + std::string(10, '0') + std::string(6, '1') + std::string(24, '2');
        tariff("H1", "Helyi", 1, 60, local, 0.5, 0.25, false);
        tariff("M1", "Mobil", 2, 10, std::string(48, '0'), 0.1, 0, true);
    }

    void tariff(const char* id, const char* desr, int group, int unit, const std::string& zones, double i0, double i1,
                bool firstPeriod)
    {
        klv::Database db(shared);
        db.execute("INSERT INTO \"tblDij.db\" (Szolg_ID, Pr_ID, VALID, ID, DESR, Egyseghossz, ZONAK, I0, I1, ELSO_IMP, "
                   "ELSO_SEC, ELSO_DIJ, DIJCSOP) VALUES (3, :pr, '3000-01-01', :id, :desr, :unit, :zones, :i0, :i1, "
                   ":first, 60, '0', :group)",
                   {{"pr", group},
                    {"id", id},
                    {"desr", desr},
                    {"unit", unit},
                    {"zones", zones},
                    {"i0", i0},
                    {"i1", i1},
                    {"first", firstPeriod},
                    {"group", group}});
    }

    void call(int start, int dur, const char* dk, double value, double connection, bool dated = true)
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"gyujt2.dbf\" (EXT, DDATE, START, DUR, CO, DK, N_VAL, K_DIJ) VALUES ('100', :d, :s, "
                   ":dur, 'T1', :dk, :v, :k)",
                   {{"d", dated ? klv::Value(Date{2024, 3, 5}) : klv::Value()},
                    {"s", start},
                    {"dur", dur},
                    {"dk", dk},
                    {"v", value},
                    {"k", connection}});
    }

    std::vector<SummaryEntry> summary()
    {
        klv::Database db(site);
        return klv::lists::WritePeriodSummary(db, "gyujt2.dbf", shared, startHourSplit);
    }
};

TEST_F(PeriodSummary, UnitsGoToTheZonesOfTheirHoursAndEachCallIsCountedOnce)
{
    call(liststest::hms(9, 0), 120, "H1", 1, 10);
    call(liststest::hms(20, 0), 60, "H1", 1, 10);
    call(liststest::hms(10, 0), 200, "M1", 2, 5);
    call(liststest::hms(11, 0), 60, "H1", 0, 10);  // not priced
    call(-1, 60, "H1", 3, 0, false);               // the line below the detail limit
    const std::vector<SummaryEntry> entries = summary();
    ASSERT_EQ(entries.size(), 4u);
    const auto check = [&](size_t i, const char* group, const char* zone, int64_t units, int64_t count, double price) {
        EXPECT_EQ(entries[i].group, group) << i;
        EXPECT_EQ(entries[i].zone, zone) << i;
        EXPECT_EQ(entries[i].units, units) << i;
        EXPECT_EQ(entries[i].count, count) << i;
        EXPECT_DOUBLE_EQ(entries[i].unitPrice, price) << i;
    };
    check(0, "Helyi", "Zona 0", 2, 2, 30);
    check(1, "Helyi", "Zona 1", 1, 0, 15);
    // The first 60 seconds of the 200 in units of 10 apart, the other 140 in the call's zone.
    check(2, "Mobil_EE", "Zona 0", 6, 0, 6);
    check(3, "Mobil", "Zona 0", 14, 1, 6);

    const std::string text = klv::lists::WriteSummaryText(entries, klv::lists::summaryWords(0), 20);
    EXPECT_NE(text.find("\r\nHelyi\r\n Zona 0                             2       10.00 Ft 00:00:02         30.00 Ft"
                        "          1.00 Ft          0.20 Ft          1.20 Ft\r\n"),
              std::string::npos)
        << text;
    // Connection fees 10 x 2 + 5 x 1; net 3.25 of units and 25 of connections.
    EXPECT_NE(
        text.find("Összesen:                           3       25.00 Ft 00:00:23                          28.25 Ft"
                  "          5.65 Ft         33.90 Ft\r\n\r\n"),
        std::string::npos)
        << text;
}

TEST_F(PeriodSummary, EmptyListGivesTheTitleAndAZeroTotal)
{
    call(liststest::hms(9, 0), 120, "H1", 0, 10);
    const std::vector<SummaryEntry> entries = summary();
    EXPECT_TRUE(entries.empty());
    const klv::lists::SummaryWords words = klv::lists::summaryWords(1);
    EXPECT_EQ(
        klv::lists::WriteSummaryText(entries, words, 27),
        words.head
            + "\r\nSum of all:                         0        0.00 Ft 00:00:00                           0.00 Ft"
              "          0.00 Ft          0.00 Ft\r\n\r\n");
}

TEST_F(PeriodSummary, ZoneTotalPastADayShowsItsRemainder)
{
    const std::string text =
        klv::lists::WriteSummaryText({{"G", "Zona 3", 90000, 1, 0, 0}}, klv::lists::summaryWords(1), 0);
    EXPECT_NE(text.find(" 01:00:00 "), std::string::npos) << text;
}

}  // namespace
