/*
 * Edits the band discount rules stored in discnt.dbf under the site data path. A grid lists each
 * rule by name and package, and the fields below show the selected rule's package and its four
 * amounts. Selecting a row copies it into the edits through rowChanged, and typing re-decides
 * which of Add, Modify and Delete apply. Each button writes through BandDiscounts with the
 * DisCount right, then reopens the query so the grid shows the stored rows. Package names are read
 * once into packages_ and the combo, the grid's package column is translated through that map, and
 * closing asks to save while Modify is still enabled.
 */
#include "main/ui/masterdata/banddiscountwindow.h"

#include "main/core/masterdata/accountcodes.h"
#include "main/core/masterdata/banddiscounts.h"
#include "main/core/masterdata/servicepackages.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/grid/storetablemodel.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace klv {

// Built on first call and shared by every instance; the @ keys are fetched through msg(), and the
// others share their names with widgets of the dialog.
const WordTable& discntWords()
{
    static const WordTable table = withRefusalWords({
        {"%Form%", "Sávos kedvezmények beállítása", "Band discounts", ""},
        {"lbledName", "Megnevezés:", "Name:", ""},
        {"lblcbCsom", "Csomag:", "Package:", ""},
        {"lbledSTART", "Kezdő összeg:", "Starting range:", ""},
        {"lbledSRNG", "Kezdő levonás:", "Starting discount:", ""},
        {"lbledNEXT", "További érték:", "Range:", ""},
        {"lbledNRNG", "További jóváírás", "Discount:", ""},
        {"btnAdd", "&Felvesz", "&Add", ""},
        {"btnMod", "&Módosít", "&Modify", ""},
        {"btnDel", "&Töröl", "&Delete", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"@cName", "Elnevezés", "Name", ""},
        {"@cPackage", "Csomag", "Package", ""},
        {"@ConfUpdate", "Mentsem a változásokat?", "Save changes?", ""},
        {"@cNoPackage", "Válasszon csomagot !", "Choose a package !", ""},
        {"@cNan", "Nem szám: ", "Not a number: ", ""},
    });
    return table;
}

namespace {

// Field names of the four amounts, in the same order as edSTART, edSRNG, edNEXT and edNRNG. open,
// rowChanged and amountChange index this array alongside those edits, so the two orders must stay
// matched.
const char* const kAmounts[] = {"StartRng", "StartDisc", "NextRng", "NextDisc"};

}  // namespace

