// The grid model of a call list: the rows of a ListRows, each field shown as the list windows
// show it (names, masks and customer look-up through the data module's display texts), with the
// calls whose mark is not yet in the customer-number register drawn red.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/calls/callfieldtext.h"
#include "main/core/calls/lookups.h"
#include "main/core/lists/listrows.h"
#endif

#include <QAbstractTableModel>

#include <map>
#include <memory>
#include <string>

namespace klv {

class ListTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListTableModel(QObject* parent = nullptr);
    ~ListTableModel() override;

    // Opens a list table; throws DbError when it cannot be opened as a list.
    void open(const std::string& folder, const std::string& table);
    void close();
    bool isOpen() const { return rows_ != nullptr; }
    lists::ListRows* rows() const { return rows_.get(); }

    // What the texts depend on: the window's lookups and switches, the masks and words.
    void setTextSources(const Lookups* lookups, FieldTextSettings settings);
    void setOptions(const FieldTextOptions& options);
    const FieldTextOptions& options() const { return options_; }
    // The captions of the fields, by field name.
    void setCaptions(std::map<std::string, std::string> captions);
    // The column drawn red beside OFFICIAL where the mark differs from OO (the grid's first).
    void setFirstColumn(int column) { firstColumn_ = column; }
    // Lists that are not marked against the register (the collected period) draw no marks.
    void setMarksShown(bool on) { marksShown_ = on; }

    // The rows in view again (a filter, an order); the model resets.
    void select(const lists::FilterSql& filter, const std::string& orderBy);
    // Rows read again after a change of their fields.
    void refresh();
    int fieldColumn(const std::string& field) const;
    std::string displayText(int row, int column) const;
    bool marked(int row) const;  // OFFICIAL differs from OO

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::unique_ptr<lists::ListRows> rows_;
    const Lookups* lookups_ = nullptr;
    FieldTextSettings settings_;
    FieldTextOptions options_;
    std::map<std::string, std::string> captions_;
    int firstColumn_ = 0;
    bool marksShown_ = true;
};

}  // namespace klv
