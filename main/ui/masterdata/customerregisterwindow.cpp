/*
 * Shows the register of numbers in a grid and edits the current row through the fields below it.
 * RefrGrid builds the grid's query from `view_`, and the order buttons and filter menu change
 * `view_` before calling it. `CurTelszam` names the number RefrGrid should land on, and each
 * handler sets it first. `numberBefore_` and `rowBefore_` keep the row as last read, and
 * `btnOkClick` passes them to `update`. `filling_` is true while the code moves the current row
 * itself, so `rowChanged` does not overwrite the fields. The first show runs `FormActivate`, which
 * fills the categories and opens the grid.
 */
#include "main/ui/masterdata/customerregisterwindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "common/textlines.h"
#include "common/textreplace.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/numbercategorywindow.h"
#include "main/ui/masterdata/windowparts.h"
#include "main/ui/tables/tabletransfer.h"
#include "main/ui/users/windowrights.h"
#include "platform/grid/storetablemodel.h"
#include "platform/gui/busycursor.h"
#include "platform/ini/inifile.h"
#include "platform/log/programlog.h"
#include "platform/notify/notifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/rules/refusalwords.h"
#include "platform/store/database.h"
#include "platform/tableio/tableexport.h"
#include "platform/text/textform.h"
#include "platform/words/wordtable.h"
#include "plugins/lookup/klvlookup.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <set>