TFrmDiscnt::TFrmDiscnt(MainSettings& settings, RightProof<rights::DisCount> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("FrmDiscnt");
    setModal(true);
    // Parented to the dialog, so the model lives exactly as long as the window.
    model_ = new StoreTableModel(this);
    DBGrid1 = makeNamed<QTableView>(this, "DBGrid1");
    DBGrid1->setModel(model_);
    // The view keeps its selection model while the model reads new rows.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { rowChanged(); });
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    edName = makeNamed<QLineEdit>(this, "edName");
    edName->setMaxLength(20);
    cbCsom = makeNamed<QComboBox>(this, "cbCsom");
    edSTART = makeNamed<QLineEdit>(this, "edSTART");
    edSRNG = makeNamed<QLineEdit>(this, "edSRNG");
    edNEXT = makeNamed<QLineEdit>(this, "edNEXT");
    edNRNG = makeNamed<QLineEdit>(this, "edNRNG");
    btnAdd = makeNamed<QPushButton>(this, "btnAdd");
    btnMod = makeNamed<QPushButton>(this, "btnMod");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    // All three start off; rowChanged and the typing handlers turn on the ones that apply.
    for (QPushButton* b : {btnAdd, btnMod, btnDel})
        b->setEnabled(false);
    auto* form = new QFormLayout;
    form->addRow(labelFor(edName), edName);
    form->addRow(labelFor(cbCsom), cbCsom);
    for (QLineEdit* e : {edSTART, edSRNG, edNEXT, edNRNG})
        form->addRow(labelFor(e), e);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnMod, btnDel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(480, 520);
    discntWords().apply(this, s_.LanguageIndex);

    // The packages load inside run, so a store failure goes through runGuarded instead of leaving
    // the constructor. The combo keeps each package id as item data, and packages_ maps the id to
    // its name for the grid.
    run([this] {
        for (const ServicePackage& p : ServicePackages(s_.SharedDataPath).packages()) {
            cbCsom->addItem(qstr(p.name), p.id);
            packages_[p.id] = p.name;
        }
    });
    // No package is shown until a row is chosen.
    cbCsom->setCurrentIndex(-1);
    // textEdited, unlike textChanged, is not raised by setText, so rowChanged filling the fields
    // does not re-run these checks.
    connect(edName, &QLineEdit::textEdited, this, [this] { edNameChange(); });
    for (QLineEdit* e : {edSTART, edSRNG, edNEXT, edNRNG})
        connect(e, &QLineEdit::textEdited, this, [this] { amountChange(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so loading a row does not
    // enable Modify.
    connect(cbCsom, &QComboBox::activated, this, [this] { amountChange(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { run([this] { btnAddClick(); }); });
    connect(btnMod, &QPushButton::clicked, this, [this] { run([this] { btnModClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

std::string TFrmDiscnt::msg(std::string_view key) const { return discntWords().text(key, s_.LanguageIndex); }

void TFrmDiscnt::run(const std::function<void()>& handler) { runGuarded(discntWords(), s_.LanguageIndex, handler); }

void TFrmDiscnt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // opened_ makes only the first showing load the grid; later showings keep the current row and
    // whatever was typed.
    if (!opened_) {
        opened_ = true;
        run([this] { FormActivate(); });
    }
}

void TFrmDiscnt::FormActivate() { open(); }

void TFrmDiscnt::open()
{
    // The package column stores an id but displays the package's name.
    std::vector<GridColumn> columns{
        {"Name", msg("@cName"), 20}, GridColumn{"Kod", msg("@cPackage"), 30}.withDisplay([this](const Value& v) {
            // A null or unknown id displays as an empty string. For example, Kod 3 displays
            // packages_[3]; the id is read by atoi from its text form.
            const auto it = v.isNull() ? packages_.end() : packages_.find(std::atoi(v.toString().c_str()));
            return it == packages_.end() ? std::string() : it->second;
        })};
    for (const char* a : kAmounts)
        columns.push_back(GridColumn{a, a, 10}.withKind(ColumnKind::Number));
    model_->setQuery(s_.SiteDataPath,
                     R"(SELECT "Name", "Kod", "StartRng", "StartDisc", "NextRng", "NextDisc" FROM "discnt.dbf"
                        ORDER BY rowid)",
                     {}, columns);
    // Columns 2 to 5 are the four amounts and are hidden: the grid shows only name and package,
    // while the edits show the amounts.
    for (int c = 2; c < 6; ++c)
        DBGrid1->setColumnHidden(c, true);
    // After each reload the first row becomes current and rowChanged fills the edits. With no
    // rows, the edits keep their text.
    if (model_->rowCount())
        DBGrid1->setCurrentIndex(model_->index(0, 0));
    rowChanged();
}

// Returns the display text, so the Kod field yields the package name rather than its id. An
// unknown field or a negative row gives an empty string.
std::string TFrmDiscnt::rowText(int row, const char* field) const
{
    const int column = model_->columnIndex(field);
    return column < 0 || row < 0 ? std::string() : model_->displayText(row, column);
}

void TFrmDiscnt::rowChanged()
{
    const int row = DBGrid1->currentIndex().row();
    // Without a current row the edits and buttons are left as they are.
    if (row < 0)
        return;
    edName->setText(qstr(rowText(row, "Name")));
    // The combo is matched by the displayed package name; a package missing from the combo gives
    // -1, which clears the combo.
    cbCsom->setCurrentIndex(cbCsom->findText(qstr(rowText(row, "Kod")), Qt::MatchExactly));
    QLineEdit* edits[] = {edSTART, edSRNG, edNEXT, edNRNG};
    for (size_t i = 0; i < 4; ++i)
        edits[i]->setText(qstr(rowText(row, kAmounts[i])));
    // A freshly loaded row equals the edits, so only Delete applies.
    btnAdd->setEnabled(false);
    btnMod->setEnabled(false);
    btnDel->setEnabled(true);
}

void TFrmDiscnt::edNameChange()
{
    const int row = DBGrid1->currentIndex().row();
    const std::string name = text(typedKey(edName->text()));
    // For example, with current row "Gold", typing "Gold2" turns Add and Modify on and Delete off.
    // Typing "Gold" again leaves only Delete on.
    const bool same = row >= 0 && name == rowText(row, "Name");
    // A rule is known by its name: none is no rule.
    btnAdd->setEnabled(!same && !name.empty());
    btnMod->setEnabled(!same && !name.empty() && row >= 0);
    btnDel->setEnabled(same);
}

void TFrmDiscnt::amountChange()
{
    const int row = DBGrid1->currentIndex().row();
    // With no current row, or a row whose package displays empty, nothing is compared and Modify
    // keeps its state.
    if (row < 0 || rowText(row, "Kod").empty())
        return;
    // The comparison is on text against the displayed values, so a different spelling of the same
    // number counts as a change.
    bool differs = text(cbCsom->currentText()) != rowText(row, "Kod");
    QLineEdit* edits[] = {edSTART, edSRNG, edNEXT, edNRNG};
    for (size_t i = 0; i < 4; ++i)
        differs = differs || text(edits[i]->text()) != rowText(row, kAmounts[i]);
    // Only Modify is touched; Add and Delete keep what edNameChange decided.
    btnMod->setEnabled(differs);
}

namespace {

// Builds the rule from the edits. Each amount must parse through typedNumber, or invalid_argument
// is thrown with the nan text followed by what was typed, and nothing is written. With no package
// chosen, the package id is 0.
BandDiscountRow typedRule(const QLineEdit* name, const QComboBox* package, QLineEdit* const (&amounts)[4],
                          const std::string& nan)
{
    double values[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        const auto v = typedNumber(text(amounts[i]->text()));
        if (!v)
            throw std::invalid_argument(nan + text(amounts[i]->text()));
        values[i] = *v;
    }
    return {text(typedKey(name->text())),
            package->currentIndex() >= 0 ? package->currentData().toInt() : 0,
            {values[0], values[1], values[2], values[3]}};
}

}  // namespace

void TFrmDiscnt::btnAddClick()
{
    QLineEdit* const amounts[4] = {edSTART, edSRNG, edNEXT, edNRNG};
    // After the write, open() reloads the grid and moves to the first row.
    BandDiscounts(s_.SiteDataPath).add(right_, typedRule(edName, cbCsom, amounts, msg("@cNan")));
    open();
}

void TFrmDiscnt::btnModClick()
{
    // The stored rule is found by the current row's name, not the typed one, so a typed name
    // renames it.
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return;
    QLineEdit* const amounts[4] = {edSTART, edSRNG, edNEXT, edNRNG};
    BandDiscounts(s_.SiteDataPath)
        .modify(right_, rowText(row, "Name"), typedRule(edName, cbCsom, amounts, msg("@cNan")));
    // Turning Modify off before the reload keeps done() from asking to save again.
    btnMod->setEnabled(false);
    open();
}

void TFrmDiscnt::btnDelClick()
{
    // Uses the typed name, which edNameChange only pairs with an enabled Delete when it equals the
    // current row's name.
    BandDiscounts(s_.SiteDataPath).remove(right_, text(typedKey(edName->text())));
    open();
}

void TFrmDiscnt::done(int result)
{
    // Both accept and reject arrive here. An enabled Modify stands for unsaved edits: Yes writes
    // them through btnModClick under run. Either way the model is closed before the base class
    // closes the dialog.
    if (btnMod->isEnabled()
        && notify(msg("@ConfUpdate"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::Yes, "-?-")
            == MsgButton::Yes)
        run([this] { btnModClick(); });
    model_->close();
    QDialog::done(result);
}

}  // namespace klv
