/*
 * Lets the user choose which report columns are shown and in what order. The caller adds one list
 * row per column with FillList, giving a caption, a field name and the initial visibility, runs
 * the dialog, then reads the rows back with count and GetChkList in their new order. Visibility
 * changes only by double-click, a bare Space, or Show all / Hide all. Order changes by the Up/Down
 * buttons or Alt+Up/Alt+Down. The field name rides on each list item, so it follows the item
 * through every move.
 */
#include "main/ui/lists/fieldchooser.h"

#include "platform/words/wordtable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace klv {

namespace {
// Role holding the field name, kept apart from the caption shown in the display role.
constexpr int kFieldRole = Qt::UserRole + 1;
}

const WordTable& fieldChooserWords()
{
    static const WordTable table{
        {"%Form%", "Oszlopok beállítása", "Set columns", "Setare coloane"},
        {"chkExtn", "&Mellék neve", "Name of &Extension", ""},
        {"chkExtn.Hint", "Mutassa a mellékek neveit", "Show extension names in report", ""},
        {"chkPinn", "&Pinkód neve", "Name of &PIN", ""},
        {"chkPinn.Hint", "Mutassa a pinkódok neveit", "Show PIN names in report", ""},
        {"chkPinSz", "Pinkód", "PIN code", ""},
        {"btnOk", "&Ok", "&Ok", "&Ok"},
        {"btnCancel", "Mégsem", "Cancel", ""},
        {"btnShowAll", "Mind mutat", "Show all", ""},
        {"btnHideAll", "Mind rejt", "Hide all", ""},
        {"btnUp.Hint", "Előrébb tesz", "Move up", ""},
        {"btnDown.Hint", "Hátrébb tesz", "Move down", ""},
        {"@cF0", "Mellék", "Extension", ""},
        {"@cF1", "Dátum", "Date", ""},
        {"@cF2", "Start", "Time", ""},
        {"@cF3", "Tartam", "Duration", ""},
        {"@cF4", "Hívott szám", "Called number", ""},
        {"@cF5", "Fővonal", "CO line", ""},
        {"@cF6", "Impulzus", "Units", ""},
        {"@cF7", "Átadás", "Transfer", ""},
        {"@cF8", "Pinkód", "PIN code", ""},
        {"@cF9", "Témakód", "Account code", ""},
        {"@cF10", "Terület", "Area", ""},
        {"@cF11", "Tipus", "Type", ""},
        {"@cF12", "Érték", "Value", ""},
        {"@cF13", "Költséghely", "Department", ""},
        {"@cF14", "Irány", "Direction", ""},
        {"@cF15", "NOD", "NOD", ""},
        {"@cF16", "Díjkörzet", "Price code", ""},
    };
    return table;
}

