/*
 * Turns a table's layout into the columns a list writer shows. Each field gets an upper-case name,
 * a kind chosen first by field name and then by declared type, and a heading from the request's
 * words. Which fields show, and in what order, follows one of three paths. The cumulative list
 * shows a fixed set, a request without a job view shows every field in table order, and a job view
 * reorders and filters the call columns. readJobView reads that view from a job's row.
 */
#include "export/core/exportcolumns.h"

#include "platform/store/database.h"
#include "platform/text/ascii.h"

#include <algorithm>

namespace klv::exporter {

namespace {

bool isOneOf(std::string_view field, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), field) != names.end();
}

// The declared type is matched by prefix in any case, so "numeric(10,2)" counts as numeric and
// "CHAR(12)" does not.
bool isNumericType(std::string_view declared)
{
    const std::string t = asciiUppered(declared);
    for (const char* prefix : {"INT", "SMALLINT", "BIGINT", "DECIMAL", "NUMERIC", "FLOAT", "DOUBLE", "REAL", "MONEY"})
        if (t.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Field names are tried before the declared type, so START is a time even when declared as an
// integer, and a field declared DATE is a date whatever its name.
ColumnKind kindOf(const std::string& field, const ColumnInfo& info)
{
    if (isOneOf(field, {"START", "DUR", "RING", "LOCT", "MOBT", "NATT", "INTT"}))
        return ColumnKind::Time;
    if (field == "DDATE" || asciiUppered(info.declaredType) == "DATE")
        return ColumnKind::Date;
    if (isOneOf(field, {"N_VAL", "LOCPR", "MOBPR", "NATPR", "INTPR", "OSSZ"}))
        return ColumnKind::Money;
    if (field == "IMP")
        return ColumnKind::Pulses;
    return isNumericType(info.declaredType) ? ColumnKind::Number : ColumnKind::Character;
}

}  // namespace

bool isCumulativeTable(std::string_view table) { return asciiUppered(table) == "BATGONGY.DBF"; }

// The key is built from the upper-cased field, so "ext" and "EXT" find the same word. With no
// words, or no such word, the field comes back as passed, in its own case.
std::string columnHeading(const ExportRequest& request, std::string_view field)
{
    // The called party's name and address stand where the place text stood.
    const std::string key = "@c" + (asciiUppered(field) == "HIVOTT" ? std::string("AREA") : asciiUppered(field));
    if (request.words)
        if (auto text = request.words->find(key, request.language))
            return *text;
    return std::string(field);
}

ExportColumns LoadExportColumns(Database& db, const ExportRequest& request)
{
    const std::vector<ColumnInfo> info = db.columns(request.table);
    // An empty layout is taken to mean the table is missing.
    if (info.empty())
        throw DbError("no such table: " + request.table);

    ExportColumns out;
    // fieldCount counts every field, so writers can recognise the table's last field even when it
    // is hidden.
    out.fieldCount = static_cast<int>(info.size());
    out.cumulative = isCumulativeTable(request.table);
    std::vector<ExportColumn> fields;
    for (size_t i = 0; i < info.size(); ++i) {
        ExportColumn c;
        c.field = asciiUppered(info[i].name);
        c.index = static_cast<int>(i);
        c.kind = kindOf(c.field, info[i]);
        c.size = info[i].width;
        c.heading = columnHeading(request, c.field);
        out.hasDate = out.hasDate || c.field == "DDATE";
        out.hasStart = out.hasStart || c.field == "START";
        out.hasExp = out.hasExp || c.field == "EXP";
        fields.push_back(std::move(c));
    }

    if (out.cumulative) {
        // The unit code shows only where the list does not mask it; the batch program's lists
        // never do.
        bool masked = false;
        // Only the first row by rowid is read, and an empty table leaves the unit code shown. The
        // cumulative columns keep their table order.
        Statement first = db.prepare("SELECT * FROM " + quoteIdent(request.table) + " ORDER BY rowid LIMIT 1");
        if (first.next())
            masked = !first.field("MASZK").text().empty();
        for (const ExportColumn& c : fields)
            if ((c.field == "EGYSEG" && !masked)
                || isOneOf(c.field,
                           {"NEV", "DUR", "LOCDB", "LOCPR", "LOCT", "MOBDB", "MOBPR", "MOBT", "NATDB", "NATPR", "NATT",
                            "INTDB", "INTPR", "INTT", "DB", "OSSZ"}))
                out.shown.push_back(c);
        return out;
    }

    if (!request.view) {
        // The desktop program hands over exactly the columns its window shows, in their order.
        out.shown = std::move(fields);
        return out;
    }

    // A job's choice: each call column in turn is moved to its position, shifting the others.
    std::vector<bool> visible(fields.size(), false);
    std::vector<size_t> order(fields.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Example: with fields [EXT, DDATE, X] and EXT at position 1, EXT is taken out, leaving
    // [DDATE, X], then put back at 1, giving [DDATE, EXT, X]. A position of 9 is clamped to 2, the
    // end. Call columns the table lacks are skipped, fields that are not call columns stay hidden,
    // and later moves can shift columns placed earlier.
    for (size_t k = 0; k < kCallColumns.size(); ++k) {
        auto at =
            std::find_if(order.begin(), order.end(), [&](size_t f) { return fields[f].field == kCallColumns[k]; });
        if (at == order.end())
            continue;
        const size_t f = *at;
        visible[f] = request.view->visible[k];
        order.erase(at);
        const auto position =
            static_cast<size_t>(std::clamp(request.view->position[k], 0, static_cast<int>(order.size())));
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), f);
    }
    for (size_t f : order)
        if (visible[f])
            out.shown.push_back(fields[f]);
    return out;
}

std::optional<JobView> readJobView(Database& shared, int jobId)
{
    Statement st = shared.prepare("SELECT * FROM \"BATMAIN.DB\" WHERE \"ID\" = :id");
    st.bind("id", jobId);
    if (!st.next())
        return std::nullopt;
    JobView view;
    // Fields V0..V16 and I0..I16 are read by name, one pair per call column.
    for (size_t k = 0; k < kCallColumns.size(); ++k) {
        view.visible[k] = st.field("V" + std::to_string(k)).boolean();
        view.position[k] = static_cast<int>(st.field("I" + std::to_string(k)).integer(static_cast<int64_t>(k)));
    }
    return view;
}

}  // namespace klv::exporter
