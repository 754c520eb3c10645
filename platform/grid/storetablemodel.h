#pragma once
// The data-aware grid's model: the rows of a table (editable, row by row) or of a query (read
// only) of one folder's table store, shown through columns that give each field its title,
// display width and text. Rows are read at reload(); edits are written when a row is posted.

// moc cannot read the C++20 library headers that the value types bring in.
#ifndef Q_MOC_RUN
#include "platform/grid/columntext.h"
#include "platform/rights/rightproof.h"
#include "platform/store/value.h"
#endif

#include <QAbstractTableModel>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace klv {

class Database;

struct GridColumn {
    GridColumn() = default;
    GridColumn(std::string fieldName, std::string titleText, int widthChars = 0)
        : field(std::move(fieldName)), title(std::move(titleText)), width(widthChars)
    {
    }
    GridColumn& withDisplay(std::function<std::string(const Value&)> f)
    {
        display = std::move(f);
        return *this;
    }
    GridColumn& withParse(std::function<Value(const std::string&)> f)
    {
        parse = std::move(f);
        return *this;
    }
    GridColumn& withKind(ColumnKind k)
    {
        kind = k;
        return *this;
    }
    GridColumn& asReadOnly()
    {
        readOnly = true;
        return *this;
    }

    std::string field;  // the statement's column
    std::string title;
    int width = 0;  // display width in characters; 0: the column's CHAR width, else its title's
    // The shown text of a value; unset: valueText by the column's kind.
    std::function<std::string(const Value&)> display;
    // The value an edited text gives; unset: textValue by the column's kind. Throws
    // std::invalid_argument for a text that is refused.
    std::function<Value(const std::string&)> parse;
    bool readOnly = false;
    // The kind of its values; unset: a table column's declared type, a query column's Text.
    std::optional<ColumnKind> kind;
};

class StoreTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        FieldNameRole = Qt::UserRole + 1,  // header: the column's field name
        DisplayWidthRole,                  // header: the display width in characters
    };

    explicit StoreTableModel(QObject* parent = nullptr);

    // The rows of a table of folder, in table order (or by the fields of orderBy), editable: with
    // the proof of the entry that guards the table.
    // Columns whose width is 0 take the width of their CHAR column. Reads at once; throws DbError.
    void setTable(AnyRight, const std::string& folder, const std::string& table, std::vector<GridColumn> columns,
                  const std::vector<std::string>& orderBy = {});
    // The rows of a statement, read only; a column of it named rowid (shown or not) is each row's
    // id. Reads at once; throws DbError.
    void setQuery(const std::string& folder, const std::string& sql, const Params& params,
                  std::vector<GridColumn> columns);
    // Reads the rows again (an edit in progress is dropped). Throws DbError.
    void reload();
    // No statement, no rows ("closed").
    void close();
    bool isOpen() const { return open_; }

    const std::string& folder() const { return folder_; }
    const std::string& table() const { return table_; }
    const std::vector<GridColumn>& gridColumns() const { return columns_; }
    int columnIndex(std::string_view field) const;  // -1 when not shown
    ColumnKind kindOf(int column) const;

    // The stored value and the shown text of a cell (an edited cell shows its edit).
    Value value(int row, int column) const;
    Value value(int row, std::string_view field) const;
    std::string displayText(int row, int column) const;
    int64_t rowId(int row) const;
    // The row holding a rowid, -1 when none.
    int rowOfId(int64_t id) const;

    // Row editing: edit() opens a row for edits, setData() stages them, post() writes them,
    // cancel() drops them. Only a table's rows can be edited.
    bool canEdit() const { return !table_.empty(); }
    int editRow() const { return editRow_; }
    bool modified() const { return !pending_.empty(); }
    void edit(int row);
    // A new, empty row at the end, open for edits; post() inserts it, cancel() drops it.
    void appendRow();
    bool editingNewRow() const { return editRow_ >= 0 && rows_[static_cast<size_t>(editRow_)].id == 0; }
    // Writes the staged edits of the edit row; throws DbError. Ends the edit state.
    void post();
    // The rule of the table's rows, which post() runs in the write's transaction before a row
    // is written: rowId is the row's id (0 for a new row), value a field's value as it is about
    // to be stored (NULL for a field the grid does not show). It throws to refuse the row;
    // nothing is written then and the edits stay staged.
    using RowCheck =
        std::function<void(Database& db, int64_t rowId, const std::function<Value(std::string_view field)>& value)>;
    void setRowCheck(RowCheck check) { rowCheck_ = std::move(check); }
    void cancel();
    // Deletes rows (indexes into the model) in one transaction and takes them out of the
    // model; throws DbError (nothing is deleted then).
    void deleteRows(std::vector<int> rows);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stages an edit of the edit row. A text that the column refuses (no value of its kind, or
    // longer than its CHAR width) is not staged: the model emits editRefused with the reason and
    // returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void editRefused(const QString& reason);
    void editStateChanged();

private:
    void read();

    std::string folder_;
    std::string table_;
    std::string sql_;
    Params params_;
    bool open_ = false;
    std::vector<GridColumn> columns_;
    std::vector<ColumnKind> kinds_;
    std::vector<int> textWidths_;  // per column: the CHAR width of its table column, 0 none
    struct Row {
        int64_t id = 0;
        std::vector<Value> values;
    };
    std::vector<Row> rows_;
    int editRow_ = -1;
    std::map<int, Value> pending_;  // column -> staged value
    RowCheck rowCheck_;
};

}  // namespace klv
