#include "main/ui/tables/calltableeditor.h"

#include "main/core/settings/mainsettings.h"
#include "main/core/tables/calltablecolumns.h"
#include "main/ui/tables/tabletransfer.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace klv {

// Texts in three languages, picked by LanguageIndex. Keys without "@c" are the object names given
// to the menus, actions and buttons below. Keys starting with "@c" are messages read through msg.
const WordTable& dbEditWords()
{
    static const WordTable table{
        {"%Form%", "Havi hívások", "Monthly calls", "Apeluri lunare"},
        {"mnuFile", "&Fájl", "&File", "&Fişier"},
        {"mnuEdit", "&Szerkesztés", "&Edit", "&Editare"},
        {"OpenMenu", "&Megnyitás", "&Open", "&Deschide"},
        {"CloseMenu", "&Bezárás", "&Close", "&Închide"},
        {"Nyomtats1", "&Nyomtatás", "&Print", "&Tipărire"},
        {"ExitMenu", "&Kilépés", "E&xit", "&Ieşire"},
        {"SelectAllMenu", "&Mind kijelöl", "Select &All", "Selectează &tot"},
        {"DeleteMenu", "&Törlés", "&Delete", "Ş&terge"},
        {"SearchMenu", "&Keres", "&Find", "&Caută"},
        {"nbFirst.Hint", "Első", "First", "Primul"},
        {"nbPrior.Hint", "Előző", "Prior", "Precedentul"},
        {"nbNext.Hint", "Következő", "Next", "Următorul"},
        {"nbLast.Hint", "Utolsó", "Last", "Ultimul"},
        {"nbEdit.Hint", "Szerkesztés", "Edit", "Editare"},
        {"nbPost.Hint", "Mentés", "Post", "Salvare"},
        {"nbCancel.Hint", "Mégsem", "Cancel", "Renunţă"},
        {"btnFind", "&Keres", "&Find", "&Caută"},
        {"lblFind", "Keresett szöveg:", "Find what:", "Caută:"},
        {"@cOpenTitle", "Havi adattábla megnyitása", "Open monthly call tables", "Deschide tabelele lunare"},
        {"@cSaveChange", "Módosítás mentése", "Módosítás mentése", "Módosítás mentése"},
        {"@cDelSelected", "Jelölt rekordok törlése ?", "Jelölt rekordok törlése ?", "Jelölt rekordok törlése ?"},
        {"@cNotFound", "Nincs ilyen adat", "Nincs ilyen adat", "Nincs ilyen adat"},
        {"@cPrintTitle", "Napi adatbázis:", "Napi adatbázis:", "Napi adatbázis:"},
        {"@cNoTable", "Nincs ilyen havi adattábla: ", "No such monthly table: ", ""},
        {"@cFindTitle", "Keresés", "Find", "Caută"},
    };
    return table;
}

