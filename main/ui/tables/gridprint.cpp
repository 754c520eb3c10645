#include "main/ui/tables/gridprint.h"

#include "platform/grid/storetablemodel.h"

#include <QAbstractItemView>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace klv {

namespace {

constexpr const char* kIndent = "    ";
constexpr const char* kMaskedPin = "********";

int textLength(const std::string& s) { return static_cast<int>(QString::fromStdString(s).size()); }

}  // namespace

bool gridHasSelection(QAbstractItemView& grid)
{
    return grid.selectionModel() && !grid.selectionModel()->selectedRows().isEmpty();
}

GridPrintData gridPrintData(QAbstractItemView& grid, bool selectedOnly, bool pinMask)
{
    GridPrintData data;
    QAbstractItemModel* model = grid.model();
    if (!model)
        return data;
    const int columns = model->columnCount();
    for (int c = 0; c < columns; ++c) {
        const std::string title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
        QVariant field = model->headerData(c, Qt::Horizontal, StoreTableModel::FieldNameRole);
        QVariant width = model->headerData(c, Qt::Horizontal, StoreTableModel::DisplayWidthRole);
        data.titles.push_back(title);
        data.fields.push_back(field.isValid() ? field.toString().toStdString() : title);
        data.widths.push_back(std::max(width.isValid() ? width.toInt() : 0, textLength(title)));
    }
    std::vector<int> rows;
    if (selectedOnly && grid.selectionModel()) {
        std::set<int> seen;
        for (const QModelIndex& index : grid.selectionModel()->selectedRows())
            if (index.row() < model->rowCount() && seen.insert(index.row()).second)
                rows.push_back(index.row());
    } else {
        for (int r = 0; r < model->rowCount(); ++r)
            rows.push_back(r);
    }
    for (int r : rows) {
        std::vector<std::string> cells;
        for (int c = 0; c < columns; ++c) {
            std::string text = model->data(model->index(r, c), Qt::DisplayRole).toString().toStdString();
            if (pinMask && data.fields[c] == "PIN" && !text.empty())
                text = kMaskedPin;
            cells.push_back(std::move(text));
        }
        data.rows.push_back(std::move(cells));
    }
    return data;
}

std::string gridLine(const std::vector<std::string>& cells, const std::vector<int>& widths, int lineWidth)
{
    QString line;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int width = i < widths.size() ? widths[i] : 0;
        line += QString::fromStdString(cells[i]).leftJustified(width + 1, QLatin1Char(' '));
    }
    return line.left(std::max(lineWidth, 0)).toStdString();
}

int printGrid(QPagedPaintDevice& device, const std::string& title, const GridPrintData& data, bool emptyLineAfterBreak)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The printer could not be started.");
    QFont normal = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    normal.setStyleHint(QFont::Monospace);
    normal.setFixedPitch(true);
    normal.setPointSize(10);
    QFont bold = normal;
    bold.setBold(true);
    painter.setFont(normal);
    const QFontMetrics metrics(normal, &device);
    const QRect page = painter.viewport();
    const int charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('X')));
    const int lineWidth = page.width() / charWidth - 5;
    const int lineHeight = metrics.lineSpacing();
    int y = 0;
    int pages = 1;

    const auto print = [&](const std::string& text, const QFont& font) {
        painter.setFont(font);
        painter.drawText(0, y + metrics.ascent(), QString::fromStdString(text));
        y += lineHeight;
    };
    const std::string header = kIndent + gridLine(data.titles, data.widths, lineWidth);

    print(" ", normal);
    print(kIndent + QString::fromStdString(title).left(std::max(lineWidth, 0)).toStdString(), bold);
    print(header, bold);
    for (const std::vector<std::string>& row : data.rows) {
        print(kIndent + gridLine(row, data.widths, lineWidth), normal);
        if (y + lineHeight > page.height() && &row != &data.rows.back()) {
            device.newPage();
            ++pages;
            y = 0;
            print(" ", normal);
            print(header, bold);
            if (emptyLineAfterBreak)
                print("", normal);
        }
    }
    painter.end();
    return pages;
}

}  // namespace klv
