/*
 * Keeps a snapshot of a statement's rows in rows_, read by read() whenever setTable, setQuery or
 * reload runs, and serves it to Qt views as a flat table. Only table models edit: edit() or
 * appendRow() picks the one edit row, setData() stages parsed values in pending_ by column, and
 * post() writes them in one transaction and reads the stored row back, while cancel() drops them.
 * value() and displayText() show staged values over stored ones. Row ids come from rowid, and id 0
 * marks an appended row not yet inserted.
 */
#include "platform/grid/storetablemodel.h"

#include "common/utf8text.h"
#include "platform/grid/refusaltexts.h"
#include "platform/store/database.h"
#include "platform/store/textclean.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace klv {

StoreTableModel::StoreTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void StoreTableModel::setTable(AnyRight, const std::string& folder, const std::string& table,
                               std::vector<GridColumn> columns, const std::vector<std::string>& orderBy)
{
    // Opened only to look up each field's declared type and width; read() opens its own
    // connection.
    Database db(folder);
    kinds_.clear();
    textWidths_.clear();
    for (GridColumn& c : columns) {
        const ColumnInfo* info = db.column(table, c.field);
        if (!info)
            throw DbError("No field " + c.field + " in " + table);
        if (c.width == 0)
            c.width = info->width;
        // An explicit kind wins over the one derived from the declared type.
        kinds_.push_back(c.kind.value_or(columnKind(info->declaredType)));
        textWidths_.push_back(info->width);
    }
    std::string list;
    for (const GridColumn& c : columns)
        list += ", " + quoteIdent(c.field);
    folder_ = folder;
    table_ = table;
    std::string order;
    for (const std::string& field : orderBy)
        order += quoteIdent(field) + ", ";
    // Fields a, b with orderBy x give SELECT rowid, a, b FROM t ORDER BY x, rowid (names quoted).
    // The trailing rowid fixes the order of rows with equal sort fields and is the whole order
    // when orderBy is empty.
    sql_ = "SELECT rowid" + list + " FROM " + quoteIdent(table) + " ORDER BY " + order + "rowid";
    params_.clear();
    // Moved only after the loop has filled in widths.
    columns_ = std::move(columns);
    reload();
}

void StoreTableModel::setQuery(const std::string& folder, const std::string& sql, const Params& params,
                               std::vector<GridColumn> columns)
{
    kinds_.clear();
    for (const GridColumn& c : columns)
        kinds_.push_back(c.kind.value_or(ColumnKind::Text));
    folder_ = folder;
    // An empty table_ makes canEdit false, so a query's rows stay read only.
    table_.clear();
    sql_ = sql;
    params_ = params;
    columns_ = std::move(columns);
    reload();
}

void StoreTableModel::reload()
{
    // The reset spans the whole read, so views never see half-read rows.
    beginResetModel();
    editRow_ = -1;
    pending_.clear();
    rows_.clear();
    open_ = false;
    try {
        read();
        open_ = true;
    } catch (...) {
        rows_.clear();
        endResetModel();
        emit editStateChanged();
        throw;
    }
    endResetModel();
    emit editStateChanged();
}

void StoreTableModel::read()
{
    Database db(folder_);
    Statement st = db.prepare(sql_);
    st.bindAll(params_);
    std::vector<int> at;
    const int offset = table_.empty() ? 0 : 1;  // a table's statement has the rowid first
    for (const GridColumn& c : columns_) {
        int index = -1;
        // Matches names ignoring case; for a table the search starts after the leading rowid.
        for (int i = offset; i < st.columnCount(); ++i)
            if (equalsNoCase(st.columnName(i), c.field)) {
                index = i;
                break;
            }
        if (index < 0)
            throw DbError("No field " + c.field + " in the statement");
        at.push_back(index);
    }
    // A statement's column named rowid gives its rows their ids, as a table's rowid does.
    int idAt = table_.empty() ? -1 : 0;
    // For a query the first column named rowid wins; the loop stops once idAt is set.
    for (int i = 0; i < st.columnCount() && idAt < 0; ++i)
        if (equalsNoCase(st.columnName(i), "rowid"))
            idAt = i;
    int64_t serial = 0;
    while (st.next()) {
        Row r;
        // Without a rowid column rows are numbered 1, 2, 3 in read order; starting at 1 keeps id 0
        // for a new, unposted row.
        r.id = idAt >= 0 ? st.field(idAt).integer() : ++serial;
        r.values.reserve(at.size());
        for (int i : at)
            r.values.push_back(st.field(i).value());
        rows_.push_back(std::move(r));
    }
}

void StoreTableModel::close()
{
    beginResetModel();
    rows_.clear();
    pending_.clear();
    editRow_ = -1;
    open_ = false;
    endResetModel();
    emit editStateChanged();
}