TDBEditor::TDBEditor(const MainSettings& settings, TableTransfer& transfer, RightProof<rights::CallData> right,
                     QWidget* parent)
    : QDialog(parent), settings_(settings), transfer_(transfer), right_(right)
{
    setObjectName("DBEditor");
    setModal(true);

    auto* bar = new QMenuBar(this);
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu("mnuFile");
    file->setObjectName("mnuFile");
    QMenu* edit = bar->addMenu("mnuEdit");
    edit->setObjectName("mnuEdit");
    // Each menu item takes its word key as text and object name, gets the shortcut when one is
    // given, and calls its handler through run so that any exception is shown as an error.
    const auto item = [this](QMenu* menu, const char* name, const char* shortcut, void (TDBEditor::*handler)()) {
        QAction* a = menu->addAction(name);
        a->setObjectName(name);
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        connect(a, &QAction::triggered, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
        return a;
    };
    // Open is the File menu's default action.
    QAction* open = item(file, "OpenMenu", "Ctrl+O", &TDBEditor::OpenMenuClick);
    file->setDefaultAction(open);
    item(file, "CloseMenu", nullptr, &TDBEditor::CloseMenuClick);
    item(file, "Nyomtats1", "Ctrl+P", &TDBEditor::Nyomtats1Click);
    file->addSeparator();
    // Exit is connected straight to close, not through run, so closeEvent is what closes the
    // table.
    QAction* exit = file->addAction("ExitMenu");
    exit->setObjectName("ExitMenu");
    exit->setShortcut(QKeySequence("Ctrl+X"));
    connect(exit, &QAction::triggered, this, &QDialog::close);
    item(edit, "SelectAllMenu", nullptr, &TDBEditor::SelectAllMenuClick);
    item(edit, "DeleteMenu", "Ctrl+Del", &TDBEditor::DeleteMenuClick);
    item(edit, "SearchMenu", "Ctrl+I", &TDBEditor::SearchMenuClick);

    model_ = new StoreTableModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double click, the edit key or typing starts an edit. The model's editRefused signal,
    // connected below, turns a refused edit into an error message.
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    // Each row is six pixels taller than the font height.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->setAlternatingRowColors(true);

    auto* navigator = new QWidget(this);
    navigator->setObjectName("DBNavigator1");
    auto* nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(2);
    // Each navigator button is an auto-raised tool button with one of the style's standard icons,
    // added from left to right.
    const auto navButton = [&](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(navigator);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        nav->addWidget(b);
        return b;
    };
    nbFirst = navButton("nbFirst", QStyle::SP_MediaSkipBackward);
    nbPrior = navButton("nbPrior", QStyle::SP_MediaSeekBackward);
    nbNext = navButton("nbNext", QStyle::SP_MediaSeekForward);
    nbLast = navButton("nbLast", QStyle::SP_MediaSkipForward);
    nbEdit = navButton("nbEdit", QStyle::SP_FileDialogDetailedView);
    nbPost = navButton("nbPost", QStyle::SP_DialogApplyButton);
    nbCancel = navButton("nbCancel", QStyle::SP_DialogCancelButton);
    nav->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(navigator);
    resize(1000, 560);

    // The find dialog stays at hand while the user searches on.
    FindDialog1 = new QDialog(this);
    FindDialog1->setObjectName("FindDialog1");
    auto* lblFind = new QLabel(FindDialog1);
    lblFind->setObjectName("lblFind");
    edFind = new QLineEdit(FindDialog1);
    edFind->setObjectName("edFind");
    auto* btnFind = new QPushButton(FindDialog1);
    btnFind->setObjectName("btnFind");
    btnFind->setDefault(true);
    auto* findLayout = new QHBoxLayout(FindDialog1);
    findLayout->addWidget(lblFind);
    findLayout->addWidget(edFind, 1);
    findLayout->addWidget(btnFind);
    // Find hands the current row and the text to findCell, and a hit moves the cursor there. A
    // later Find therefore starts from that hit.
    connect(btnFind, &QPushButton::clicked, this,
            [this] { run([this] { FindDialog1Find(edFind->text().toStdString()); }); });

    // Prior and Next step from the current row. go ignores rows outside the table, so Prior on the
    // first row and Next on the last row do nothing.
    connect(nbFirst, &QToolButton::clicked, this, [this] { go(0); });
    connect(nbPrior, &QToolButton::clicked, this, [this] { go(DBGrid1->currentIndex().row() - 1); });
    connect(nbNext, &QToolButton::clicked, this, [this] { go(DBGrid1->currentIndex().row() + 1); });
    connect(nbLast, &QToolButton::clicked, this, [this] { go(model_->rowCount() - 1); });
    // Edit puts the current row into edit in the model and gives focus back to the grid so typing
    // goes into the cell.
    connect(nbEdit, &QToolButton::clicked, this, [this] {
        model_->edit(DBGrid1->currentIndex().row());
        DBGrid1->setFocus();
    });
    connect(nbPost, &QToolButton::clicked, this, [this] { run([this] { nbPostClick(); }); });
    connect(nbCancel, &QToolButton::clicked, this, [this] { model_->cancel(); });
    // Each change in the model's edit state refreshes which navigator buttons are enabled.
    connect(model_, &StoreTableModel::editStateChanged, this, [this] { updateNavigator(); });
    connect(model_, &StoreTableModel::editRefused, this,
            [](const QString& reason) { showError(reason.toStdString()); });
    // Row changes go through currentRowChanged, which decides what happens to a row that is left
    // while in edit.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) { currentRowChanged(now.row(), before.row()); });

    // The word table is applied separately to the find dialog because it is a window of its own.
    // Its title comes from a message key.
    dbEditWords().apply(this, settings_.LanguageIndex);
    FindDialog1->setWindowTitle(QString::fromStdString(msg("@cFindTitle")));
    dbEditWords().apply(FindDialog1, settings_.LanguageIndex);
    updateNavigator();
}

std::string TDBEditor::msg(std::string_view key) const { return dbEditWords().text(key, settings_.LanguageIndex); }

// Any std::exception from the handler is shown as an error. One override cursor is popped first,
// so the message does not appear under a cursor the failed handler had set.
void TDBEditor::run(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        showError(e.what());
    }
}

