/*
 * Reads the current versions of one unit kind under a group into UnitRow values, and turns those
 * rows into the texts that the list's views, details cells and search use. unitList picks a fixed
 * column set per kind, so fields 0, 1 and 8 are always key, name and rowid. The per-kind fields
 * between them fill UnitRow::cols in the order that detailCells and compareUnits later read by
 * index. findUnit and deleteUnits work on the table directly, not on loaded rows.
 */
#include "plugins/dept/core/unitlist.h"

#include "common/timetext.h"
#include "platform/grid/columntext.h"
#include "platform/rules/shownunits.h"
#include "platform/rules/unitversion.h"
#include "platform/store/database.h"

#include <QString>

#include <cmath>

namespace klv::dept {

namespace {

std::string numberText(const Field& f) { return f.isNull() ? std::string() : valueText(f.value(), ColumnKind::Number); }

// Joins both address lines with one space and strips spaces from the ends only, so an empty first
// line gives just the second line; blanks inside are kept.
std::string address(const Field& cim1, const Field& cim2)
{
    std::string a = cim1.text() + " " + cim2.text();
    while (!a.empty() && a.back() == ' ')
        a.pop_back();
    while (!a.empty() && a.front() == ' ')
        a.erase(a.begin());
    return a;
}

// The default group is the empty string and matches blank group fields; any other group uses :grp,
// which unitList binds only in that case.
std::string groupCondition(const UnitKindInfo& k, const std::string& group)
{
    const std::string field = quoteIdent(k.groupField);
    return group.empty() ? blankSql(field) : field + " = :grp";
}

// Rounds a stored number of seconds, so "59.6" gives 60; text that is not a number reads as 0.
int seconds(const std::string& text)
{
    const double v = std::atof(text.c_str());
    return static_cast<int>(std::lround(v));
}

const std::string& wordAt(const std::vector<std::string>& words, size_t index)
{
    // Static, so the reference returned for an index past the word table stays valid after the
    // call.
    static const std::string empty;
    return index < words.size() ? words[index] : empty;
}

}  // namespace

const std::string& UnitRow::column(int index) const
{
    static const std::string empty;
    if (index == 0)
        return key;
    if (index == 1)
        return name;
    const size_t i = static_cast<size_t>(index - 2);
    return index >= 2 && i < cols.size() ? cols[i] : empty;
}

std::vector<UnitRow> unitList(Database& site, const UnitListQuery& q)
{
    const UnitKindInfo& k = kindInfo(q.kind);
    std::string sql;
    // Trunk lines are never filtered by node, so a node filter applies only to extensions and PIN
    // codes.
    const bool byNode = q.kind != UnitKind::Trunks && q.nodeFilter >= 0;
    switch (q.kind) {
    case UnitKind::Extensions:
        sql =
            R"(SELECT "Mellek", "Nev", "ImpDij", "Cim1", "Cim2", "Fizmod", "Elof", "LastCall", rowid FROM "mellek.dbf")";
        break;
    case UnitKind::Pins:
        sql = R"(SELECT "Kod", "Nev", "Torzsszam", "ImpDij", "Cim1", "Cim2", "Fizmod", NULL, rowid FROM "pinkod.dbf")";
        break;
    case UnitKind::Trunks:
        sql = R"(SELECT "Port", "Telszam", "Imp", "TMin", "levon", "TMax", "Elofiz", NULL, rowid FROM "pabx4.dbf")";
        break;
    }
    // A last day left empty is the current version's, as the table's rule and pricing read it.
    sql += " WHERE " + currentVersionSql("\"Valid\"") + " AND " + groupCondition(k, q.group);
    if (byNode)
        sql += " AND \"Nod\" = :nod";
    // Ordering by rowid after the key keeps doubled current versions of one key in a fixed order.
    sql += " ORDER BY " + quoteIdent(k.keyField) + ", rowid";

    Statement st = site.prepare(sql);
    if (!q.group.empty())
        st.bind("grp", q.group);
    if (byNode)
        st.bind("nod", q.nodeFilter);

    std::vector<UnitRow> rows;
    while (st.next()) {
        UnitRow r;
        r.key = st.field(0).text();
        r.name = st.field(1).text();
        r.rowId = st.field(8).integer();
        switch (q.kind) {
        case UnitKind::Extensions: {
            r.cols = {numberText(st.field(2)), address(st.field(3), st.field(4)), st.field(5).text(),
                      numberText(st.field(6))};
            r.icon = UnitIcon::Extension;
            const auto lastCall = st.field(7).date();
            // Field 7 is LastCall for extensions only. Example: with a last call on day D and
            // extWatch 30, the extension is marked idle once now is later than day D+30 with an
            // empty time part; an extension with no last call is marked idle at once.
            if (!lastCall || DateTime{lastCall->addDays(q.extWatch), {}} < q.now)
                r.icon = UnitIcon::IdleExtension;
            break;
        }
        case UnitKind::Pins:
            r.cols = {st.field(2).text(), numberText(st.field(3)), address(st.field(4), st.field(5)),
                      st.field(6).text()};
            r.icon = UnitIcon::Pin;
            break;
        case UnitKind::Trunks:
            // Writes the measured flag as "True" or "False", the exact text detailCells tests to
            // pick the mode word.
            r.cols = {st.field(2).boolean() ? "True" : "False", numberText(st.field(3)), numberText(st.field(4)),
                      numberText(st.field(5)), numberText(st.field(6))};
            r.icon = UnitIcon::Trunk;
            break;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string payModeWord(const std::string& letter, const UnitWords& words)
{
    if (letter == "A")
        return wordAt(words.payModes, 1);
    if (letter == "C")
        return wordAt(words.payModes, 2);
    return wordAt(words.payModes, 0);
}

std::vector<std::string> detailCells(const UnitRow& row, UnitKind kind, const UnitWords& words)
{
    switch (kind) {
    case UnitKind::Extensions:
        // Column 4 of an extension and column 5 of a PIN code hold the Fizmod letter, turned into
        // its word here.
        return {row.name, row.column(2), row.column(3), payModeWord(row.column(4), words), row.column(5)};
    case UnitKind::Pins:
        return {row.name, row.column(2), row.column(3), row.column(4), payModeWord(row.column(5), words)};
    case UnitKind::Trunks:
        return {row.name,
                wordAt(words.useModes, row.column(2) == "True" ? 1 : 0),
                SecToTimeStr(seconds(row.column(3))),
                SecToTimeStr(seconds(row.column(4))),
                SecToTimeStr(seconds(row.column(5))),
                row.column(6)};
    }
    return {};
}

std::string itemCaption(const UnitRow& row, UnitView view)
{
    switch (view) {
    case UnitView::Details:
        return row.key;
    case UnitView::LargeIcons:
        return "[" + row.key + "]\n" + row.name;
    case UnitView::SmallIcons:
    case UnitView::List:
        break;
    }
    return "[" + row.key + "] " + row.name;
}

int compareUnits(const UnitRow& a, const UnitRow& b, int column, int sign)
{
    // A further column that either row lacks makes the two rows equal; key and name are always
    // compared.
    if (column >= 2 && (column >= a.colCount() || column >= b.colCount()))
        return 0;
    const int c =
        QString::localeAwareCompare(QString::fromStdString(a.column(column)), QString::fromStdString(b.column(column)));
    // The comparison result is cut to -1, 0 or 1 before sign flips it for a descending order.
    return sign * (c < 0 ? -1 : c > 0 ? 1 : 0);
}

int findByNamePrefix(const std::vector<UnitRow>& rows, const std::string& typed, int start, bool wrap)
{
    const int n = static_cast<int>(rows.size());
    if (n == 0)
        return -1;
    const QString prefix = QString::fromStdString(typed).toUpper();
    if (start < 0 || start >= n)
        start = 0;
    // Each row is looked at no more than once. With n 5, start 3 and wrap set, the order is 3, 4,
    // 0, 1, 2; without wrap the search stops after row 4. An empty typed text matches the first
    // row looked at.
    for (int step = 0; step < n; ++step) {
        const int i = start + step;
        if (i >= n && !wrap)
            break;
        const int row = i % n;
        if (QString::fromStdString(rows[static_cast<size_t>(row)].name).toUpper().startsWith(prefix))
            return row;
    }
    return -1;
}

std::optional<FoundUnit> findUnit(Database& site, UnitKind kind, const std::string& text)
{
    const UnitKindInfo& k = kindInfo(kind);
    Statement st =
        site.prepare("SELECT " + quoteIdent(k.groupField) + ", " + quoteIdent(k.keyField) + " FROM "
                     + quoteIdent(k.table) + " WHERE " + quoteIdent(k.keyField) + " LIKE :pattern ESCAPE '\\' OR "
                     + quoteIdent(k.nameField) + " LIKE :pattern ESCAPE '\\' ORDER BY rowid LIMIT 1");
    // escapeLike and the ESCAPE clause make % and _ in the typed text match literally; the one
    // pattern is tested against both key and name.
    st.bind("pattern", "%" + escapeLike(text) + "%");
    if (!st.next())
        return std::nullopt;
    return FoundUnit{st.field(0).text(), st.field(1).text()};
}

std::vector<ChosenUnit> deleteUnits(Database& site, UnitKind kind, const std::vector<ChosenUnit>& units)
{
    const UnitKindInfo& k = kindInfo(kind);
    return deleteShownUnits(site, k.table, k.keyField, k.nameField, units);
}

}  // namespace klv::dept
