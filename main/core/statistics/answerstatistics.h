#pragma once
// Answer statistics of the collected incoming calls (gyujti.dbf of a site) per chosen extension:
// answered and unanswered calls, and the average ring and talk time of the answered ones.

#include "main/core/statistics/statchart.h"

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::statistics {

struct AnswerCounts {
    std::string ext;
    int answered = 0;
    int unanswered = 0;
    double averageRing = 0;  // whole seconds, of the answered calls
    double averageTalk = 0;  // whole seconds, of the answered calls
};

struct AnswerStatistics {
    bool anyAnswered = false;         // any answered call in the collected period at all
    std::vector<AnswerCounts> units;  // in the order asked; an extension without calls counts 0
};

AnswerStatistics computeAnswers(Database& site, const std::vector<std::string>& extensions);

// The charts of the three commands. The ratio chart is left as it is (false) when the period
// holds no answered call.
bool fillAnswerRatioChart(StatChart& chart, const AnswerStatistics& stats, int lang);
void fillAverageRingChart(StatChart& chart, const AnswerStatistics& stats, int lang);
void fillAverageTalkChart(StatChart& chart, const AnswerStatistics& stats, int lang);

}  // namespace klv::statistics