// Looks for the DAT subfolder of SiteDataPath without regard to case. If none is found,
// SiteDataPath plus "DAT" is used as written. Either way the result ends with a slash.
std::string TDBEditor::datFolder() const
{
    const auto dat = paths::resolveCaseInsensitive(settings_.SiteDataPath, "DAT");
    return paths::withTrailingSlash(dat ? *dat : settings_.SiteDataPath + "DAT");
}

std::vector<std::string> TDBEditor::monthTables() const
{
    if (!paths::folderExists(datFolder()))
        return {};
    Database dat(datFolder());
    std::vector<std::string> tables;
    for (const char* pattern : {"TI????00.dbf", "TO????00.dbf"})
        for (std::string& t : dat.listTables(pattern))
            tables.push_back(std::move(t));
    std::sort(tables.begin(), tables.end());
    return tables;
}

void TDBEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window asks for a table as it opens.
    if (!opened_) {
        opened_ = true;
        QTimer::singleShot(0, this, [this] { run([this] { OpenMenuClick(); }); });
    }
}

void TDBEditor::closeEvent(QCloseEvent* event)
{
    // Closing the dialog closes the open table and hides the find window as well.
    model_->close();
    FindDialog1->hide();
    QDialog::closeEvent(event);
}

void TDBEditor::OpenMenuClick()
{
    QDialog chooser(this);
    chooser.setObjectName("OpenDialog");
    chooser.setWindowTitle(QString::fromStdString(msg("@cOpenTitle")));
    auto* list = new QListWidget(&chooser);
    list->setObjectName("lbTables");
    for (const std::string& t : monthTables())
        list->addItem(QString::fromStdString(t));
    // The last name in sorted order is preselected.
    if (list->count())
        list->setCurrentRow(list->count() - 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &chooser);
    connect(buttons, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &chooser, &QDialog::accept);
    auto* layout = new QVBoxLayout(&chooser);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Cancel, or OK with nothing to select, keeps the table that is already open.
    if (chooser.exec() != QDialog::Accepted || !list->currentItem())
        return;
    OpenTable(list->currentItem()->text().toStdString());
}

// The name is matched again, ignoring case, against a fresh list. A table that has disappeared
// since it was listed gives an error instead of opening. The spelling found in the list is the one
// opened.
void TDBEditor::OpenTable(const std::string& table)
{
    const std::vector<std::string> tables = monthTables();
    const auto it = std::find_if(tables.begin(), tables.end(), [&](const std::string& t) {
        return QString::fromStdString(t).compare(QString::fromStdString(table), Qt::CaseInsensitive) == 0;
    });
    if (it == tables.end()) {
        showError(msg("@cNoTable") + table);
        return;
    }
    // The previous table is closed before the new one is set. The model gets the call-data right
    // together with columns that depend on the language and on PinMask.
    model_->close();
    model_->setTable(right_, datFolder(), *it, callTableColumns(settings_.LanguageIndex, settings_.PinMask));
    DBGrid1->resizeColumnsToContents();
    if (model_->rowCount())
        DBGrid1->setCurrentIndex(model_->index(0, 0));
    updateNavigator();
}

void TDBEditor::CloseMenuClick()
{
    model_->close();
    updateNavigator();
}

void TDBEditor::Nyomtats1Click()
{
    if (!model_->isOpen())
        return;
    // The print title is the message text followed by the table's folder and name. Nothing is
    // printed while no table is open.
    transfer_.Nyomtato(*DBGrid1, msg("@cPrintTitle") + model_->folder() + model_->table());
}