namespace klv {

// Built once, as a function-local static, with the refusal words merged in. Keys without `@` are
// widget object names, which `apply` matches. Keys with `@` are messages read through `msg`.
// `@cOffPriv` is split on ';' and `@cCols` on a line break, so those separators must stay in every
// language's text.
const WordTable& ugyfelWords()
{
    static const WordTable table = withRefusalWords({
        {"%Form%", "Ügyfél számok", "Official numbers", ""},
        {"lblOrder", "Sorrend:", "Order:", ""},
        {"btnSNev", "&Név", "&Name", ""},
        {"btnSSzam", "&Szám", "&Number", ""},
        {"btnSKat", "&Kategória", "&Category", ""},
        {"lblcbKat", "Kategória:", "Category:", ""},
        {"lbled_szam", "Szám:", "Number:", ""},
        {"lbled_nev", "Név:", "Name:", ""},
        {"lbled_cim", "Cím:", "Address:", ""},
        {"rgTip", "&Típus", "&Type", ""},
        {"rbHiv", "&Hivatalos", "&Official", ""},
        {"rbMag", "&Magán", "&Private", ""},
        {"btnPlus", "+", "+", ""},
        {"btnPlus.Hint", "Új szám felvitele", "New number", ""},
        {"btnMinus", "-", "-", ""},
        {"btnMinus.Hint", "Szám törlése", "Delete number", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"btnOk.Hint", "Módosítás", "Modify", ""},
        {"btnCancel", "&X", "&X", ""},
        {"btnCancel.Hint", "Mégsem", "Cancel", ""},
        {"btnKatAll", "<<", "<<", ""},
        {"btnKatAll.Hint", "Kijelöltek cserélése", "Change the selected ones", ""},
        {"btnTipAll", "<<", "<<", ""},
        {"btnTipAll.Hint", "Kijelöltek cserélése", "Change the selected ones", ""},
        {"btnClose", "&Bezár", "&Close", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuImport", "&Import <-TXT", "&Import <-TXT", ""},
        {"mnuExport", "&Export ->TXT", "&Export ->TXT", ""},
        {"mnuAutoImp", "Automatikus import...", "Automatic import...", ""},
        {"mnuPrint", "&Nyomtatás", "&Print", ""},
        {"mnuExit", "&Kilépés", "E&xit", ""},
        {"mnuEdit", "&Szerkeszt", "&Edit", ""},
        {"mnuSelAll", "&Mind kijelöl", "Select &all", ""},
        {"mnuFind", "&Keres", "&Find", ""},
        {"mnuFindSzam", "Számra", "Number", ""},
        {"mnuFindNev", "Névre", "Name", ""},
        {"mnuFindCim", "Címre", "Address", ""},
        {"mnuWeb", "Keresés a Weben", "Search on the web", ""},
        {"mnuKat", "Kategória karbantartás...", "Categories...", ""},
        {"mnuFilter", "S&zűrés", "F&ilter", ""},
        {"mnuFiltTip", "&Típusra", "by &type", ""},
        {"mnuFiltKat", "&Kategóriára", "by &category", ""},
        {"mnuFiltNev", "&Névre", "by &name", ""},
        {"@cOffPriv", "Hivatalos;Magán", "Official;Private", ""},
        {"@cCols", "Telefonszám\nMegnevezés\nTipus\nKategória\nCím", "Phone number\nName\nType\nCategory\nAddress", ""},
        {"@cExists", "Már van ilyen szám!!!", "This number exists already!!!", ""},
        {"@cNumberEmpty", "Üres szám !", "Empty number !", ""},
        {"@cAutoImp", "Importálás", "Import", ""},
        {"@cAutoFilter", "Szöveg fájl (*.txt);;Minden fájl (*)", "Text file (*.txt);;All files (*)", ""},
        {"@cNamesCut", "A tudakozó neve hosszabb volt %1 karakternél, rövidítve (…) került be ezeknél a számoknál:",
         "The directory's name was longer than %1 characters and went in shortened (…) for these numbers:", ""},
    });
    return table;
}

// `buildForm` must run before `apply`, because `apply` finds the widgets by the object names that
// `buildForm` gives them. The three hooks set here are public std::function members, and their
// callers check for an empty hook before calling one.
TUgyfelParamSet::TUgyfelParamSet(MainSettings& settings, TableTransfer& transfer, CommandRights rights,
                                 RightProof<rights::Numbers> right, QWidget* parent)
    : QDialog(parent), main_(settings), transfer_(transfer), rights_(std::move(rights)), right_(right)
{
    setObjectName("UgyfelParamSet");
    setModal(true);
    buildForm();
    ugyfelWords().apply(this, main_.LanguageIndex);

    // The caption is used as both the title and the prompt; cancelling yields no value, and the
    // caller then searches nothing.
    AskFind = [](const std::string& caption) { return askText(caption, caption); };
    ChooseAutoImport = [this](const std::string& proposed) -> std::optional<std::string> {
        // An empty file name means the dialog was cancelled, and it becomes nullopt.
        const QString file =
            QFileDialog::getOpenFileName(this, qstr(msg("@cAutoImp")), qstr(proposed), qstr(msg("@cAutoFilter")));
        if (file.isEmpty())
            return std::nullopt;
        return text(file);
    };
    LookUp = [](const std::string& area, const std::string& numbers) -> std::optional<std::string> {
        // Loaded at each use and never unloaded: its dialog's code may still be on the stack of
        // a late event.
        PluginLibrary lib("klvlookup", PluginLibrary::Unload::Never);
        // If the library or its `Tudakozo` symbol cannot be found, the look-up gives nothing and
        // `WebSearchClick` writes no names.
        auto tudakozo = lib.symbol<decltype(&Tudakozo)>("Tudakozo");
        if (!tudakozo)
            return std::nullopt;
        // `Tudakozo` hands back a buffer through the out pointer. A null buffer means no answer;
        // otherwise the text is copied and then released with std::free.
        char* names = nullptr;
        tudakozo(area.c_str(), numbers.c_str(), &names);
        if (!names)
            return std::nullopt;
        std::string out(names);
        std::free(names);
        return out;
    };
}

// Looks up a message key in the window's current language.
std::string TUgyfelParamSet::msg(std::string_view key) const { return ugyfelWords().text(key, main_.LanguageIndex); }

// Handlers that change the store, the order or the filter go through `runGuarded`, with this
// window's words and language.
void TUgyfelParamSet::run(const std::function<void()>& handler)
{
    runGuarded(ugyfelWords(), main_.LanguageIndex, handler);
}

// Menu titles are created with their keys as placeholder text, and `apply` in the constructor
// replaces them with the real words.
void TUgyfelParamSet::buildForm()
{
    const int lang = main_.LanguageIndex;
    const WordTable& words = ugyfelWords();
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("mnuFile");
    file->setObjectName("mnuFile");
    menuItem(file, "mnuImport", words, lang, [this] { mnuImportClick(); });
    menuItem(file, "mnuExport", words, lang, [this] { mnuExportClick(); });
    menuItem(file, "mnuAutoImp", words, lang, [this] { mnuAutoImpClick(); });
    menuItem(file, "mnuPrint", words, lang, [this] { mnuPrintClick(); });
    file->addSeparator();
    menuItem(file, "mnuExit", words, lang, [this] { close(); });
    QMenu* edit = bar->addMenu("mnuEdit");
    edit->setObjectName("mnuEdit");
    menuItem(edit, "mnuSelAll", words, lang, [this] { mnuSelAllClick(); });
    QMenu* findMenu = edit->addMenu("mnuFind");
    findMenu->setObjectName("mnuFind");
    findMenu->menuAction()->setObjectName("mnuFind");
    // Each Find item carries the column it searches. The init-captures copy pointers to string
    // literals, so they remain valid after the loop ends.
    for (const auto& [name, field] :
         {std::pair{"mnuFindSzam", "TELSZAM"}, std::pair{"mnuFindNev", "NEV"}, std::pair{"mnuFindCim", "CIM"}})
        menuItem(findMenu, name, words, lang, [this, name = name, field = field] {
            // With no hook, or a cancelled prompt, nothing is searched.
            if (const auto sought = AskFind ? AskFind(msg(name)) : std::nullopt)
                find(field, *sought);
        });
    mnuWeb = menuItem(edit, "mnuWeb", words, lang, [this] { WebSearchClick(); });
    menuItem(edit, "mnuKat", words, lang, [this] { mnuKatClick(); });
    QMenu* filter = bar->addMenu("mnuFilter");
    filter->setObjectName("mnuFilter");
    mnuFiltTip = menuItem(filter, "mnuFiltTip", words, lang, [this] { filterClick(); });
    mnuFiltKat = menuItem(filter, "mnuFiltKat", words, lang, [this] { filterClick(); });
    mnuFiltNev = menuItem(filter, "mnuFiltNev", words, lang, [this] { filterClick(); });
    // The three filter items are independent check marks; `filterClick` reads all three, so any
    // combination applies at once.
    for (QAction* a : {mnuFiltTip, mnuFiltKat, mnuFiltNev})
        a->setCheckable(true);

    model_ = new StoreTableModel(this);
    DBGrid1 = makeNamed<QTableView>(this, "DBGrid1");
    DBGrid1->setModel(model_);
    // The view keeps its selection model while the model reads new rows.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Without this test, moving the row from code (during a refresh or the number search)
        // would copy the row into the fields and wipe out typed text.
        if (!filling_)
            rowChanged();
    });
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended row selection is what `selectedNumbers` reads for the bulk "<<" changes and for the
    // web look-up.
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    btnSNev = makeNamed<QPushButton>(this, "btnSNev");
    btnSSzam = makeNamed<QPushButton>(this, "btnSSzam");
    btnSKat = makeNamed<QPushButton>(this, "btnSKat");
    for (QPushButton* b : {btnSNev, btnSSzam, btnSKat})
        b->setCheckable(true);
    btnSSzam->setChecked(true);
    cbKat = makeNamed<QComboBox>(this, "cbKat");
    ed_szam = makeNamed<QLineEdit>(this, "ed_szam");
    // The length limits 16, 30 and 40 match the widths given to TELSZAM, NEV and CIM in RefrGrid.
    ed_szam->setMaxLength(16);
    ed_nev = makeNamed<QLineEdit>(this, "ed_nev");
    ed_nev->setMaxLength(30);
    ed_cim = makeNamed<QLineEdit>(this, "ed_cim");
    ed_cim->setMaxLength(40);
    auto* rgTip = makeNamed<QGroupBox>(this, "rgTip");
    rbHiv = makeNamed<QRadioButton>(rgTip, "rbHiv");
    rbMag = makeNamed<QRadioButton>(rgTip, "rbMag");
    auto* tipLayout = new QHBoxLayout(rgTip);
    tipLayout->addWidget(rbHiv);
    tipLayout->addWidget(rbMag);
    rbHiv->setChecked(true);
    btnPlus = makeNamed<QPushButton>(this, "btnPlus");
    btnMinus = makeNamed<QPushButton>(this, "btnMinus");
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    btnCancel = makeNamed<QPushButton>(this, "btnCancel");
    btnKatAll = makeNamed<QPushButton>(this, "btnKatAll");
    btnTipAll = makeNamed<QPushButton>(this, "btnTipAll");
    btnClose = makeNamed<QPushButton>(this, "btnClose");
    // "+", Ok and Cancel stay off until an edit; `readRow` turns them off again every time it
    // reads a row.
    for (QPushButton* b : {btnPlus, btnOk, btnCancel})
        b->setEnabled(false);

