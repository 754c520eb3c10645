/*
 * Edits the site's account codes in "account.dbf": a read-only grid fed by StoreTableModel, three
 * edit fields, and New, Modify and Delete buttons. Picking a grid row copies it into the fields
 * and remembers its name, code and rowid. Each keystroke asks AccountCodes whether the typed code
 * is free and enables the buttons that apply. Each store change reloads the query and returns the
 * grid to the code it concerns. The first load waits for the first show, and closing the dialog
 * writes one log entry if anything changed.
 */
#include "main/ui/masterdata/accountcodewindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "main/core/masterdata/accountcodes.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/usersession.h"
#include "main/ui/masterdata/windowparts.h"
#include "main/ui/tables/tabletransfer.h"
#include "platform/grid/storetablemodel.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/store/database.h"
#include "platform/tableio/tableexport.h"
#include "platform/text/textform.h"
#include "platform/words/wordtable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace klv {

const WordTable& accParamWords()
{
    // Built once and shared. Each row holds a key, which is either a widget's object name or an
    // "@"-prefixed message, followed by its texts; text() and apply() pick one of them by
    // LanguageIndex.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Témakódok", "Account codes", ""},
        {"lblOrder", "Sorrend:", "Order:", ""},
        {"btnSKod", "Kód", "Code", ""},
        {"btnSNev", "Név", "Name", ""},
        {"lbled_nev", "Név:", "Name:", ""},
        {"lbled_kod", "Kód:", "Code:", ""},
        {"lbled_dij", "Díjsz.:", "Price mult.:", ""},
        {"btnNew", "&Új", "&New", ""},
        {"btnMod", "&Módosít", "&Modify", ""},
        {"btnDel", "&Töröl", "&Delete", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuImport", "&Import <-TXT", "&Import <-TXT", ""},
        {"mnuImport.Hint", "Témakód adatok importálása szövegfájlból", "Import from text file", ""},
        {"mnuExport", "&Export ->TXT", "&Export ->TXT", ""},
        {"mnuExport.Hint", "Témakód adatok exportálása szövegfájlba", "Export to text file", ""},
        {"mnuPrint", "&Nyomtatás", "&Print", ""},
        {"mnuExit", "&Kilépés", "E&xit", ""},
        {"mnuEdit", "&Szerkeszt", "&Edit", ""},
        {"mnuSelAll", "&Mind kijelöl", "Select &All", ""},
        {"mnuFind", "&Keres", "&Find", ""},
        {"mnuFindKod", "Kódra", "Code", ""},
        {"mnuFindNev", "Névre", "Name", ""},
        {"@cNev", "Név", "Name", ""},
        {"@cKod", "Kód", "Code", ""},
        {"@cDij", "Díjszorzó", "Price mult.", ""},
        {"@cConfDel", "Törli a kijelölt sorokat ?", "Delete selected rows ?", ""},
        {"@cLogAcc", "Témakód módosítás", "Modification of account codes", ""},
        {"@cTitle", " Témakódok", " Account codes", ""},
        {"@cNan", "Nem szám: ", "Not a number: ", ""},
    });
    return table;
}

