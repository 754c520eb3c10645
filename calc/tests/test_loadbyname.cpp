// libklvcalc.so loaded by its path, as a host program loads it, and called through its exports.
// The test program exports its own platform layer, so the library reports through the test's
// notifier and finds its Kalvora.ini in the program folder the test sets.

#include "calc/tests/calcfixture.h"

#include "calc/klvcalc.h"
#include "platform/fs/paths.h"
#include "platform/plugin/pluginlibrary.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace calctest;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using CalcitFn = bool (*)(bool, bool, bool, TMonitorLineProc, int32_t, const char*);
using GetHolidayFn = void (*)(const char*, uint16_t, THolidayDays*);
using CalcTZonsFn = void (*)(int32_t, int32_t, int32_t, double, const char*, uint16_t, THolidayDays, TZoneCounts*);

std::vector<std::string> gLines;
void collect(const char* line) { gLines.emplace_back(line); }

class LoadByName : public CalcFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib.isLoaded()) << lib.errorText();
        klv::paths::setProgramFolder(bin);
        gLines.clear();
    }
    void TearDown() override { klv::paths::setProgramFolder(std::nullopt); }

    klv::PluginLibrary lib{std::string(KLV_BIN_DIR) + "/libklvcalc.so"};
};

}  // namespace

TEST_F(LoadByName, HolidaysAndTheZoneSplit)
{
    auto getHoliday = lib.symbol<GetHolidayFn>("GetHoliday");
    auto calcTZons = lib.symbol<CalcTZonsFn>("CalcTZons");
    ASSERT_TRUE(getHoliday && calcTZons);

    THolidayDays days{};
    getHoliday(shared.c_str(), 2024, &days);
    EXPECT_EQ(std::count(std::begin(days.Days), std::end(days.Days), true), 111);
    EXPECT_TRUE(days.Days[2 * 31 + 14]) << "15 March";

    // A caller without a calendar: the routine reads 2024 (31 December a workday) and 2025.
    TZoneCounts counts{};
    const double date = klv::DateTime{klv::Date{2024, 12, 31}, {}}.dayNumber();
    calcTZons(84600, 7200, 60, date, shared.c_str(), 0, THolidayDays{}, &counts);
    int32_t expected[48] = {};
    expected[23] = 30;
    expected[24] = 60;
    expected[25] = 30;
    EXPECT_TRUE(std::equal(std::begin(counts.Counts), std::end(counts.Counts), std::begin(expected)));
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LoadByName, CalcitPricesTheWorkTable)
{
    auto calcit = lib.symbol<CalcitFn>("Calcit");
    ASSERT_TRUE(calcit);
    addWork(Call{});
    Call in;
    in.incoming = true;
    addWork(in);

    EXPECT_TRUE(calcit(true, true, false, collect, 1, "munka.dbf"));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(one(dat(), "SELECT DK || ' ' || N_VAL FROM \"TO240300.dbf\""), "B1 2");
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TI240300.dbf\""), "1");
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_THAT(gLines[0], HasSubstr("Belföld"));

    EXPECT_FALSE(calcit(false, false, false, nullptr, 1, "nincs.dbf")) << "a missing work table fails the call";
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_THAT(messages()[0], HasSubstr("no such table"));
}