    auto* order = new QHBoxLayout;
    order->addWidget(makeNamed<QLabel>(this, "lblOrder"));
    for (QPushButton* b : {btnSNev, btnSSzam, btnSKat})
        order->addWidget(b);
    order->addStretch(1);
    auto* fields = new QGridLayout;
    fields->addWidget(labelFor(cbKat), 0, 0);
    fields->addWidget(cbKat, 0, 1);
    fields->addWidget(btnKatAll, 0, 2);
    fields->addWidget(labelFor(ed_szam), 1, 0);
    fields->addWidget(ed_szam, 1, 1);
    fields->addWidget(labelFor(ed_nev), 2, 0);
    fields->addWidget(ed_nev, 2, 1);
    fields->addWidget(labelFor(ed_cim), 3, 0);
    fields->addWidget(ed_cim, 3, 1);
    fields->addWidget(rgTip, 4, 1);
    fields->addWidget(btnTipAll, 4, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnPlus, btnMinus, btnOk, btnCancel})
        buttons->addWidget(b);
    auto* navigator = new QHBoxLayout;
    const std::pair<const char*, QStyle::StandardPixmap> steps[] = {{"nbFirst", QStyle::SP_MediaSkipBackward},
                                                                    {"nbPrior", QStyle::SP_MediaSeekBackward},
                                                                    {"nbNext", QStyle::SP_MediaSeekForward},
                                                                    {"nbLast", QStyle::SP_MediaSkipForward}};
    for (const auto& [name, icon] : steps) {
        auto* b = makeNamed<QToolButton>(this, name);
        b->setIcon(style()->standardIcon(icon));
        navigator->addWidget(b);
        const std::string which = name;
        connect(b, &QToolButton::clicked, this, [this, which] {
            // With no current row, `row` is -1, so Next goes to 0. For example, with 10 rows and
            // row 0 current, Prior gives -1 and is ignored, while Last gives 9.
            const int rows = model_->rowCount(), row = currentRow();
            const int to = which == "nbFirst" ? 0
                : which == "nbPrior"          ? row - 1
                : which == "nbNext"           ? row + 1
                                              : rows - 1;
            if (to >= 0 && to < rows)
                DBGrid1->setCurrentIndex(model_->index(to, 0));
        });
    }
    buttons->addStretch(1);
    buttons->addLayout(navigator);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(order);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(760, 620);

    // The group is not exclusive, so a checked button can be clicked up again; the lambda makes
    // the two buttons exclusive by hand. `btnSKat` stays outside the group, so grouping by
    // category combines with either order.
    auto* nameOrder = new QButtonGroup(this);
    nameOrder->setExclusive(false);
    nameOrder->addButton(btnSNev);
    nameOrder->addButton(btnSSzam);
    connect(nameOrder, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        // At most one of the two is down; both may be up.
        if (b->isChecked())
            (b == btnSNev ? btnSSzam : btnSNev)->setChecked(false);
        run([this] { orderClick(); });
    });
    connect(btnSKat, &QPushButton::clicked, this, [this] { run([this] { orderClick(); }); });
    // `textEdited` fires only on the user's typing, not on `setText`, so `readRow` filling the
    // fields does not count as an edit.
    connect(ed_szam, &QLineEdit::textEdited, this, [this] { run([this] { ed_szamChange(); }); });
    for (QLineEdit* e : {ed_nev, ed_cim})
        connect(e, &QLineEdit::textEdited, this, [this] { fieldChanged(); });
    // When editing ends, the number and the name are rewritten in their `typedKey` form.
    for (QLineEdit* e : {ed_szam, ed_nev})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(typedKey(e->text())); });
    connect(cbKat, &QComboBox::activated, this, [this] { fieldChanged(); });
    connect(rbHiv, &QRadioButton::clicked, this, [this] { fieldChanged(); });
    connect(rbMag, &QRadioButton::clicked, this, [this] { fieldChanged(); });
    connect(btnPlus, &QPushButton::clicked, this, [this] { run([this] { btnPlusClick(); }); });
    connect(btnMinus, &QPushButton::clicked, this, [this] { run([this] { btnMinusClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { run([this] { btnOkClick(); }); });
    // Cancel only rereads the current row, so it is not wrapped in `run`.
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnKatAll, &QPushButton::clicked, this, [this] { run([this] { btnKatAllClick(); }); });
    connect(btnTipAll, &QPushButton::clicked, this, [this] { run([this] { btnTipAllClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// `opened_` limits `FormActivate` to the first show; later shows leave the grid and the fields as
// they were.
void TUgyfelParamSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!opened_) {
        opened_ = true;
        run([this] { FormActivate(); });
    }
}

void TUgyfelParamSet::FormActivate()
{
    // The look-up is offered only while its library is there.
    mnuWeb->setEnabled(PluginLibrary("klvlookup").isLoaded() && rights_.allowsPath("UgyfelParamSet", "mnuWeb"));
    fillCategories();
    // The query opens only once; later activations keep the rows that are already shown.
    if (!model_->isOpen())
        RefrGrid();
}

// Each item's data is the category code, which `readRow` looks up with `findData`. The previous
// choice is found again by its text; if that name is gone, `findText` gives -1 and nothing is
// selected.
void TUgyfelParamSet::fillCategories()
{
    const QSignalBlocker block(cbKat);
    const QString current = cbKat->currentText();
    cbKat->clear();
    for (const NumberCategory& c : NumberCategories(main_.SiteDataPath).all())
        cbKat->addItem(qstr(c.name), c.code);
    cbKat->setCurrentIndex(cbKat->findText(current, Qt::MatchExactly));
}

// The CSOP column is hidden but stays in the model for `readRow`. `filling_` covers the model
// reset, and `goToNumber(CurTelszam, true)` then picks the row and refills the fields.
void TUgyfelParamSet::RefrGrid()
{
    Params params;
    const std::string sql = registerQuery(view_, params);
    const QStringList types = ugyfelWords().qtext("@cOffPriv", main_.LanguageIndex).split(';');
    const QStringList titles = ugyfelWords().qtext("@cCols", main_.LanguageIndex).split('\n');
    std::vector<GridColumn> columns{
        {"TELSZAM", text(titles.value(0)), 16},
        {"NEV", text(titles.value(1)), 30},
        GridColumn{"TIP", text(titles.value(2)), 10}.withDisplay([types](const Value& v) {
            // An empty value shows blank. "1" or "True" shows the first `@cOffPriv` word
            // (Official), and any other value shows the second (Private).
            if (v.isNull())
                return std::string();
            return text(v.toString() == "1" || v.toString() == "True" ? types.value(0) : types.value(1));
        }),
        {"CSOPNEV", text(titles.value(3)), 20},
        {"CIM", text(titles.value(4)), 40},
        {"CSOP", "CSOP", 6},
    };
    filling_ = true;
    model_->setQuery(main_.SiteDataPath, sql, params, columns);
    DBGrid1->setColumnHidden(5, true);
    filling_ = false;
    goToNumber(CurTelszam, true);
}

int TUgyfelParamSet::currentRow() const { return DBGrid1->currentIndex().row(); }

// Picks the first row holding `number`, falls back to row 0, or gives -1 on an empty grid. With
// `refill` false, the move is silent and the fields keep their text. With `refill` true on an
// empty grid, `readRow(-1)` only switches the buttons off.
void TUgyfelParamSet::goToNumber(const std::string& number, bool refill)
{
    int row = model_->rowCount() ? 0 : -1;
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->value(r, "TELSZAM").toString() == number) {
            row = r;
            break;
        }
    if (!refill)
        filling_ = true;
    if (row >= 0)
        DBGrid1->setCurrentIndex(model_->index(row, 0));
    filling_ = false;
    if (refill)
        rowChanged();
}

void TUgyfelParamSet::rowChanged() { readRow(currentRow()); }

// `numberBefore_` and `rowBefore_` record the row as read, for `typed` and for the update in
// `btnOkClick`. A CSOP value that `atoi` cannot parse gives 0. A code missing from the combo
// leaves it unselected and the tooltip note empty.
void TUgyfelParamSet::readRow(int row)
{
    filling_ = true;
    if (row >= 0) {
        numberBefore_ = model_->value(row, "TELSZAM").toString();
        rowBefore_ = model_->rowId(row);
        ed_szam->setText(qstr(numberBefore_));
        ed_nev->setText(qstr(model_->value(row, "NEV").toString()));
        ed_cim->setText(qstr(model_->value(row, "CIM").toString()));
        const std::string tip = model_->value(row, "TIP").toString();
        (tip == "1" ? rbHiv : rbMag)->setChecked(true);
        const int code = std::atoi(model_->value(row, "CSOP").toString().c_str());
        const int at = cbKat->findData(code);
        cbKat->setCurrentIndex(at);
        std::string note;
        if (at >= 0)
            for (const NumberCategory& c : NumberCategories(main_.SiteDataPath).all())
                if (c.code == code) {
                    note = c.note;
                    break;
                }
        DBGrid1->setToolTip(qstr(note));
        cbKat->setToolTip(qstr(note));
    }
    for (QPushButton* b : {btnOk, btnCancel, btnPlus})
        b->setEnabled(false);
    numberEdited_ = false;
    filling_ = false;
}

// Any field change makes Ok and Cancel available; "+" only comes on from the number field.
void TUgyfelParamSet::fieldChanged()
{
    btnOk->setEnabled(true);
    btnCancel->setEnabled(true);
}

// Incremental search. The first row whose number starts with the typed text becomes current, under
// `filling_`, so the typed fields survive the move. Only that first match is compared: when its
// number equals the typed key, "+" goes off. For example, typing "06" jumps to the first row
// starting with "06". Empty text moves nothing.
void TUgyfelParamSet::ed_szamChange()
{
    fieldChanged();
    btnPlus->setEnabled(true);
    numberEdited_ = true;
    const QString typed = ed_szam->text();
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QString number = qstr(model_->value(r, "TELSZAM").toString());
        if (!typed.isEmpty() && number.startsWith(typed)) {
            filling_ = true;
            DBGrid1->setCurrentIndex(model_->index(r, 0));
            filling_ = false;
            if (number == typedKey(typed))
                btnPlus->setEnabled(false);
            return;
        }
    }
}

CustomerNumber TUgyfelParamSet::typed() const
{
    CustomerNumber row;
    // The number the row shows stays as it is stored, blanks around it and all: only a number
    // typed anew is taken without the spaces around it.
    const std::string number = text(ed_szam->text());
    // `rowBefore_ > 0` holds only after a row has been read. For example, a shown " 123 " is kept
    // as it is, while a newly typed "123 " becomes "123".
    row.number = number == numberBefore_ && rowBefore_ > 0 ? number : std::string(withoutSpaces(number));
    row.name = std::string(withoutSpaces(text(ed_nev->text())));
    row.address = text(ed_cim->text());
    row.category =
        cbKat->currentIndex() >= 0 ? NumberCategories(main_.SiteDataPath).codeOf(text(cbKat->currentText())) : 0;
    row.official = rbHiv->isChecked();
    return row;
}

void TUgyfelParamSet::btnPlusClick()
{
    // An empty number adds nothing. `CurTelszam` is set first, so the refresh lands on the new
    // row.
    const CustomerNumber row = typed();
    if (row.number.empty())
        return;
    CurTelszam = row.number;
    // Refused or not, the grid takes the focus and "+" is off.
    run([this, &row] {
        CustomerRegister(main_.SiteDataPath).add(right_, row);
        RefrGrid();
    });
    DBGrid1->setFocus();
    btnPlus->setEnabled(false);
}

void TUgyfelParamSet::btnMinusClick()
{
    // Deletes by row id and shown number without asking first. The grid is refreshed before the
    // warning, so the warning appears over the current rows.
    const int row = currentRow();
    if (row < 0)
        return;
    const std::string number = model_->value(row, "TELSZAM").toString();
    const bool deleted = CustomerRegister(main_.SiteDataPath).remove(right_, model_->rowId(row), number) > 0;
    RefrGrid();
    // Another program deleted or changed the row since the window showed it.
    if (!deleted)
        showWarning(msg("@cRowGone") + number);
}

void TUgyfelParamSet::btnOkClick()
{
    // `update` finds the row by `rowBefore_` and `numberBefore_`; a return of 0 means no row
    // matched.
    const CustomerNumber row = typed();
    if (row.number.empty())
        return;
    CustomerRegister reg(main_.SiteDataPath);
    // A number edited at all is refused when a row has it, the row's own too.
    if (numberEdited_ && reg.exists(row.number)) {
        showWarning(msg("@cExists"));
        return;
    }
    if (reg.update(right_, rowBefore_, row, numberBefore_) == 0) {
        // Another program deleted or changed the row since the window showed it.
        CurTelszam = numberBefore_;
        RefrGrid();
        showWarning(msg("@cRowGone") + numberBefore_);
        return;
    }
    // On success the refresh lands on the number as saved, which may be a new number.
    CurTelszam = row.number;
    RefrGrid();
    for (QPushButton* b : {btnOk, btnCancel, btnPlus})
        b->setEnabled(false);
    numberEdited_ = false;
    DBGrid1->setFocus();
}

// Discards the edits by rereading the current row into the fields.
void TUgyfelParamSet::btnCancelClick() { rowChanged(); }

// Numbers follow the selection model's row order; `WebSearchClick` sorts them and removes
// duplicates.
std::vector<std::string> TUgyfelParamSet::selectedNumbers() const
{
    std::vector<std::string> numbers;
    for (const QModelIndex& index : DBGrid1->selectionModel()->selectedRows())
        numbers.push_back(model_->value(index.row(), "TELSZAM").toString());
    return numbers;
}

void TUgyfelParamSet::btnKatAllClick()
{
    // Keeps the current number so the refresh returns to it. The category comes from the combo and
    // goes to every selected row, or 0 when the combo has no selection.
    CurTelszam = currentRow() >= 0 ? model_->value(currentRow(), "TELSZAM").toString() : std::string();
    CustomerRegister(main_.SiteDataPath).setCategory(right_, selectedNumbers(), typed().category);
    RefrGrid();
}

void TUgyfelParamSet::btnTipAllClick()
{
    // The type from the radio buttons goes to every selected row; the current number is kept for
    // the refresh.
    CurTelszam = currentRow() >= 0 ? model_->value(currentRow(), "TELSZAM").toString() : std::string();
    CustomerRegister(main_.SiteDataPath).setType(right_, selectedNumbers(), rbHiv->isChecked());
    RefrGrid();
}

void TUgyfelParamSet::orderClick()
{
    CurTelszam = currentRow() >= 0 ? model_->value(currentRow(), "TELSZAM").toString() : std::string();
    view_.byCategory = btnSKat->isChecked();
    // Name wins over Number if both were somehow checked; with neither checked the order is None.
    // Grouping by category is set on its own.
    view_.order = btnSNev->isChecked() ? RegisterOrder::Name
        : btnSSzam->isChecked()        ? RegisterOrder::Number
                                       : RegisterOrder::None;
    RefrGrid();
}

void TUgyfelParamSet::filterClick()
{
    CurTelszam = currentRow() >= 0 ? model_->value(currentRow(), "TELSZAM").toString() : std::string();
    // Each filter takes its value from the fields at the moment of the click. For example, with
    // only Category checked and a combo code of 3, `view_.category` becomes 3 and the others
    // become nullopt; unchecking an item clears its filter.
    view_.type = mnuFiltTip->isChecked() ? std::optional<bool>(rbHiv->isChecked()) : std::nullopt;
    view_.category = mnuFiltKat->isChecked() ? std::optional<int>(typed().category) : std::nullopt;
    view_.name = mnuFiltNev->isChecked() ? std::optional<std::string>(text(ed_nev->text())) : std::nullopt;
    RefrGrid();
}

void TUgyfelParamSet::mnuSelAllClick() { selectAllRows(*DBGrid1); }

bool TUgyfelParamSet::find(const char* field, const std::string& sought)
{
    // Gives `findRowByPrefix`'s result for the chosen column.
    return findRowByPrefix(*DBGrid1, *model_, field, sought);
}

void TUgyfelParamSet::mnuImportClick()
{
    // The index step runs only after a successful import; each index it refuses is written to the
    // program log. The grid is refreshed either way.
    if (transfer_.Importdbf(right_, main_.SiteDataPath, "UGYFEL.DBF", {},
                            inWindowWords(customerImportRule(), [this](auto key) { return msg(key); })))
        for (const std::string& refused : CustomerRegister(main_.SiteDataPath).addImportIndexes(right_))
            writeProgramLog("UGYFEL.DBF index: " + refused);
    RefrGrid();
}

void TUgyfelParamSet::mnuExportClick()
{
    Database db(main_.SiteDataPath);
    // Exports the whole UGYFEL.DBF table, whatever the grid's order or filter.
    transfer_.Exportdbf(tableExportData(db, "UGYFEL.DBF"), false);
}

void TUgyfelParamSet::mnuPrintClick()
{
    // The print title joins the current time, the data path and the table name.
    transfer_.Nyomtato(*DBGrid1, DateTimeToStr(Clock::now()) + " " + main_.SiteDataPath + " UGYFEL.DBF");
}

void TUgyfelParamSet::mnuAutoImpClick()
{
    // Only chooses the file; nothing is imported here. The proposal comes from the ini key
    // UgyfImp, with a default in the shared data folder. A chosen file goes to both the ini and
    // `main_.UgyfImpFile`, and cancelling changes neither.
    IniFile ini(main_.ExeDir + kIniFileName);
    const std::string proposed = ini.readString(kMainSection, "UgyfImp", main_.SharedDataPath + "telefonszamok.csv");
    const auto chosen = ChooseAutoImport ? ChooseAutoImport(proposed) : std::nullopt;
    if (!chosen)
        return;
    ini.writeString(kMainSection, "UgyfImp", *chosen);
    main_.UgyfImpFile = *chosen;
}

void TUgyfelParamSet::WebSearchClick()
{
    // The right is checked again at click time, not only when the menu was enabled.
    if (!rights_.allowsPath("UgyfelParamSet", "mnuWeb"))
        return;
    // The std::set drops duplicate numbers and sorts the rest before they are joined into lines
    // for the look-up.
    std::set<std::string> numbers;
    for (const std::string& n : selectedNumbers())
        numbers.insert(n);
    if (numbers.empty() || !LookUp)
        return;
    const std::string list = joinTextLines({numbers.begin(), numbers.end()});
    const auto names = LookUp(main_.SysDefKorz, list);
    if (names)
        WriteLookupNames(list, *names);
}

void TUgyfelParamSet::WriteLookupNames(const std::string& numbers, const std::string& names)
{
    // The grid is refreshed only when a name was written, and it lands on the last number written.
    // Numbers whose name was shortened are listed under a message in which `%1` becomes
    // `written.width`, for example "30".
    const LookupNamesWritten written = CustomerRegister(main_.SiteDataPath).writeLookupNames(right_, numbers, names);
    if (written.last) {
        CurTelszam = *written.last;
        RefrGrid();
    }
    if (!written.shortened.empty()) {
        std::string text = ReplaceAllStr(msg("@cNamesCut"), "%1", std::to_string(written.width));
        for (const std::string& number : written.shortened)
            text += "\n" + number;
        showMessage(text);
    }
}

void TUgyfelParamSet::mnuKatClick()
{
    {
        // The inner block destroys the category window before the combo is refilled, so the combo
        // shows any category that window added, renamed or removed.
        Tfrmtelcsop window(main_, right_, this);
        window.exec();
    }
    fillCategories();
}

}  // namespace klv
