// The traffic graph: calls per day from the monthly tables, the scale, the picture and the day
// under the mouse.
#include "main/core/trafficgraph/trafficgraph.h"

#include "dbstru/klvdbstru.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using klv::Database;
using klv::Date;

class TrafficGraph : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string dat = tmp.sub("DAT");
    const Date today{2024, 4, 5};

    void calls(const std::string& table, const Date& day, int n)
    {
        Database db(dat);
        if (!db.tableExists(table))
            CHKDB_MUNKA(dat.c_str(), table.c_str(), false);
        for (int i = 0; i < n; ++i)
            db.execute("INSERT INTO " + klv::quoteIdent(table) + R"( ("EXT", "DDATE") VALUES ('1', :d))", {{"d", day}});
    }
};

TEST_F(TrafficGraph, CountsPerDayAndTheScale)
{
    calls("TO240400.dbf", {2024, 4, 5}, 3);
    calls("TO240400.dbf", {2024, 4, 3}, 2);
    calls("TO240400.dbf", {2024, 4, 6}, 7);  // after today: not counted
    calls("TO240300.dbf", {2024, 3, 30}, 4);
    calls("TO240300.dbf", {2024, 3, 10}, 6);  // before the ten days shown, yet it sets the scale
    calls("TI240400.dbf", {2024, 4, 4}, 1);
    const klv::TrafficCounts c = klv::countTraffic(dat, 10, today);
    EXPECT_EQ(c.out[0], 3);
    EXPECT_EQ(c.out[1], 0);
    EXPECT_EQ(c.out[2], 2);
    EXPECT_EQ(c.out[6], 4);
    EXPECT_EQ(c.out[26], 6);
    EXPECT_EQ(c.in[1], 1);
    EXPECT_EQ(c.scale, 6);

    // The picture: today's outgoing count at the left end, red; incoming green.
    QImage image(216, 116, QImage::Format_RGB32);
    klv::drawTrafficGraph(image, c, 10);
    const int top = 108 - 100 * 3 / 6;  // (H - 8) - (H - 16) * 3 / 6
    EXPECT_GT(qRed(image.pixel(9, top + 1)), 150) << "the red line climbs from the origin";
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(image.pixel(x, y)) > 120 && qRed(image.pixel(x, y)) < 100)
                ++green;
    EXPECT_GT(green, 10);
}

TEST_F(TrafficGraph, ASiteWithoutTablesDrawsFlatLines)
{
    const klv::TrafficCounts c = klv::countTraffic(dat, 30, today);
    EXPECT_EQ(c.scale, 1);
    EXPECT_EQ(std::count(c.out.begin(), c.out.end(), 0), klv::kGraphMaxDays);
    QImage image(216, 116, QImage::Format_RGB32);
    klv::drawTrafficGraph(image, c, 30);
    for (int y = 0; y < 100; ++y)
        for (int x = 12; x < 200; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y << ": nothing above the axis";
    EXPECT_NE(image.pixel(100, 108), qRgb(255, 255, 255));
}

TEST(TrafficGraphMouse, DayUnderTheMouse)
{
    // d = x - (trunc(ppd) div 2 + 8), at least 0; the day is the integer part of today - d / ppd.
    const Date today{2024, 4, 5};
    const struct {
        int x;
        double ppd;
        Date day;
    } cases[] = {
        {0, 20, today},                 // left of the first point
        {18, 20, today},                // d = 0
        {19, 20, {2024, 4, 4}},         // d = 1: today - 0.05
        {18 + 20, 20, {2024, 4, 4}},    // d = 20: exactly one day
        {18 + 21, 20, {2024, 4, 3}},    // d = 21: today - 1.05
        {18 + 100, 20, {2024, 3, 31}},  // d = 100: exactly five days
        {11 + 15, 7.5, {2024, 4, 3}},   // d = 15: two days of 7.5 pixels
        {11 + 16, 7.5, {2024, 4, 2}},   // d = 16: today - 2.13
    };
    for (const auto& c : cases)
        EXPECT_EQ(klv::dateUnderMouse(c.x, c.ppd, today), c.day) << "x " << c.x << ", ppd " << c.ppd;
}

}  // namespace
