// Answer statistics of the collected incoming calls per extension: counts, averages rounded to
// whole seconds, extensions without calls, and the three charts.

#include "statisticstesting.h"

#include "main/core/statistics/answerstatistics.h"

using namespace klv;
using namespace klv::statistics;

namespace {

class Answers : public statisticstest::StatSite {};

TEST_F(Answers, CountsAndAveragesPerExtension)
{
    // ext, dur, ring
    const struct {
        const char* ext;
        int dur;
        int ring;
    } calls[] = {{"101", 60, 10}, {"101", 121, 15}, {"101", 0, 30}, {"102", 0, 20}, {"103", 30, 5}, {"103", 31, 6}};
    for (const auto& c : calls)
        addCollectedIncoming(c.ext, c.dur, c.ring);
    Database db(site);
    // The result's units follow the order of the requested list, not the order of the calls, and
    // an extension with no calls at all (104) still gets a row of zeros.
    const AnswerStatistics s = computeAnswers(db, {"103", "101", "102", "104"});
    EXPECT_TRUE(s.anyAnswered);
    const struct {
        const char* ext;
        int answered;
        int unanswered;
        double ring;
        double talk;
    } expected[] = {
        {"103", 2, 0, 6, 30},   // 5.5 -> 6 and 30.5 -> 30: halves to even
        {"101", 2, 1, 12, 90},  // 12.5 -> 12, 90.5 -> 90; the unanswered call's ring not counted
        {"102", 0, 1, 0, 0},
        {"104", 0, 0, 0, 0},  // no calls at all
    };
    ASSERT_EQ(s.units.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const AnswerCounts& u = s.units[i];
        EXPECT_EQ(u.ext, expected[i].ext);
        EXPECT_EQ(u.answered, expected[i].answered) << u.ext;
        EXPECT_EQ(u.unanswered, expected[i].unanswered) << u.ext;
        EXPECT_EQ(u.averageRing, expected[i].ring) << u.ext;
        EXPECT_EQ(u.averageTalk, expected[i].talk) << u.ext;
    }

    StatChart ratio;
    // The last argument picks the language of the texts: 0 gives the Hungarian headings checked
    // here, and 1 gives the English ones of the talk chart below.
    ASSERT_TRUE(fillAnswerRatioChart(ratio, s, 0));
    EXPECT_EQ(ratio.heading, "Megválaszolt/Nem válaszolt arány");
    EXPECT_EQ(ratio.series[0].legend, "Megválaszolt");
    // The second series holds the unanswered counts, one point per extension in request order: 0,
    // 1, 1 and 0.
    EXPECT_EQ(ratio.series[1].values, (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(ratio.pointLabels, (std::vector<std::string>{"103", "101", "102", "104"}));
    // The axis maximum 2 is the largest single count in the table, here the answered calls of 103
    // and of 101.
    EXPECT_EQ(ratio.axisMax, 2);
    EXPECT_TRUE(ratio.valueLabels);

    StatChart talk;
    fillAverageTalkChart(talk, s, 1);
    EXPECT_EQ(talk.heading, "Average duration (min)");
    EXPECT_EQ(talk.series[0].legend, "Average duration (sec)");
    // The axis maximum 90 is the largest average talk, which belongs to 101. The values stay in
    // seconds while the heading speaks of minutes, with an axis scale of 60.
    EXPECT_EQ(talk.axisMax, 90);
    EXPECT_EQ(talk.axisScale, 60);
    StatChart ring;
    fillAverageRingChart(ring, s, 0);
    EXPECT_EQ(ring.heading, "Átlagos válasz idő (sec)");
    // Point 1 is extension 101, whose average ring of 12.5 is rounded to 12.
    EXPECT_EQ(ring.series[0].values[1], 12);
}

TEST_F(Answers, NoAnsweredCallLeavesTheRatioChartAlone)
{
    addCollectedIncoming("101", 0, 20);
    Database db(site);
    const AnswerStatistics s = computeAnswers(db, {"101"});
    EXPECT_FALSE(s.anyAnswered);
    StatChart chart;
    chart.heading = "before";
    // When no call was answered, the fill returns false and leaves the chart untouched, which is
    // why the old heading is still there.
    EXPECT_FALSE(fillAnswerRatioChart(chart, s, 0));
    EXPECT_EQ(chart.heading, "before");
    // No collected table at all.
    Database empty(tmp.sub("other"));
    // A database over another subdirectory has no gyujti.dbf; computeAnswers then reports nothing
    // answered instead of failing.
    EXPECT_FALSE(computeAnswers(empty, {"101"}).anyAnswered);
}

}  // namespace