// Selecting everything keeps the current cell, because NoUpdate moves only the cursor and leaves
// the new selection untouched.
void TDBEditor::SelectAllMenuClick()
{
    const QModelIndex current = DBGrid1->currentIndex();
    DBGrid1->selectAll();
    if (current.isValid())
        DBGrid1->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void TDBEditor::DeleteMenuClick()
{
    // Only fully selected rows count. The confirmation defaults to Cancel, so pressing Enter
    // deletes nothing.
    const QModelIndexList selected = DBGrid1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    if (notify(msg("@cDelSelected"), MsgType::Confirmation, MsgButton::Ok | MsgButton::Cancel, MsgButton::Cancel)
        != MsgButton::Ok)
        return;
    // The busy cursor covers the whole deletion, and processEvents lets pending events, such as
    // repainting where the message box was, run before the work starts.
    BusyCursor cursor;
    QApplication::processEvents();
    std::vector<int> rows;
    for (const QModelIndex& index : selected)
        rows.push_back(index.row());
    model_->deleteRows(rows);
}

void TDBEditor::SearchMenuClick()
{
    FindDialog1->show();
    FindDialog1->raise();
    edFind->setFocus();
}

void TDBEditor::FindDialog1Find(const std::string& text)
{
    const auto hit = findCell(*model_, DBGrid1->currentIndex().row(), text);
    // With no hit, a message is shown and the find window closes.
    if (!hit) {
        showMessage(msg("@cNotFound"));
        FindDialog1->hide();
        return;
    }
    DBGrid1->setCurrentIndex(model_->index(hit->first, hit->second));
}

// If no row is in edit, there is nothing to do. An unchanged row simply leaves edit. A changed row
// is posted only after Yes, which is the default.
void TDBEditor::nbPostClick()
{
    if (model_->editRow() < 0)
        return;
    if (!model_->modified()) {
        model_->cancel();
        return;
    }
    if (notify(msg("@cSaveChange"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::Yes)
        != MsgButton::Yes)
        return;  // the row stays in edit
    model_->post();
}

// Runs on every change of the cursor row. returning_ stops the programmatic move back below from
// running this logic again.
void TDBEditor::currentRowChanged(int row, int)
{
    updateNavigator();
    const int editing = model_->editRow();
    if (returning_ || editing < 0 || row == editing)
        return;
    if (!model_->modified()) {
        // Leaving an unchanged row ends its edit.
        model_->cancel();
        return;
    }
    // For example, row 3 is changed and the user clicks row 7. If the save is confirmed and the
    // row leaves edit, the cursor stays on row 7. If the user answers No, or row 3 is still in
    // edit after posting, the cursor returns to row 3 in the same column, or in column 0 if there
    // is none.
    run([this] { nbPostClick(); });
    if (model_->editRow() >= 0) {
        // Not saved: the cursor stays on the row in edit.
        returning_ = true;
        DBGrid1->setCurrentIndex(model_->index(model_->editRow(), std::max(DBGrid1->currentIndex().column(), 0)));
        returning_ = false;
    }
}

// Rows out of range are ignored, such as -1 from Prior on row 0 or rowCount from Next on the last
// row. The current column is kept, or column 0 if there is none, and the whole row is selected.
void TDBEditor::go(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    DBGrid1->setCurrentIndex(model_->index(row, std::max(DBGrid1->currentIndex().column(), 0)));
    DBGrid1->selectionModel()->select(model_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// First and Prior need a row above the cursor, and Next and Last need a row below it. Edit needs a
// current row and no edit in progress, while Post and Cancel work only during an edit. With no
// current row (-1), First and Prior are disabled but Next and Last are enabled.
void TDBEditor::updateNavigator()
{
    const bool open = model_->isOpen() && model_->rowCount() > 0;
    const int row = DBGrid1->currentIndex().row();
    const bool editing = model_->editRow() >= 0;
    nbFirst->setEnabled(open && row > 0);
    nbPrior->setEnabled(open && row > 0);
    nbNext->setEnabled(open && row < model_->rowCount() - 1);
    nbLast->setEnabled(open && row < model_->rowCount() - 1);
    nbEdit->setEnabled(open && !editing && row >= 0);
    nbPost->setEnabled(editing);
    nbCancel->setEnabled(editing);
}

}  // namespace klv
