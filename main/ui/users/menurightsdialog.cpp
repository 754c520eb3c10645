/*
 * Edits which menu entries each of the ten access levels may use, stored in the menu table of the
 * shared data folder. Every show runs FormActivate, which creates the table when it is absent,
 * brings it in line with the MenuShape through syncMenuTable, and reads it into rows_. Grid row r
 * always shows rows_[r]. A double click on a level cell writes the switched right through
 * setMenuRight first, and only then flips the cached value and redraws that row. Every store call
 * carries the PasswSet right proof.
 */
#include "main/ui/users/menurightsdialog.h"

#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace klv {

const WordTable& setMenuWords()
{
    static const WordTable table{
        {"%Form%", "Menüpontok engedélyezése", "Define rights", ""},
        {"@cMainMenu", "Menüpont", "Main menu", ""},
        {"@cSubMenu", "Almenü", "Sub menu", ""},
    };
    return table;
}

namespace {
constexpr int kFirstLevelColumn = 2;
}

TSetMenu::TSetMenu(MenuShape shape, std::string sharedDataPath, int languageIndex, RightProof<rights::PasswSet> right,
                   QWidget* parent)
    : QDialog(parent), shape_(std::move(shape)), folder_(std::move(sharedDataPath)), right_(right)
{
    setObjectName("SetMenu");
    setModal(true);
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setColumnCount(kFirstLevelColumn + 10);
    QStringList headers{setMenuWords().qtext("@cMainMenu", languageIndex),
                        setMenuWords().qtext("@cSubMenu", languageIndex)};
    for (int level = 1; level <= 10; ++level)
        headers << QString::number(level);
    DBGrid1->setHorizontalHeaderLabels(headers);
    DBGrid1->verticalHeader()->setVisible(false);
    // With editing off, a double click only emits cellDoubleClicked and opens no cell editor.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int c = kFirstLevelColumn; c < DBGrid1->columnCount(); ++c)
        DBGrid1->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    DBGrid1->horizontalHeader()->setDefaultSectionSize(34);
    // A store error is shown as a message instead of escaping the slot.
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        try {
            DBGrid1DblClick(row, column);
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    OKBtn->setObjectName("OKBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(DBGrid1);
    layout->addWidget(buttons);
    setMenuWords().apply(this, languageIndex);
    resize(760, 520);
}

void TSetMenu::showEvent(QShowEvent* event)
{
    // FormActivate runs on every show, so reopening the dialog rereads the table.
    QDialog::showEvent(event);
    try {
        FormActivate();
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TSetMenu::FormActivate()
{
    Database db(folder_);
    if (!db.tableExists(kMenuTable))
        createMenuTable(db);
    // The sync comes before the read, so rows_ matches the current menu's entries.
    syncMenuTable(right_, db, shape_);
    rows_ = readMenuRows(db);
    DBGrid1->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
        showRow(r);
}

void TSetMenu::showRow(int r)
{
    const MenuRightRow& row = rows_[static_cast<size_t>(r)];
    QString main;
    QString sub;
    // item indexes shape_.mains, and subItem is 1-based with 0 meaning the main entry itself. For
    // example, item 2 with subItem 3 shows mains[2] and its subs[2]. An index outside either range
    // leaves that caption blank.
    if (row.item >= 0 && row.item < static_cast<int>(shape_.mains.size())) {
        const auto& m = shape_.mains[static_cast<size_t>(row.item)];
        main = QString::fromStdString(withoutAccelerator(m.caption));
        if (row.subItem > 0 && row.subItem <= static_cast<int>(m.subs.size()))
            sub = QString::fromStdString(withoutAccelerator(m.subs[static_cast<size_t>(row.subItem - 1)]));
    }
    DBGrid1->setItem(r, 0, new QTableWidgetItem(main));
    DBGrid1->setItem(r, 1, new QTableWidgetItem(sub));
    const QIcon yes = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon no = style()->standardIcon(QStyle::SP_DialogCancelButton);
    for (int level = 1; level <= 10; ++level) {
        const bool allowed = row.levels[static_cast<size_t>(level - 1)];
        auto* cell = new QTableWidgetItem(allowed ? yes : no, QString());
        // The cell keeps the right as a bool under UserRole beside its icon.
        cell->setData(Qt::UserRole, allowed);
        cell->setTextAlignment(Qt::AlignCenter);
        DBGrid1->setItem(r, kFirstLevelColumn + level - 1, cell);
    }
}

void TSetMenu::DBGrid1DblClick(int row, int column)
{
    // Column 2 gives level 1 and column 11 gives level 10. Caption columns 0 and 1 give levels
    // below 1 and are ignored.
    const int level = column - kFirstLevelColumn + 1;
    if (row < 0 || row >= static_cast<int>(rows_.size()) || level < 1 || level > 10)
        return;
    bool& allowed = rows_[static_cast<size_t>(row)].levels[static_cast<size_t>(level - 1)];
    Database db(folder_);
    // The store is written before the cached flag flips. If setMenuRight throws, rows_ and the
    // grid keep the old value, and the error reaches the slot's message.
    setMenuRight(right_, db, row, level, !allowed);
    allowed = !allowed;
    showRow(row);
}

}  // namespace klv
