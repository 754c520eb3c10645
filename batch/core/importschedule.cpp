/*
 * Decides whether the timed import is due. parseTimeText turns the configured time into seconds,
 * importThresholdSeconds lowers it, and isDue compares the current moment with the last start that
 * markStarted recorded. Daily mode needs a new date and a time of day past the threshold; interval
 * mode needs the milliseconds since the last start to reach it.
 */
#include "batch/core/importschedule.h"

namespace klv::batch {

namespace {

std::optional<int> number(std::string_view part, int max)
{
    // Only one or two digits are taken, so a value above 99 or a sign fails before the max test.
    if (part.empty() || part.size() > 2)
        return std::nullopt;
    int v = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v <= max ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

std::optional<int> parseTimeText(std::string_view text)
{
    const size_t first = text.find(':');
    if (first == std::string_view::npos)
        return std::nullopt;
    const size_t second = text.find(':', first + 1);
    const auto h = number(text.substr(0, first), 23);
    const std::string_view minutes =
        text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    // Minutes must be exactly two digits while hours may be one or two: "7:05" parses, "7:5" does
    // not.
    const auto m = minutes.size() == 2 ? number(minutes, 59) : std::nullopt;
    std::optional<int> s = 0;
    if (second != std::string_view::npos) {
        const std::string_view seconds = text.substr(second + 1);
        s = seconds.size() == 2 ? number(seconds, 59) : std::nullopt;
    }
    if (!h || !m || !s)
        return std::nullopt;
    return *h * 3600 + *m * 60 + *s;
}

int importThresholdSeconds(std::string_view timeText)
{
    // Worked values: unreadable text gives 60, lowered to 1 second; "6:30" gives 23400 - 59 =
    // 23341; "0:00:30" stays 30.
    int t = parseTimeText(timeText).value_or(60);
    if (t >= 60)
        t -= 59;
    return t;
}

bool ImportSchedule::isDue(ImportMode mode, std::string_view timeText, const DateTime& now) const
{
    const int threshold = importThresholdSeconds(timeText);
    switch (mode) {
    case ImportMode::Off:
        return false;
    case ImportMode::Daily:
        // The time test is strict: at exactly the threshold the import is not yet due.
        return (!lastDate_ || *lastDate_ != now.date) && now.time.msecs > threshold * 1000;
    case ImportMode::Interval: {
        // Before the first markStarted, lastMoment_ lies in 1899, so the elapsed time is huge and
        // interval mode is due at once.
        const int64_t elapsedMs = (now.date.dayNumber() - lastMoment_.date.dayNumber()) * int64_t{86400000}
            + now.time.msecs - lastMoment_.time.msecs;
        return elapsedMs >= int64_t{threshold} * 1000;
    }
    }
    return false;
}

void ImportSchedule::markStarted(const DateTime& now)
{
    lastMoment_ = now;
    lastDate_ = now.date;
}

}  // namespace klv::batch