TfrmSetField::TfrmSetField(int languageIndex, QWidget* parent) : QDialog(parent), language_(languageIndex)
{
    setObjectName("frmSetField");
    list_ = new QListWidget(this);
    list_->setObjectName("lbFields");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key presses on the list reach eventFilter below, where Space and Alt+arrows are handled
    // before the list sees them.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { toggleCurrent(); });
    // No row is current at first, so both move buttons start disabled and are re-evaluated on
    // every change of the current row.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateMoveButtons(); });

    btnUp_ = new QPushButton(this);
    btnUp_->setObjectName("btnUp");
    btnUp_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnDown_ = new QPushButton(this);
    btnDown_->setObjectName("btnDown");
    btnDown_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnUp_->setEnabled(false);
    btnDown_->setEnabled(false);
    connect(btnUp_, &QPushButton::clicked, this, [this] { moveUp(); });
    connect(btnDown_, &QPushButton::clicked, this, [this] { moveDown(); });

    auto* showAllButton = new QPushButton(this);
    showAllButton->setObjectName("btnShowAll");
    connect(showAllButton, &QPushButton::clicked, this, [this] { showAll(true); });
    auto* hideAllButton = new QPushButton(this);
    hideAllButton->setObjectName("btnHideAll");
    connect(hideAllButton, &QPushButton::clicked, this, [this] { showAll(false); });

    chkExtn = new QCheckBox(this);
    chkExtn->setObjectName("chkExtn");
    chkPinn = new QCheckBox(this);
    chkPinn->setObjectName("chkPinn");
    chkPinSz = new QCheckBox(this);
    chkPinSz->setObjectName("chkPinSz");

    auto* ok = new QPushButton(this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("btnCancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* moves = new QVBoxLayout;
    moves->addWidget(btnUp_);
    moves->addWidget(btnDown_);
    moves->addStretch(1);
    moves->addWidget(showAllButton);
    moves->addWidget(hideAllButton);
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(moves);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(chkExtn);
    layout->addWidget(chkPinn);
    layout->addWidget(chkPinSz);
    layout->addLayout(buttons);
    resize(300, 440);
    // Captions and hints are set last, after every widget exists, because the word table finds
    // widgets by their object names.
    fieldChooserWords().apply(this, language_);
}

// Looks up a text of the word table in the language chosen at construction.
std::string TfrmSetField::msg(std::string_view key) const { return fieldChooserWords().text(key, language_); }

void TfrmSetField::FillList(const std::string& caption, const std::string& fieldName, bool visible)
{
    auto* item = new QListWidgetItem(QString::fromStdString(caption), list_);
    // The check box is drawn by the list; it changes only by the chooser's own keys and clicks.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::CheckStateRole, visible ? Qt::Checked : Qt::Unchecked);
    item->setData(kFieldRole, QString::fromStdString(fieldName));
}

int TfrmSetField::count() const { return list_->count(); }

// Returns whether row index is checked and writes its field name. An index outside 0..count()-1
// returns false and leaves fieldName unchanged, so false alone does not tell an unchecked row from
// a bad index.
bool TfrmSetField::GetChkList(int index, std::string& fieldName) const
{
    if (index < 0 || index >= list_->count())
        return false;
    const QListWidgetItem* item = list_->item(index);
    fieldName = item->data(kFieldRole).toString().toStdString();
    return item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TfrmSetField::toggleCurrent()
{
    QListWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    const bool checked = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    item->setData(Qt::CheckStateRole, checked ? Qt::Unchecked : Qt::Checked);
}

void TfrmSetField::showAll(bool visible)
{
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setData(Qt::CheckStateRole, visible ? Qt::Checked : Qt::Unchecked);
}

void TfrmSetField::moveUp()
{
    const int row = list_->currentRow();
    // Row 0 cannot move up, and -1 means no current row.
    if (row <= 0)
        return;
    // takeItem detaches the item itself, with its check state and field name, and insertItem puts
    // it back one row higher. For example, row 3 goes to row 2. Making it current again fires
    // currentRowChanged, which refreshes the move buttons.
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(row - 1, item);
    list_->setCurrentRow(row - 1);
}

void TfrmSetField::moveDown()
{
    const int row = list_->currentRow();
    // The last row, or no current row, cannot move down.
    if (row < 0 || row + 1 >= list_->count())
        return;
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(row + 1, item);
    list_->setCurrentRow(row + 1);
}

void TfrmSetField::updateMoveButtons()
{
    const int row = list_->currentRow();
    btnUp_->setEnabled(row > 0);
    btnDown_->setEnabled(row >= 0 && row + 1 < list_->count());
}

bool TfrmSetField::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the list itself are intercepted. Everything else, including events of
    // the viewport, goes to the default handling.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            // Space alone toggles; with Shift, Alt or Control it does nothing.
            if (key->modifiers() == Qt::NoModifier)
                toggleCurrent();
            // Space is consumed even when a modifier blocks the toggle, so the list never acts on
            // it.
            return true;
        }
        // Only Alt exactly moves the row; with Shift or Control added, the arrows fall through to
        // the list's normal navigation.
        if (key->modifiers() == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            key->key() == Qt::Key_Up ? moveUp() : moveDown();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace klv
