/*
 * Edits the world city table in place, using a grid bound to StoreTableModel, a navigator of tool
 * buttons and an order menu for code or city order. One row at a time is in edit (editRow). Moving
 * the grid's current row posts the row being left and puts the new one in edit. The navigator, the
 * menu and closing all go through post() and its refusal messages. Each write passes its KOD value
 * to checkCityRow, and moving_ keeps moves made by the code itself away from the post-and-edit
 * handler.
 */
#include "main/ui/masterdata/citywindow.h"

#include "main/core/masterdata/worldcities.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/grid/storetablemodel.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& varosWords()
{
    static const WordTable table = withRefusalWords({
        {"%Form%", "Nemzetközi nagyvárosok", "Major world cities", ""},
        {"mnuOrder", "Sorrend", "Order", ""},
        {"mnuKod", "Kód szerint", "by number", ""},
        {"mnuNev", "Név szerint", "by city", ""},
        {"nbFirst.Hint", "Elsö rekord", "First", ""},
        {"nbPrior.Hint", "Előző rekord", "Prior", ""},
        {"nbNext.Hint", "Következő rekord", "Next", ""},
        {"nbLast.Hint", "Utolsó rekord", "Last", ""},
        {"nbInsert.Hint", "Új rekord", "Insert new", ""},
        {"nbDelete.Hint", "Rekord törlés", "Delete current", ""},
        {"nbPost.Hint", "Módosítás megerősítés", "Confirm modification", ""},
        {"nbCancel.Hint", "Módosítás elvetés", "Cancel modification", ""},
        {"@cKod", "Kód", "Number", ""},
        {"@cVaros", "Város", "City", ""},
        {"@cNoKod", "Üres kód !", "Empty number !", ""},
    });
    return table;
}

TVarosDlg::TVarosDlg(MainSettings& settings, RightProof<rights::InterCity> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("VarosDlg");
    setModal(true);
    auto* bar = new QMenuBar(this);
    QMenu* order = bar->addMenu("mnuOrder");
    order->setObjectName("mnuOrder");
    // The two items act as a pair; each click handler checks its own item and unchecks the other.
    mnuKod = menuItem(order, "mnuKod", varosWords(), s_.LanguageIndex, [this] { mnuKodClick(); });
    mnuNev = menuItem(order, "mnuNev", varosWords(), s_.LanguageIndex, [this] { mnuNevClick(); });
    for (QAction* a : {mnuKod, mnuNev})
        a->setCheckable(true);
    mnuKod->setChecked(true);

    model_ = new StoreTableModel(this);
    DBGrid1 = makeNamed<QTableView>(this, "DBGrid1");
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);

    auto* navigator = new QHBoxLayout;
    // Every navigator button runs its action through run, so an exception from the model goes to
    // runGuarded instead of leaving the slot.
    const auto button = [this, navigator](const char* name, QStyle::StandardPixmap icon, std::function<void()> f) {
        auto* b = makeNamed<QToolButton>(this, name);
        b->setIcon(style()->standardIcon(icon));
        navigator->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, f] { run(f); });
        return b;
    };
    nbFirst = button("nbFirst", QStyle::SP_MediaSkipBackward, [this] { go(0); });
    // Prior and Next step from the current row, and go ignores a target outside the rows. For
    // example, Prior on row 0 asks for -1 and does nothing.
    nbPrior = button("nbPrior", QStyle::SP_MediaSeekBackward, [this] { go(DBGrid1->currentIndex().row() - 1); });
    nbNext = button("nbNext", QStyle::SP_MediaSeekForward, [this] { go(DBGrid1->currentIndex().row() + 1); });
    nbLast = button("nbLast", QStyle::SP_MediaSkipForward, [this] { go(model_->rowCount() - 1); });
    nbInsert = button("nbInsert", QStyle::SP_FileDialogNewFolder, [this] { insertRow(); });
    nbDelete = button("nbDelete", QStyle::SP_TrashIcon, [this] { deleteRow(); });
    nbPost = button("nbPost", QStyle::SP_DialogApplyButton, [this] { post(); });
    nbCancel = button("nbCancel", QStyle::SP_DialogCancelButton, [this] {
        model_->cancel();
        updateNavigator();
    });
    navigator->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(navigator);
    layout->addWidget(DBGrid1, 1);
    resize(420, 480);
    varosWords().apply(this, s_.LanguageIndex);

    // Post and Cancel follow typing because the model signals each change of its edit state.
    connect(model_, &StoreTableModel::editStateChanged, this, [this] { updateNavigator(); });
    // For each row the model writes, checkCityRow receives the database, the row id and the KOD
    // text.
    model_->setRowCheck([](Database& db, int64_t rowId, const std::function<Value(std::string_view)>& value) {
        checkCityRow(db, rowId, value("KOD").toString());
    });
    // Refusals the model raises on its own are shown with their message.
    connect(model_, &StoreTableModel::editRefused, this, [](const QString& why) { showError(why.toStdString()); });
}

