/*
 * Counts calls per day from the outgoing and incoming month tables and draws the counts as two
 * lines. A helper turns a mouse position back into a day. countTraffic fills both counters and the
 * shared scale that drawTrafficGraph divides by, and dateUnderMouse inverts the drawing's
 * horizontal placement.
 */
#include "main/core/trafficgraph/trafficgraph.h"

#include "common/monthtablename.h"
#include "platform/fs/paths.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace klv {

namespace {

constexpr int kMargin = 8;

// Walks back one day at a time from today. Neighbouring days of one month name the same table, and
// the `last` check makes sure that table is queried only once.
void countTables(Database& db, const char* prefix, int days, const Date& today,
                 std::array<int, kGraphMaxDays>& counters, int& scale)
{
    std::string last;
    for (int i = 0; i < days; ++i) {
        const std::string table = prefix + MonthTableName(today.addDays(-i));
        if (table == last || !db.tableExists(table))
            continue;
        last = table;
        try {
            Statement st = db.prepare(R"(SELECT "DDATE", COUNT(*) FROM )" + quoteIdent(table)
                                      + R"( WHERE "DDATE" <= :today GROUP BY "DDATE" ORDER BY "DDATE" DESC)");
            st.bind("today", today);
            while (st.next()) {
                const auto day = st.field(0).date();
                const int count = static_cast<int>(st.field(1).integer());
                if (!day)
                    continue;
                // The index is the call's age in days, so a row dated two days before today lands
                // at index 2. Rows older than the counters still raise the scale.
                const int64_t k = today.dayNumber() - day->dayNumber();
                if (k >= 0 && k < kGraphMaxDays)
                    counters[k] = count;
                scale = std::max(scale, count);
            }
        } catch (const DbError& e) {
            // The graph is drawn every few minutes: a broken table goes to the log, not to a box.
            writeProgramLog(WordTable{{"@cGraph", "Forgalmi grafikon: ", "Traffic graph: ", ""}}.text("@cGraph") + table
                            + ": " + e.what());
        }
    }
}

}  // namespace

TrafficCounts countTraffic(const std::string& datFolder, int days, const Date& today)
{
    TrafficCounts counts;
    days = std::clamp(days, 0, kGraphMaxDays);
    // With no days or no folder, the counts stay zero and the scale stays 1, so the drawing never
    // divides by zero.
    if (days == 0 || !paths::folderExists(datFolder))
        return counts;
    Database db(datFolder);
    countTables(db, "TO", days, today, counts.out, counts.scale);
    countTables(db, "TI", days, today, counts.in, counts.scale);
    return counts;
}

void drawTrafficGraph(QImage& image, const TrafficCounts& counts, int days)
{
    image.fill(Qt::white);
    const int w = image.width();
    const int h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    days = std::clamp(days, 0, kGraphMaxDays);
    const QPointF origin(kMargin, h - kMargin);
    const auto line = [&](const std::array<int, kGraphMaxDays>& counters, const QColor& colour) {
        QPainterPath path(origin);
        for (int i = 0; i < days; ++i) {
            // Day i sits at i/days of the inner width. With a width of 216 and 10 days, day 3 is
            // drawn at 8 + 200*3/10 = 68.
            const int x = static_cast<int>(std::trunc(double(w - 2 * kMargin) * i / days + kMargin));
            // The height is the count's share of the scale, measured up from the bottom margin.
            const int y =
                (h - kMargin) - static_cast<int>(std::trunc(double(h - 2 * kMargin) * counters[i] / counts.scale));
            path.lineTo(x, y);
        }
        p.setPen(QPen(colour, 2));
        p.drawPath(path);
    };
    if (days > 0) {
        line(counts.out, QColor(220, 30, 30));
        line(counts.in, QColor(20, 150, 40));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(kMargin - 4, h - kMargin), QPointF(w - 4, h - kMargin));
    p.drawLine(QPointF(kMargin, h - kMargin + 4), QPointF(kMargin, 4));
}

Date dateUnderMouse(int x, double pixelsPerDay, const Date& today)
{
    // Takes away the margin and half a day's width, clamped at 0. With 20 pixels per day, x = 28
    // gives d = 10, which is half a day, so today's number minus 0.5 truncates to yesterday.
    const int d = std::max(0, x - (static_cast<int>(pixelsPerDay) / 2 + kMargin));
    // The integer part of the fractional day number: any part of a day's width past today's
    // point already names the day before.
    const double day = static_cast<double>(today.dayNumber()) - d / pixelsPerDay;
    return Date::fromDayNumber(static_cast<int64_t>(day));
}

}  // namespace klv
