/*
 * Counts answered and unanswered incoming calls per chosen extension with one grouped query over
 * gyujti.dbf, and feeds the counts into three charts. computeAnswers must run first. The fill
 * functions only read its AnswerStatistics and label each point with the unit's extension through
 * labelUnits.
 */
#include "main/core/statistics/answerstatistics.h"

#include "common/money.h"
#include "main/core/statistics/statisticswords.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <algorithm>
#include <unordered_map>

namespace klv::statistics {

namespace {

// Series colours: answered calls in the first series, unanswered calls in the second.
constexpr uint32_t kGreen = 0x00A000;
constexpr uint32_t kRed = 0xE00000;

void labelUnits(StatChart& chart, const AnswerStatistics& stats)
{
    for (size_t i = 0; i < stats.units.size(); ++i)
        chart.setPointLabel(static_cast<int>(i), stats.units[i].ext);
}

}  // namespace

AnswerStatistics computeAnswers(Database& site, const std::vector<std::string>& extensions)
{
    AnswerStatistics out;
    for (const std::string& e : extensions)
        out.units.push_back({e});
    // Without the table, every requested extension keeps zero counts and anyAnswered stays false,
    // so the ratio chart is skipped.
    if (!site.tableExists("gyujti.dbf"))
        return out;
    Statement any = site.prepare(R"(SELECT 1 FROM "gyujti.dbf" WHERE "DUR" > 0 LIMIT 1)");
    out.anyAnswered = any.next();
    std::unordered_map<std::string, AnswerCounts> byExt;
    // A call counts as answered when DUR > 0. The CASE yields NULL for unanswered calls, so AVG
    // averages ring and talk time over answered calls only.
    Statement st = site.prepare(R"(SELECT "EXT", SUM("DUR" > 0), SUM("DUR" = 0), )"
                                R"(AVG(CASE WHEN "DUR" > 0 THEN "RING" END), AVG(CASE WHEN "DUR" > 0 THEN "DUR" END) )"
                                R"(FROM "gyujti.dbf" GROUP BY "EXT")");
    // Averages are rounded half to even to whole seconds, e.g. 12.5 gives 12 and 13.5 gives 14.
    while (st.next())
        byExt[st.field(0).text()] = {st.field(0).text(), static_cast<int>(st.field(1).integer()),
                                     static_cast<int>(st.field(2).integer()), roundHalfEven(st.field(3).real(), 0),
                                     roundHalfEven(st.field(4).real(), 0)};
    // Copies each row into the requested units in request order; extensions that were not
    // requested are dropped, and a repeated extension gets the same counts twice.
    for (AnswerCounts& u : out.units)
        if (const auto it = byExt.find(u.ext); it != byExt.end())
            u = it->second;
    return out;
}

bool fillAnswerRatioChart(StatChart& chart, const AnswerStatistics& stats, int lang)
{
    if (!stats.anyAnswered)
        return false;
    const WordTable& w = statisticsWords();
    chart.openData(2, static_cast<int>(stats.units.size()));
    chart.series[0].colour = kGreen;
    chart.series[1].colour = kRed;
    chart.setLegend(0, w.text("@cAnswered", lang));
    chart.setLegend(1, w.text("@cNAnswered", lang));
    for (size_t i = 0; i < stats.units.size(); ++i) {
        chart.setValue(0, static_cast<int>(i), stats.units[i].answered);
        chart.setValue(1, static_cast<int>(i), stats.units[i].unanswered);
        // Point value labels switch on once any unit has an unanswered call, and an earlier true
        // is kept.
        chart.valueLabels = chart.valueLabels || stats.units[i].unanswered > 0;
    }
    labelUnits(chart, stats);
    chart.heading = w.text("@cAnswer", lang);
    chart.axisMax = chart.largestValue();
    chart.axisStep = 10;
    return true;
}

void fillAverageRingChart(StatChart& chart, const AnswerStatistics& stats, int lang)
{
    const WordTable& w = statisticsWords();
    chart.openData(1, static_cast<int>(stats.units.size()));
    const std::string title = w.text("@cAvRing", lang) + " (sec)";
    chart.setLegend(0, title);
    for (size_t i = 0; i < stats.units.size(); ++i)
        chart.setValue(0, static_cast<int>(i), stats.units[i].averageRing);
    labelUnits(chart, stats);
    chart.heading = title;
    chart.axisMax = chart.largestValue();
    chart.axisStep = 10;
}

void fillAverageTalkChart(StatChart& chart, const AnswerStatistics& stats, int lang)
{
    const WordTable& w = statisticsWords();
    chart.openData(1, static_cast<int>(stats.units.size()));
    chart.setLegend(0, w.text("@cAvDur", lang) + " (sec)");
    for (size_t i = 0; i < stats.units.size(); ++i)
        chart.setValue(0, static_cast<int>(i), stats.units[i].averageTalk);
    labelUnits(chart, stats);
    chart.heading = w.text("@cAvDur", lang) + " (min)";
    chart.axisMax = chart.largestValue();
    chart.axisStep = 60;
    // The values stay in seconds, as the legend says; the axis step of 60 is one minute, and the
    // heading says minutes.
    chart.axisScale = 60;
}

}  // namespace klv::statistics