void TVarosDlg::run(const std::function<void()>& handler) { runGuarded(varosWords(), s_.LanguageIndex, handler); }

void TVarosDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    run([this] { FormActivate(); });
}

void TVarosDlg::FormActivate()
{
    // Opened only once; later showings keep the order, the row and any edit in progress.
    if (!model_->isOpen())
        open(mnuNev->isChecked());
}

void TVarosDlg::open(bool byName)
{
    // The name index is only needed for city order.
    if (byName)
        ensureCityNameIndex(s_.SharedDataPath);
    model_->setTable(right_, s_.SharedDataPath, kCityTable,
                     {{"KOD", varosWords().text("@cKod", s_.LanguageIndex)},
                      {"VAROS", varosWords().text("@cVaros", s_.LanguageIndex)}},
                     {byName ? "VAROS" : "KOD"});
    // Drops this dialog's earlier handlers on the selection model, so repeated opens leave exactly
    // one connected.
    disconnect(DBGrid1->selectionModel(), nullptr, this, nullptr);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Set while the code itself moves the cursor.
                if (moving_)
                    return;
                // Leaving a row writes it, as a data grid does; a refused row keeps the cursor.
                if (model_->editRow() >= 0 && model_->editRow() == previous.row() && !post()) {
                    // Moving back with moving_ set keeps this handler from running again for that
                    // move.
                    moving_ = true;
                    DBGrid1->setCurrentIndex(previous);
                    moving_ = false;
                    return;
                }
                // The row arrived at enters edit.
                if (current.isValid())
                    model_->edit(current.row());
            });
    // go(0) puts the first row in edit; an empty table leaves none.
    if (model_->rowCount())
        go(0);
    updateNavigator();
}

void TVarosDlg::mnuKodClick()
{
    // When the row in edit is refused, the order and the menu checks stay unchanged.
    if (!post())
        return;
    mnuKod->setChecked(true);
    mnuNev->setChecked(false);
    open(false);
}

void TVarosDlg::mnuNevClick()
{
    if (!post())
        return;
    mnuNev->setChecked(true);
    mnuKod->setChecked(false);
    open(true);
}

bool TVarosDlg::post()
{
    if (model_->editRow() < 0)
        return true;
    // A new row nothing was typed into is dropped, as a data grid drops it.
    if (model_->editingNewRow() && !model_->modified()) {
        model_->cancel();
        updateNavigator();
        return true;
    }
    try {
        model_->post();
    } catch (const Refused& r) {
        // A Refused carries a word key, looked up in this dialog's table, and a detail. Both kinds
        // of failure leave the row in edit and return false.
        showError(varosWords().text(r.key(), s_.LanguageIndex) + r.detail());
        return false;
    } catch (const std::exception& e) {
        showError(e.what());
        return false;
    }
    updateNavigator();
    return true;
}

void TVarosDlg::go(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // Keeps the current column, or column 0 when there is none.
    DBGrid1->setCurrentIndex(model_->index(row, std::max(DBGrid1->currentIndex().column(), 0)));
    model_->edit(row);
    updateNavigator();
}

void TVarosDlg::insertRow()
{
    if (!post())
        return;
    // moving_ keeps the selection handler from posting or editing while the appended row becomes
    // current; the editor then opens on its first cell.
    moving_ = true;
    model_->appendRow();
    DBGrid1->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
    moving_ = false;
    DBGrid1->edit(DBGrid1->currentIndex());
}

void TVarosDlg::deleteRow()
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return;
    // A new row not yet posted is dropped, not deleted from the store.
    if (model_->editingNewRow()) {
        model_->cancel();
        return;
    }
    model_->deleteRows({row});
    // The next row moves into the gap. For example, deleting index 4 of five rows leaves four, so
    // go(3) is called. Deleting the only row gives go(-1), which does nothing.
    go(std::min(row, model_->rowCount() - 1));
}

void TVarosDlg::updateNavigator()
{
    const int row = DBGrid1->currentIndex().row();
    const int count = model_->rowCount();
    // First and Prior need a row before the current one; Next and Last need one after it.
    nbFirst->setEnabled(row > 0);
    nbPrior->setEnabled(row > 0);
    nbNext->setEnabled(row >= 0 && row + 1 < count);
    nbLast->setEnabled(row >= 0 && row + 1 < count);
    nbDelete->setEnabled(row >= 0);
    // Post and Cancel apply only while something is unsaved.
    nbPost->setEnabled(model_->modified() || model_->editingNewRow());
    nbCancel->setEnabled(model_->modified() || model_->editingNewRow());
}

void TVarosDlg::done(int result)
{
    // A refused post keeps the dialog open. A row in edit with nothing modified, even a new one,
    // is not posted.
    if (model_->modified() && !post())
        return;
    model_->close();
    QDialog::done(result);
}

}  // namespace klv