int StoreTableModel::columnIndex(std::string_view field) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (equalsNoCase(columns_[i].field, field))
            return static_cast<int>(i);
    return -1;
}

ColumnKind StoreTableModel::kindOf(int column) const
{
    return column >= 0 && column < static_cast<int>(kinds_.size()) ? kinds_[column] : ColumnKind::Text;
}

Value StoreTableModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return Value();
    // Only the edit row has staged values, and a staged value hides the stored one.
    if (row == editRow_)
        if (auto it = pending_.find(column); it != pending_.end())
            return it->second;
    return rows_[row].values[column];
}

Value StoreTableModel::value(int row, std::string_view field) const { return value(row, columnIndex(field)); }

std::string StoreTableModel::displayText(int row, int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    const Value v = value(row, column);
    const GridColumn& c = columns_[column];
    return c.display ? c.display(v) : valueText(v, kindOf(column));
}

// Out of range gives 0, the same id as a new row.
int64_t StoreTableModel::rowId(int row) const { return row >= 0 && row < rowCount() ? rows_[row].id : 0; }

int StoreTableModel::rowOfId(int64_t id) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

void StoreTableModel::edit(int row)
{
    // Opening the row already open keeps its staged edits; any other row first drops them through
    // cancel().
    if (!canEdit() || row < 0 || row >= rowCount() || row == editRow_)
        return;
    cancel();
    editRow_ = row;
    emit editStateChanged();
}

void StoreTableModel::appendRow()
{
    if (!canEdit())
        return;
    // cancel() runs before rowCount() is taken, because it may remove an appended row and shorten
    // rows_.
    cancel();
    const int row = rowCount();
    beginInsertRows({}, row, row);
    // Id 0 marks the row as new; every value starts NULL.
    rows_.push_back(Row{0, std::vector<Value>(columns_.size())});
    endInsertRows();
    editRow_ = row;
    emit editStateChanged();
}

void StoreTableModel::post()
{
    if (editRow_ < 0)
        return;
    std::optional<Database> db;
    std::optional<Transaction> tx;
    // An existing row with nothing staged touches no store, and post() only ends the edit state.
    if (editingNewRow() || !pending_.empty()) {
        db.emplace(folder_);
        tx.emplace(*db);
        // Runs inside the transaction before any write; if it throws, commit is never reached and
        // editRow_ and pending_ stay as they were.
        if (rowCheck_)
            rowCheck_(*db, rows_[static_cast<size_t>(editRow_)].id, [this](std::string_view field) {
                const int c = columnIndex(field);
                if (c < 0)
                    return Value();
                const auto staged = pending_.find(c);
                return staged != pending_.end() ? staged->second : rows_[static_cast<size_t>(editRow_)].values[c];
            });
    }
    if (editingNewRow()) {
        std::string names, values;
        Params params;
        // pending_ is ordered by column, so staged columns 0 and 2 give (f0, f2) VALUES (:v0, :v2)
        // with parameters v0 and v2.
        for (const auto& [column, v] : pending_) {
            const std::string name = "v" + std::to_string(column);
            names += (names.empty() ? "" : ", ") + quoteIdent(columns_[column].field);
            values += (values.empty() ? ":" : ", :") + name;
            params.emplace_back(name, v);
        }
        // A new row with nothing staged is still inserted, with the table's defaults.
        if (names.empty())
            db->execute("INSERT INTO " + quoteIdent(table_) + " DEFAULT VALUES");
        else
            db->execute("INSERT INTO " + quoteIdent(table_) + " (" + names + ") VALUES (" + values + ")", params);
        // Read before the commit, on the connection that inserted.
        const int64_t id = db->lastInsertRowId();
        tx->commit();
        rows_[static_cast<size_t>(editRow_)].id = id;
        pending_.clear();
        // What the store keeps is what the grid shows next.
        Statement st = db->prepare("SELECT * FROM " + quoteIdent(table_) + " WHERE rowid = :klv_row");
        st.bind("klv_row", rows_[static_cast<size_t>(editRow_)].id);
        // Each shown field is read back by name; if the row is not found, the values stay as the
        // grid had them.
        if (st.next())
            for (size_t c = 0; c < columns_.size(); ++c)
                rows_[static_cast<size_t>(editRow_)].values[c] = st.field(columns_[c].field).value();
        const int row = editRow_;
        editRow_ = -1;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        emit editStateChanged();
        return;
    }
    if (!pending_.empty()) {
        std::string sets;
        Params params;
        for (const auto& [column, v] : pending_) {
            const std::string name = "v" + std::to_string(column);
            sets += (sets.empty() ? "" : ", ") + quoteIdent(columns_[column].field) + " = :" + name;
            params.emplace_back(name, v);
        }
        params.emplace_back("klv_row", rows_[editRow_].id);
        db->execute("UPDATE " + quoteIdent(table_) + " SET " + sets + " WHERE rowid = :klv_row", params);
        tx->commit();
        // What the store keeps (texts trimmed, cut to width) is what the grid shows next.
        Statement st = db->prepare("SELECT * FROM " + quoteIdent(table_) + " WHERE rowid = :klv_row");
        st.bind("klv_row", rows_[editRow_].id);
        if (st.next())
            for (size_t c = 0; c < columns_.size(); ++c)
                rows_[editRow_].values[c] = st.field(columns_[c].field).value();
    }
    // Saved before editRow_ resets, so the signal covers the posted row.
    const int row = editRow_;
    pending_.clear();
    editRow_ = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit editStateChanged();
}