TAccParamSet::TAccParamSet(MainSettings& settings, UserSession& session, TableTransfer& transfer,
                           RightProof<rights::Account> right, QWidget* parent)
    : QDialog(parent), main_(settings), session_(session), transfer_(transfer), right_(right)
{
    setObjectName("AccParamSet");
    setModal(true);
    const int lang = main_.LanguageIndex;
    const WordTable& words = accParamWords();
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("mnuFile");
    file->setObjectName("mnuFile");
    menuItem(file, "mnuImport", words, lang, [this] { mnuImportClick(); });
    menuItem(file, "mnuExport", words, lang, [this] { mnuExportClick(); });
    menuItem(file, "mnuPrint", words, lang, [this] { mnuPrintClick(); });
    file->addSeparator();
    menuItem(file, "mnuExit", words, lang, [this] { close(); });
    QMenu* edit = bar->addMenu("mnuEdit");
    edit->setObjectName("mnuEdit");
    menuItem(edit, "mnuSelAll", words, lang, [this] { mnuSelAllClick(); });
    QMenu* findMenu = edit->addMenu("mnuFind");
    findMenu->setObjectName("mnuFind");
    findMenu->menuAction()->setObjectName("mnuFind");
    // Each Find entry is bound to one column. The structured bindings are copied into
    // init-captures because a lambda cannot capture them directly before C++20.
    for (const auto& [name, field] : {std::pair{"mnuFindKod", "KOD"}, std::pair{"mnuFindNev", "NEV"}})
        menuItem(findMenu, name, words, lang, [this, field = field, name = name] {
            // A missing AskFind or a cancelled prompt gives nullopt, and then no search runs.
            if (const auto sought = AskFind ? AskFind(msg(name)) : std::nullopt)
                find(field, *sought);
        });

    model_ = new StoreTableModel(this);
    DBGrid1 = makeNamed<QTableView>(this, "DBGrid1");
    DBGrid1->setModel(model_);
    // The view keeps its selection model while the model reads new rows.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { rowChanged(); });
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Nothing is edited in the grid itself; every change goes through the fields and buttons.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnSKod = makeNamed<QPushButton>(this, "btnSKod");
    btnSNev = makeNamed<QPushButton>(this, "btnSNev");
    ed_nev = makeNamed<QLineEdit>(this, "ed_nev");
    // These lengths match the NEV and KOD column widths, 30 and 12, that open() gives the grid.
    ed_nev->setMaxLength(30);
    ed_kod = makeNamed<QLineEdit>(this, "ed_kod");
    ed_kod->setMaxLength(12);
    ed_dij = makeNamed<QLineEdit>(this, "ed_dij");
    btnNew = makeNamed<QPushButton>(this, "btnNew");
    btnMod = makeNamed<QPushButton>(this, "btnMod");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    // They stay disabled until rowChanged or editChanged decides which of them apply.
    for (QPushButton* b : {btnNew, btnMod, btnDel})
        b->setEnabled(false);

    auto* order = new QHBoxLayout;
    auto* orderLabel = makeNamed<QLabel>(this, "lblOrder");
    order->addWidget(orderLabel);
    order->addWidget(btnSKod);
    order->addWidget(btnSNev);
    order->addStretch(1);
    auto* form = new QFormLayout;
    for (QLineEdit* e : {ed_nev, ed_kod, ed_dij})
        form->addRow(labelFor(e), e);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnNew, btnMod, btnDel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(order);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(520, 520);
    // The words are applied last, so every named widget and menu already exists.
    words.apply(this, lang);

    // By default the prompt shows the caption as both its title and its question.
    AskFind = [this](const std::string& caption) { return askText(caption, caption); };
    connect(ed_nev, &QLineEdit::textEdited, this, [this] { run([this] { editChanged(false); }); });
    connect(ed_dij, &QLineEdit::textEdited, this, [this] { run([this] { editChanged(false); }); });
    // Only the code field passes true. While the code is being typed, the grid does not jump to a
    // row that has it; typing in the name or the multiplier does make it jump.
    connect(ed_kod, &QLineEdit::textEdited, this, [this] { run([this] { editChanged(true); }); });
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnMod, &QPushButton::clicked, this, [this] { run([this] { btnModClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(btnSKod, &QPushButton::clicked, this, [this] { run([this] { orderBy("KOD"); }); });
    connect(btnSNev, &QPushButton::clicked, this, [this] { run([this] { orderBy("NEV"); }); });
}

std::string TAccParamSet::msg(std::string_view key) const { return accParamWords().text(key, main_.LanguageIndex); }

void TAccParamSet::run(const std::function<void()>& handler)
{
    runGuarded(accParamWords(), main_.LanguageIndex, handler);
}

void TAccParamSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The query runs on the first show only; later shows keep the grid as it is.
    if (!opened_) {
        opened_ = true;
        run([this] { FormActivate(); });
    }
}

void TAccParamSet::FormActivate() { open({}); }

void TAccParamSet::open(const std::string& goToCode)
{
    // The order column is quoted as an identifier, and rowid breaks ties, so rows with equal names
    // keep a steady order across reloads.
    model_->setQuery(
        main_.SiteDataPath,
        R"(SELECT rowid, "NEV", "KOD", "IMPDIJ" FROM "account.dbf" ORDER BY )" + quoteIdent(order_) + ", rowid", {},
        {{"NEV", msg("@cNev"), 30},
         {"KOD", msg("@cKod"), 12},
         GridColumn{"IMPDIJ", msg("@cDij"), 10}.withKind(ColumnKind::Number)});
    // Every name and code whole, the multiplier as wide as its caption: none stretched over the rest.
    DBGrid1->resizeColumnsToContents();
    // The default is row 0, or -1 when the table is empty. A non-empty goToCode moves it to the
    // first row with that code; when no row has the code, row 0 stays, so a deleted code falls
    // back to the top.
    int row = model_->rowCount() ? 0 : -1;
    for (int r = 0; r < model_->rowCount() && !goToCode.empty(); ++r)
        if (model_->value(r, "KOD").toString() == goToCode) {
            row = r;
            break;
        }
    if (row >= 0)
        DBGrid1->setCurrentIndex(model_->index(row, 0));
    // This is called directly because setCurrentIndex signals only a change of row. Without it, a
    // reload that keeps row 0 current would leave the fields stale.
    rowChanged();
}

int TAccParamSet::currentRow() const { return DBGrid1->currentIndex().row(); }

void TAccParamSet::rowChanged()
{
    const int row = currentRow();
    // With no row, only Delete is turned off; the fields and the other buttons keep their state.
    if (row < 0) {
        btnDel->setEnabled(false);
        return;
    }
    oldName_ = model_->value(row, "NEV").toString();
    oldCode_ = model_->value(row, "KOD").toString();
    oldRow_ = model_->rowId(row);
    ed_nev->setText(qstr(oldName_));
    ed_kod->setText(qstr(oldCode_));
    ed_dij->setText(qstr(model_->displayText(row, 2)));
    btnDel->setEnabled(true);
    // Just after loading, the fields equal the row, so there is nothing to add or modify until one
    // of them is edited.
    btnNew->setEnabled(false);
    btnMod->setEnabled(false);
}

std::string TAccParamSet::typedCode() const
{
    // The code the row shows stays as it is stored, blanks around it and all: only a code typed
    // anew is taken without the spaces around it.
    const std::string shown = text(ed_kod->text());
    // oldRow_ is 0 until a row has been loaded. Example: a stored " A1 " on a loaded row is
    // returned unchanged, but a typed " B2 " becomes "B2".
    return shown == oldCode_ && oldRow_ > 0 ? shown : std::string(withoutSpaces(shown));
}

void TAccParamSet::editChanged(bool codeEdited)
{
    const std::string code = typedCode();
    const bool multiplier = !typedKey(ed_dij->text()).isEmpty();
    AccountCodes store(main_.SiteDataPath);
    // The store is asked on every keystroke, so codes that other programs have added count as
    // taken.
    const bool codeFree = !code.empty() && !store.codeExists(code);
    // A new code is named; a changed one is no other row's (the store's rules).
    btnNew->setEnabled(codeFree && !typedKey(ed_nev->text()).isEmpty() && multiplier);
    if (!codeEdited) {
        // The typed code, when a row has it, becomes the grid's row.
        if (!codeFree)
            for (int r = 0; r < model_->rowCount(); ++r)
                if (model_->value(r, "KOD").toString() == code && r != currentRow()) {
                    // The selection signals are blocked so that rowChanged does not run. The typed
                    // fields are not overwritten, and oldCode_ and oldRow_ still name the row that
                    // was loaded.
                    const QSignalBlocker block(DBGrid1->selectionModel());
                    DBGrid1->setCurrentIndex(model_->index(r, 0));
                    break;
                }
    }
    const int row = currentRow();
    // The comparison is with whatever row is current now, which may be the row the grid just
    // followed.
    const bool differs = row < 0 || text(typedKey(ed_nev->text())) != model_->value(row, "NEV").toString()
        || code != model_->value(row, "KOD").toString() || text(ed_dij->text()) != model_->displayText(row, 2);
    // A code may change only to one that is free. Example: with row "A" loaded and "B" typed while
    // "B" exists, codeFree is false and "B" is not oldCode_, so Modify stays off.
    btnMod->setEnabled(!code.empty() && multiplier && differs && (code == oldCode_ || codeFree));
}

namespace {

AccountCode typedRow(const QLineEdit* name, const std::string& code, const QLineEdit* multiplier,
                     const std::string& nan)
{
    // A multiplier that is not a number throws invalid_argument; the message is the "@cNan" text
    // followed by what was typed. The name is stored without its surrounding spaces.
    const auto value = typedNumber(text(multiplier->text()));
    if (!value)
        throw std::invalid_argument(nan + text(multiplier->text()));
    return {std::string(withoutSpaces(text(name->text()))), code, *value};
}

}  // namespace

void TAccParamSet::btnNewClick()
{
    // A new code always loses its surrounding spaces; only an existing row's code is kept as
    // stored.
    const AccountCode row = typedRow(ed_nev, std::string(withoutSpaces(text(ed_kod->text()))), ed_dij, msg("@cNan"));
    AccountCodes(main_.SiteDataPath).add(right_, row);
    changed_ = true;
    open(row.code);
}

void TAccParamSet::btnModClick()
{
    const AccountCode row = typedRow(ed_nev, typedCode(), ed_dij, msg("@cNan"));
    // The store is given the rowid plus the code and name the window showed, and it returns how
    // many rows it changed.
    if (AccountCodes(main_.SiteDataPath).modify(right_, oldRow_, row, AccountCodes::Shown{oldCode_, oldName_}) == 0) {
        // Another program deleted or changed the row since the window showed it.
        open(oldCode_);
        showWarning(msg("@cRowGone") + oldCode_);
        return;
    }
    changed_ = true;
    open(row.code);
}

void TAccParamSet::btnDelClick()
{
    const QModelIndexList rows = DBGrid1->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    if (notify(msg("@cConfDel"), MsgType::Confirmation, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok)
        != MsgButton::Ok)
        return;
    // This is the code to come back to after the reload. If that row is among those deleted,
    // open() lands on row 0.
    const std::string stay = currentRow() >= 0 ? model_->value(currentRow(), "KOD").toString() : std::string();
    std::string gone;
    {
        AccountCodes store(main_.SiteDataPath);
        for (const QModelIndex& index : rows) {
            const std::string code = model_->value(index.row(), "KOD").toString();
            const AccountCodes::Shown shown{code, model_->value(index.row(), "NEV").toString()};
            // Each removal checks the rowid and the shown code and name. Rows that were not
            // removed are gathered as a list such as "A1, B2".
            if (store.remove(right_, model_->rowId(index.row()), shown) == 0)
                gone += (gone.empty() ? "" : ", ") + code;
        }
    }
    changed_ = true;
    open(stay);
    if (!gone.empty())
        showWarning(msg("@cRowGone") + gone);
}

void TAccParamSet::orderBy(const char* field)
{
    const std::string stay = currentRow() >= 0 ? model_->value(currentRow(), "KOD").toString() : std::string();
    // Only "KOD" or "NEV" are ever set here, by the two order buttons.
    order_ = field;
    open(stay);
}

void TAccParamSet::mnuSelAllClick() { selectAllRows(*DBGrid1); }

bool TAccParamSet::find(const char* field, const std::string& sought)
{
    return findRowByPrefix(*DBGrid1, *model_, field, sought);
}

void TAccParamSet::mnuPrintClick()
{
    // The print title is the current time, the system name and "@cTitle", whose leading space
    // separates it from the name.
    transfer_.Nyomtato(*DBGrid1, DateTimeToStr(Clock::now()) + " " + main_.CurSysName + msg("@cTitle"));
}

// Exports the model's rows as the grid now shows them, in their current order.
void TAccParamSet::mnuExportClick() { transfer_.Exportdbf(modelExportData(*model_), false); }

void TAccParamSet::mnuImportClick()
{
    // The model stays closed while the import works on "account.dbf". On any exception the grid is
    // reopened before the exception is rethrown, so it is never left empty.
    model_->close();
    const bool imported = [this] {
        try {
            return transfer_.Importdbf(right_, main_.SiteDataPath, "account.dbf", {},
                                       inWindowWords(accountCodeImportRule(), [this](auto key) { return msg(key); }));
        } catch (...) {
            open({});
            throw;
        }
    }();
    // An import that changes nothing keeps any earlier change flagged.
    changed_ = changed_ || imported;
    open({});
}

void TAccParamSet::done(int result)
{
    // There is one log entry per session, however many changes were made. The flag is cleared so
    // that a second done() does not log again.
    if (changed_)
        session_.Writelog(msg("@cLogAcc"));
    changed_ = false;
    QDialog::done(result);
}

}  // namespace klv
