/*
 * Turns a store table or a grid model into an ExportData, which is a column list plus a function
 * giving each cell's text; exportText walks that to build the separated file text. The table
 * builder reads every row up front, and its text function formats the stored values by column
 * kind. The model builder reads cells from the model only when asked, so the model must outlive
 * the returned data.
 */
#include "platform/tableio/tableexport.h"

#include "platform/grid/columntext.h"
#include "platform/grid/storetablemodel.h"
#include "platform/store/database.h"
#include "platform/text/delimited.h"

#include <memory>

namespace klv {

namespace {

constexpr char kSeparator = ';';
constexpr const char* kLineEnd = "\r\n";

}  // namespace

ExportData tableExportData(Database& db, const std::string& table)
{
    ExportData data;
    const std::vector<ColumnInfo> columns = db.columns(table);
    if (columns.empty())
        throw DbError("Table not found: " + table);
    // Held by shared_ptr so that the text lambda keeps the rows and kinds alive after this
    // function returns and when ExportData is copied.
    auto kinds = std::make_shared<std::vector<ColumnKind>>();
    std::string list;
    for (const ColumnInfo& c : columns) {
        const ColumnKind kind = columnKind(c.declaredType);
        kinds->push_back(kind);
        data.columns.push_back({c.name, kind == ColumnKind::Text, false});
        list += (list.empty() ? "" : ", ") + quoteIdent(c.name);
    }
    auto rows = std::make_shared<std::vector<std::vector<Value>>>();
    // The columns are named one by one so that field indexes match those of columns and kinds.
    Statement st = db.prepare("SELECT " + list + " FROM " + quoteIdent(table) + " ORDER BY rowid");
    while (st.next()) {
        std::vector<Value> row;
        for (size_t i = 0; i < columns.size(); ++i)
            row.push_back(st.field(static_cast<int>(i)).value());
        rows->push_back(std::move(row));
    }
    data.rowCount = static_cast<int>(rows->size());
    data.text = [rows, kinds](int r, int c) { return valueText((*rows)[r][c], (*kinds)[c]); };
    return data;
}

ExportData modelExportData(const StoreTableModel& model)
{
    ExportData data;
    const auto& columns = model.gridColumns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        data.columns.push_back({columns[c].field, model.kindOf(c) == ColumnKind::Text, false});
    }
    data.rowCount = model.rowCount();
    data.text = [&model](int r, int c) { return model.displayText(r, c); };
    return data;
}

std::string exportText(const ExportData& data, bool withCalculated)
{
    std::string out;
    const int last = static_cast<int>(data.columns.size()) - 1;
    const auto line = [&](const std::function<std::string(int)>& cell) {
        for (int c = 0; c <= last; ++c) {
            const ExportColumn& col = data.columns[c];
            // With columns A, B and C, where C is calculated and withCalculated is false, each
            // line is "A;B;" then CR LF, since only index 2 leaves out the separator.
            if (col.calculated && !withCalculated)
                continue;
            out += delimitedValue(cell(c), kSeparator, col.isString);
            if (c != last)
                out += kSeparator;
        }
        out += kLineEnd;
    };
    line([&](int c) { return data.columns[c].name; });
    for (int r = 0; r < data.rowCount; ++r)
        line([&](int c) { return data.text(r, c); });
    return out;
}

}  // namespace klv