void StoreTableModel::cancel()
{
    if (editRow_ < 0)
        return;
    // A new row was never written, so cancelling takes it out of the model.
    if (editingNewRow()) {
        const int added = editRow_;
        pending_.clear();
        // editRow_ is already -1 when views learn of the removal.
        editRow_ = -1;
        beginRemoveRows({}, added, added);
        rows_.erase(rows_.begin() + added);
        endRemoveRows();
        emit editStateChanged();
        return;
    }
    const int row = editRow_;
    pending_.clear();
    editRow_ = -1;
    // Views repaint the row with its stored values.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit editStateChanged();
}

void StoreTableModel::deleteRows(std::vector<int> rows)
{
    if (!canEdit())
        return;
    // Sorted, deduplicated and cut to valid indexes: {5, 2, 5, -1} becomes {2, 5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= rowCount(); }),
               rows.end());
    if (rows.empty())
        return;
    cancel();
    {
        Database db(folder_);
        Transaction tx(db);
        Statement del = db.prepare("DELETE FROM " + quoteIdent(table_) + " WHERE rowid = :klv_row");
        // One prepared statement is rebound for each row; an error in any run leaves the
        // transaction uncommitted and the model unchanged.
        for (int r : rows) {
            del.bind("klv_row", rows_[r].id);
            del.run();
        }
        tx.commit();
    }
    // Removed from the highest index down, so the indexes still to remove stay valid: {2, 5}
    // removes 5, then 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        beginRemoveRows({}, *it, *it);
        rows_.erase(rows_.begin() + *it);
        endRemoveRows();
    }
}

int StoreTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StoreTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant StoreTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(displayText(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) {
        const ColumnKind k = kindOf(index.column());
        if (k == ColumnKind::Integer || k == ColumnKind::Number)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant StoreTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& c = columns_[section];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(c.title.empty() ? c.field : c.title);
    case FieldNameRole:
        return QString::fromStdString(c.field);
    case DisplayWidthRole:
        // setTable has already replaced a 0 width with the CHAR width; a width still 0 falls back
        // to the title's length in UTF-16 units.
        return c.width > 0 ? c.width : static_cast<int>(QString::fromStdString(c.title).size());
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

Qt::ItemFlags StoreTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only cells of the edit row, in writable columns, can be edited.
    if (index.isValid() && index.row() == editRow_ && !columns_[index.column()].readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool StoreTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() != editRow_ || columns_[index.column()].readOnly)
        return false;
    const std::string text = value.toString().toStdString();
    // Confirming the shown text stages nothing, so an untouched row posts no write.
    if (text == displayText(index.row(), index.column()))
        return true;  // unchanged
    const GridColumn& c = columns_[index.column()];
    Value v;
    try {
        v = c.parse ? c.parse(text) : textValue(text, kindOf(index.column()));
    } catch (const std::invalid_argument& e) {
        // A parse refusal reaches the view through editRefused, and nothing is staged.
        emit editRefused(QString::fromStdString(e.what()));
        return false;
    }
    // The store would cut a longer text to its column: refused, so that what is shown is kept.
    const size_t column = static_cast<size_t>(index.column());
    // Only string values of columns with a known width are measured, after cleanColumnText, in the
    // length utf8Length gives.
    if (const auto* typed = std::get_if<std::string>(&v.storage()); typed && column < textWidths_.size()
        && textWidths_[column] > 0
        && utf8Length(cleanColumnText(*typed, 0)) > static_cast<size_t>(textWidths_[column])) {
        emit editRefused(QString::fromStdString(tooLongText(*typed, textWidths_[column])));
        return false;
    }
    // A later edit of the same column replaces the earlier staged value.
    pending_[index.column()] = v;
    emit dataChanged(index, index);
    emit editStateChanged();
    return true;
}

}  // namespace klv
