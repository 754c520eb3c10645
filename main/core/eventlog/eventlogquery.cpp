/*
 * Builds the SQL and the filter choices for browsing the event log table, and its plain-text
 * export. logFilterValues lists the distinct values a filter can offer. logQuery turns the values
 * picked from that list into a WHERE clause with named parameters. logExportText lays the shown
 * rows out in fixed-width columns.
 */
#include "main/core/eventlog/eventlogquery.h"

#include "platform/grid/columntext.h"
#include "platform/store/database.h"

#include <QString>

#include <algorithm>
#include <stdexcept>

namespace klv {

namespace {

constexpr const char* kBase = R"(SELECT "DT", "USR", "EVT" FROM "log.db")";

std::string padded(const std::string& text, int width)
{
    // Pads with spaces up to width but never cuts, so a longer text pushes the next column right.
    return QString::fromStdString(text).leftJustified(width, QLatin1Char(' '), false).toStdString();
}

}  // namespace

std::vector<std::string> logFilterValues(Database& db, LogFilterKind kind)
{
    std::string sql;
    switch (kind) {
    case LogFilterKind::Period:
        // Only the first ten characters of DT are taken; they are then turned into the date text
        // the grid shows.
        sql = R"(SELECT DISTINCT substr("DT", 1, 10) FROM "log.db" WHERE "DT" IS NOT NULL)";
        break;
    case LogFilterKind::User:
        sql = R"(SELECT DISTINCT "USR" FROM "log.db")";
        break;
    case LogFilterKind::Event:
        sql = R"(SELECT DISTINCT "EVT" FROM "log.db")";
        break;
    }
    std::vector<std::string> values;
    Statement st = db.prepare(sql);
    while (st.next()) {
        std::string v = st.field(0).text();
        if (kind == LogFilterKind::Period)
            v = valueText(Value(v), ColumnKind::Date);
        values.push_back(std::move(v));
    }
    // Sorted as text in their shown form; unique needs this order to drop the repeats.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

LogQuery logQuery() { return {kBase, {}}; }

LogQuery logQuery(LogFilterKind kind, const std::vector<std::string>& selected)
{
    if (selected.empty())
        return logQuery();
    LogQuery q;
    // The period runs from the first to the last selected date, both included, so days in between
    // that were not picked match too; the first selected item must be the earliest.
    if (kind == LogFilterKind::Period) {
        const Value first = textValue(selected.front(), ColumnKind::Date);
        const Value last = textValue(selected.back(), ColumnKind::Date);
        // A selected text that does not parse as a date throws std::invalid_argument.
        if (first.isNull() || last.isNull())
            throw std::invalid_argument("'' is not a date");
        q.sql = std::string(kBase) + R"( WHERE substr("DT", 1, 10) BETWEEN :prm0 AND :prm1)";
        q.params = {{"prm0", first}, {"prm1", last}};
        return q;
    }
    const char* column = kind == LogFilterKind::User ? "\"USR\"" : "\"EVT\"";
    std::string list;
    bool empty = false;
    // Each value gets its own parameter, prm0, prm1 and so on. Selecting "x" and "" gives IN
    // (:prm0,:prm1) OR the column IS NULL.
    for (size_t i = 0; i < selected.size(); ++i) {
        const std::string name = "prm" + std::to_string(i);
        list += (i ? "," : "") + (":" + name);
        q.params.emplace_back(name, selected[i]);
        empty = empty || selected[i].empty();
    }
    // The store keeps an empty text as NULL: the empty value stands for those rows.
    q.sql = std::string(kBase) + " WHERE " + column + " IN (" + list + ")"
        + (empty ? std::string(" OR ") + column + " IS NULL" : std::string());
    return q;
}

std::string logExportText(const std::string& dtLabel, const std::string& usrLabel, const std::string& evtLabel,
                          const std::vector<LogRow>& rows)
{
    // The first two columns are 22 and 42 characters wide, and a rule of 78 dashes follows the
    // header; every line ends in CRLF.
    std::string out = padded(dtLabel, 22) + padded(usrLabel, 42) + evtLabel + "\r\n";
    out += std::string(78, '-') + "\r\n";
    for (const LogRow& r : rows)
        out += padded(r.dt, 22) + padded(r.usr, 42) + r.evt + "\r\n";
    return out;
}

}  // namespace klv
