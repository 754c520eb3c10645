/*
 * Edits the record layouts of telephone exchanges kept by ExchangeLayoutStore under the shared
 * data path, each layout being a map from column name to text value. Every editing widget is
 * registered in controls_ with its column, and shownValues and showValues convert between those
 * widgets and the map. The combo picks a layout by name; a typed unknown name is settled when the
 * combo loses focus, either as a new layout or as a rename of the current one. Save and Delete
 * write through the store, numeric edits are checked when they lose focus, and closing offers to
 * save while Save is still enabled. The monitor pane reports the column and length of the text
 * selected in a pasted record.
 */
#include "main/ui/masterdata/exchangelayouteditor.h"

#include "main/core/masterdata/exchangelayoutstore.h"
#include "main/core/masterdata/recordmonitor.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace klv {

namespace {

// Prefix of the error shown when creating or renaming a layout in cbKozpontExit throws.
constexpr const char* kStoreError = "Rögzitési hiba: ";

}  // namespace

// One static table serves every dialog: widget texts are keyed by object names (plus ".Hint") and
// messages by "@" keys, with the language column chosen by LanguageIndex.
const WordTable& kpLeirWords()
{
    static const WordTable table{
        {"%Form%", "Rekord leíró tábla", "Record definition table", ""},
        {"lblKozpont", "Központ:", "Exchange:", ""},
        {"chkStart", "Start/Vég idő", "Start/End time", ""},
        {"chkStart.Hint", "Kipipálni, ha a központból jövő idő a hívás kezdete", "Check if starting time is reported",
         ""},
        {"rgDur", "Tartam típusa", "Type of duration", ""},
        {"rbDur0", "Óra:perc:Mperc", "Hours:minutes:seconds", ""},
        {"rbDur1", "Másodpercek", "Seconds", ""},
        {"rbDur2", "Befejezési idő", "End time", ""},
        {"rbDur3", "Óra:Perc:Perc/10", "Hours:minutes:minutes/10", ""},
        {"chkExtName", "Mellék neve", "Ext. name", ""},
        {"chkMonth", "Hónap neve", "Month names", ""},
        {"chkImpDij", "Impulzus / Díj", "Pulse / Price", ""},
        {"chkOfficialWatch", "Hivatalos felvét.", "Rec. official call numbers", ""},
        {"chkCSV", "CSV formátum", "CSV format", ""},
        {"lblCSV", "Szeparátor", "Separator", ""},
        {"gbFields", "Mezők", "Fields", ""},
        {"gbMoments", "Dátum, idő", "Date, time", ""},
        {"gbMarks", "Jelek", "Marks", ""},
        {"lblPos", "Pozíció", "Position", ""},
        {"lblLen", "Hossz", "Length", ""},
        {"lblExt", "Mellékszám:", "Extension:", ""},
        {"lblExtI", "Bejövőnél:", "at incoming:", ""},
        {"lblCo", "Fővonal:", "CO line:", ""},
        {"lblCall", "Hívottszám:", "Call number:", ""},
        {"lblCalli", "Hívó száma:", "Callers number:", ""},
        {"lblImp", "Impulzus / Díj:", "Pulse/Price:", ""},
        {"lblTrf", "Átadás:", "Transfer:", ""},
        {"lblPin", "Pinkód:", "PIN:", ""},
        {"lblAcc", "Témakód:", "Account:", ""},
        {"lblNOD", "NOD:", "NOD:", ""},
        {"lblNev", "Név:", "Name:", ""},
        {"lblDept", "Költséghely kód:", "Department code:", ""},
        {"lblEv", "Év:", "Year:", ""},
        {"edEvPos.Hint", "Csak az évtized pozíciója", "Position of last 2 digits of year (NO CENTURY DIGITS)", ""},
        {"lblHo", "Hó:", "Month:", ""},
        {"lblNap", "Nap:", "Day:", ""},
        {"lblHH", "Óra:", "Hour:", ""},
        {"lblMM", "Perc:", "Mins:", ""},
        {"lblSS", "Mperc:", "Secs:", ""},
        {"lblAMPM", "AmPm:", "AmPm:", ""},
        {"gbDur", "Tartam", "Duration", ""},
        {"lblDHH", "Óra:", "Duration hour:", ""},
        {"edDHH.Hint", "Hívás időtartam óra pozíciója / 100000 másodpercek pozíciója",
         "Hívás időtartam óra pozíciója / 100000 másodpercek pozíciója", ""},
        {"lblDMM", "Perc:", "Duration minute:", ""},
        {"lblDSS", "Mperc:", "Duration second:", ""},
        {"gbRing", "Csengetés", "Ring", ""},
        {"lblRingMin", "Perc:", "Minutes:", ""},
        {"lblRingSec", "Mperc:", "Seconds:", ""},
        {"lblInc", "Bejövő hívás ID:", "Incoming call ID:", ""},
        {"lblV24", "Adathívásjel :", "Data call ID:", ""},
        {"lblID1", "Rekord ID 1:", "Record ID 1:", ""},
        {"lblID2", "Rekord ID 2:", "Record ID 2:", ""},
        {"lblID3", "Rekord ID 3:", "Record ID 3:", ""},
        {"lblPriv", "Magán hívás jele:", "ID of Private call", ""},
        {"lblCutNum", "Hívottszámból levág:", "Cut from call number:", ""},
        {"gbMonitor", "Rekordvizsgálati ablak", "Record monitor", ""},
        {"lblSelStart", "Szelekció Start:", "Selection start:", ""},
        {"lblSelLen", "Szelekció Hossz:", "Selection length:", ""},
        {"btnModify", "&Ment", "&Save", ""},
        {"btnDelete", "&Töröl", "&Delete", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"@cStrNewRec",
         "Új leíró létrehozásához, kattintson az [Igen] gombra.\nA leíró nevének módosításához, kattintson a [Nem] "
         "gombra.\nA módosítás visszavonásához kattintson a [Mégsem] gombra",
         "To create a new descriptor, press [Yes].\nTo modify name of descriptor, press [No].\nTo abandon changes "
         "press "
         "[Cancel].",
         "Pentru a crea un descriptor nou, apăsați [Da].\nPentru a modifica numele descriptorului, apăsați [Nu].\n"
         "Pentru a renunța la modificări, apăsați [Anulare]."},
        {"@cCapNewRec", "Leíró név változás", "Descriptor name change", ""},
        {"@cNumError", "Hiba ! Nem numerikus érték: \"", "Error ! Invalid numeric value: \"", ""},
        {"@cDelWarn", "Törli a leírót?", "Delete the descriptor?", ""},
        {"@cDelCapt", "Leíró törlése", "Deleting descriptor", ""},
        {"@cInUse", "A leírót ezek a telephelyek használják, nem törölhető: ",
         "The descriptor is used by these sites and can not be deleted: ", ""},
        {"@cSaveChange", "Menti a változásokat?", "Save changes?", ""},
        {"@cSaveCapt", "Kilépés.", "Exiting.", ""},
    };
    return table;
}

TfrmKpLeir::TfrmKpLeir(MainSettings& settings, RightProof<rights::Sites> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("frmKpLeir");
    setModal(true);

    auto* lblKozpont = new QLabel(this);
    lblKozpont->setObjectName("lblKozpont");
    cbKozpont = new QComboBox(this);
    cbKozpont->setObjectName("cbKozpont");
    cbKozpont->setEditable(true);
    // A typed name is never added by pressing Return; only cbKozpontExit adds one, and only after
    // asking.
    cbKozpont->setInsertPolicy(QComboBox::NoInsert);
    cbKozpont->lineEdit()->setMaxLength(20);
    cbKozpont->setMinimumWidth(220);
    // The combo has the focus, its edit only a copy of the focus events: the combo is watched.
    cbKozpont->installEventFilter(this);
    lblKozpont->setBuddy(cbKozpont);
    btnModify = new QPushButton(this);
    btnModify->setObjectName("btnModify");
    // Save is enabled only by edChange, so its enabled state is also the unsaved-changes flag that
    // FormClose reads.
    btnModify->setEnabled(false);
    btnDelete = new QPushButton(this);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setEnabled(false);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(lblKozpont);
    top->addWidget(cbKozpont);
    top->addStretch(1);
    top->addWidget(btnModify);
    top->addWidget(btnDelete);
    top->addWidget(btnOk);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(10);
    middle->addWidget(buildFields());
    middle->addWidget(buildMoments());
    middle->addWidget(buildMarks(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(buildMonitor(), 1);
    resize(1040, 760);

    // Applied after every widget exists and has its object name, since the table's keys are those
    // names.
    kpLeirWords().apply(this, s_.LanguageIndex);
    // currentTextChanged also fires on each typed character, so typing a stored name loads it at
    // once, while a partial name only disables Delete.
    connect(cbKozpont, &QComboBox::currentTextChanged, this, [this] { run([this] { cbKozpontChange(); }); });
    connect(btnModify, &QPushButton::clicked, this, [this] { run([this] { btnModifyClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { run([this] { btnDeleteClick(); }); });
    // OK goes straight to accept, and the save question then comes from done via FormClose.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

std::string TfrmKpLeir::msg(std::string_view key) const { return kpLeirWords().text(key, s_.LanguageIndex); }

void TfrmKpLeir::run(const std::function<void()>& handler) { runShowingErrors(handler); }

// Each numeric edit is registered twice: in controls_ for loading and saving by column, and in
// numbers_ so the event filter checks it on focus loss. It starts at "0" and holds at most 5
// digits.
QLineEdit* TfrmKpLeir::numeric(QWidget* parent, const char* name, const char* column)
{
    auto* e = new QLineEdit("0", parent);
    e->setObjectName(name);
    e->setMaxLength(5);
    e->setFixedWidth(52);
    e->setAlignment(Qt::AlignRight);
    // Only digits are typed (backspace edits as ever).
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    // The filter catches this edit's FocusOut to run edExit.
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, this, [this] { edChange(); });
    controls_.push_back({column, e});
    numbers_.push_back(e);
    return e;
}

// Edits of up to 10 characters get a fixed width (32 px for one character, otherwise 90), while
// longer ones such as edIncChar (100) stretch.
QLineEdit* TfrmKpLeir::textEdit(QWidget* parent, const char* name, const char* column, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    if (maxLength <= 10)
        e->setFixedWidth(maxLength == 1 ? 32 : 90);
    connect(e, &QLineEdit::textChanged, this, [this] { edChange(); });
    controls_.push_back({column, e});
    return e;
}

// clicked, unlike toggled, fires only on a user action, so setChecked from showValues never marks
// a change.
QCheckBox* TfrmKpLeir::check(QWidget* parent, const char* name, const char* column)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(name);
    connect(c, &QCheckBox::clicked, this, [this] { edChange(); });
    controls_.push_back({column, c});
    return c;
}

namespace {

QLabel* named(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

// Each row has a position edit and, except the incoming-extension row, a length edit, saved under
// paired columns such as EXTP/EXTL.
QWidget* TfrmKpLeir::buildFields()
{
    auto* box = new QGroupBox(this);
    box->setObjectName("gbFields");
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(4);
    g->addWidget(named(box, "lblPos"), 0, 1);
    g->addWidget(named(box, "lblLen"), 0, 2);
    struct Row {
        const char* label;
        const char* pos;
        const char* posColumn;
        const char* len;
        const char* lenColumn;
    };
    const Row rows[] = {
        {"lblExt", "edExtPos", "EXTP", "edExtLen", "EXTL"},
        {"lblExtI", "edExtIPos", "EXTIP", nullptr, nullptr},
        {"lblCo", "edCoPos", "COP", "edCoLen", "COL"},
        {"lblCall", "edCallPos", "CALLP", "edCallLen", "CALLL"},
        {"lblCalli", "edCalliPos", "CALLIP", "edCalliLen", "CALLIL"},
        {"lblImp", "edImpPos", "IMPP", "edImpLen", "IMPL"},
        {"lblTrf", "edTrfPos", "TRFP", "edTrfLen", "TRFL"},
        {"lblPin", "edPinPos", "PINP", "edPinLen", "PINL"},
        {"lblAcc", "edAccPos", "ACCP", "edAccLen", "ACCL"},
        {"lblNOD", "edNODPos", "NODP", "edNODLen", "NODL"},
        {"lblNev", "edNevPos", "NevP", "edNevLen", "NevL"},
        {"lblDept", "edDeptPos", "KTGHP", "edDeptLen", "KTGHL"},
    };
    // Row 0 holds the Position/Length headers, so rows start at 1. After the 12 rows r is 13,
    // which gives the cut-number row, and row 14 takes the stretch.
    int r = 1;
    for (const Row& row : rows) {
        g->addWidget(named(box, row.label), r, 0);
        g->addWidget(numeric(box, row.pos, row.posColumn), r, 1);
        if (row.len)
            g->addWidget(numeric(box, row.len, row.lenColumn), r, 2);
        ++r;
    }
    g->addWidget(named(box, "lblCutNum"), r, 0);
    g->addWidget(numeric(box, "edCutNum", "CALLDEL"), r, 1);
    g->setRowStretch(r + 1, 1);
    return box;
}

QWidget* TfrmKpLeir::buildMoments()
{
    auto* box = new QGroupBox(this);
    box->setObjectName("gbMoments");
    auto* v = new QVBoxLayout(box);
    auto* g = new QGridLayout;
    // Each entry pairs a label name with an (edit name, column) pair for a date or time position.
    const std::pair<const char*, std::pair<const char*, const char*>> fields[] = {
        {"lblEv", {"edEvPos", "YYP"}},    {"lblHo", {"edHoPos", "MOP"}}, {"lblNap", {"edNapPos", "DAP"}},
        {"lblHH", {"edHHPos", "HOP"}},    {"lblMM", {"edMMPos", "MIP"}}, {"lblSS", {"edSSPos", "SEP"}},
        {"lblAMPM", {"edAMPM", "AMPMP"}},
    };
    int r = 0;
    for (const auto& [label, edit] : fields) {
        g->addWidget(named(box, label), r, 0);
        g->addWidget(numeric(box, edit.first, edit.second), r, 1);
        ++r;
    }
    v->addLayout(g);
    auto* dur = new QGroupBox(box);
    dur->setObjectName("gbDur");
    auto* dg = new QGridLayout(dur);
    dg->addWidget(named(dur, "lblDHH"), 0, 0);
    dg->addWidget(numeric(dur, "edDHH", "DHOP"), 0, 1);
    dg->addWidget(named(dur, "lblDMM"), 1, 0);
    dg->addWidget(numeric(dur, "edDMM", "DMIP"), 1, 1);
    dg->addWidget(named(dur, "lblDSS"), 2, 0);
    dg->addWidget(numeric(dur, "edDSS", "DSEP"), 2, 1);
    v->addWidget(dur);
    auto* ring = new QGroupBox(box);
    ring->setObjectName("gbRing");
    auto* rg = new QGridLayout(ring);
    rg->addWidget(named(ring, "lblRingMin"), 0, 0);
    rg->addWidget(numeric(ring, "edRingMin", "RINGM"), 0, 1);
    rg->addWidget(named(ring, "lblRingSec"), 1, 0);
    rg->addWidget(numeric(ring, "edRingSec", "RINGS"), 1, 1);
    v->addWidget(ring);
    v->addStretch(1);
    return box;
}

QWidget* TfrmKpLeir::buildMarks()
{
    auto* box = new QGroupBox(this);
    box->setObjectName("gbMarks");
    auto* v = new QVBoxLayout(box);
    auto* g = new QGridLayout;
    g->addWidget(named(box, "lblInc"), 0, 0);
    g->addWidget(numeric(box, "edIncPos", "INCP"), 0, 1);
    // The incoming-call mark can be up to 100 characters, unlike the single-character marks below
    // it.
    edIncChar = textEdit(box, "edIncChar", "Incom", 100);
    g->addWidget(edIncChar, 0, 2);
    g->addWidget(named(box, "lblV24"), 1, 0);
    g->addWidget(numeric(box, "edV24Pos", "V24P"), 1, 1);
    g->addWidget(textEdit(box, "edV24Chr", "V24C", 1), 1, 2, Qt::AlignLeft);
    // Each entry is label, position edit, position column and character edit, and the character
    // columns come from idColumns at the same index.
    const char* ids[][4] = {{"lblID1", "edID1Pos", "IDP1", "edID1Chr"},
                            {"lblID2", "edID2Pos", "IDP2", "edID2Chr"},
                            {"lblID3", "edID3Pos", "IDP3", "edID3Chr"}};
    const char* idColumns[] = {"IDC1", "IDC2", "IDC3"};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(named(box, ids[i][0]), 2 + i, 0);
        g->addWidget(numeric(box, ids[i][1], ids[i][2]), 2 + i, 1);
        g->addWidget(textEdit(box, ids[i][3], idColumns[i], 1), 2 + i, 2, Qt::AlignLeft);
    }
    g->addWidget(named(box, "lblPriv"), 5, 0);
    g->addWidget(numeric(box, "edPrivPos", "OFFIP"), 5, 1);
    edPrivChar = textEdit(box, "edPrivChar", "OFFIC", 10);
    g->addWidget(edPrivChar, 5, 2, Qt::AlignLeft);
    g->setColumnStretch(2, 1);
    v->addLayout(g);

    auto* switches = new QGridLayout;
    chkStart = check(box, "chkStart", "Start");
    chkExtName = check(box, "chkExtName", "Mellnev");
    chkMonth = check(box, "chkMonth", "HoTip");
    chkImpDij = check(box, "chkImpDij", "ImpTip");
    chkOfficialWatch = check(box, "chkOfficialWatch", "OFFCH");
    chkCSV = check(box, "chkCSV", "CSV");
    edCSV = textEdit(box, "edCSV", "CSEP", 1);
    switches->addWidget(chkStart, 0, 0);
    switches->addWidget(chkExtName, 0, 1);
    switches->addWidget(chkMonth, 1, 0);
    switches->addWidget(chkImpDij, 1, 1);
    switches->addWidget(chkOfficialWatch, 2, 0);
    auto* csv = new QHBoxLayout;
    csv->addWidget(chkCSV);
    csv->addWidget(named(box, "lblCSV"));
    csv->addWidget(edCSV);
    csv->addStretch(1);
    switches->addLayout(csv, 2, 1);
    v->addLayout(switches);

    auto* durBox = new QGroupBox(box);
    durBox->setObjectName("rgDur");
    // Duration type as radio ids 0 to 3, laid out two by two (row i/2, column i%2) and saved in
    // column "Dur" as that single digit.
    rgDur = new QButtonGroup(durBox);
    auto* dl = new QGridLayout(durBox);
    for (int i = 0; i < 4; ++i) {
        auto* rb = new QRadioButton(durBox);
        rb->setObjectName(QString("rbDur%1").arg(i));
        rgDur->addButton(rb, i);
        dl->addWidget(rb, i / 2, i % 2);
    }
    // One button is checked from the start, although shownValues still falls back to 0 if none is.
    rgDur->button(0)->setChecked(true);
    connect(rgDur, &QButtonGroup::idClicked, this, [this] { edChange(); });
    // The group box stands for the radio group in controls_. Being neither a QLineEdit nor a
    // QCheckBox is how shownValues and showValues recognise it.
    controls_.push_back({"Dur", durBox});
    v->addWidget(durBox);
    v->addStretch(1);
    return box;
}

QWidget* TfrmKpLeir::buildMonitor()
{
    auto* box = new QGroupBox(this);
    box->setObjectName("gbMonitor");
    Memo1 = new QPlainTextEdit(box);
    Memo1->setObjectName("Memo1");
    // No wrapping and a fixed-width font, so a character's place on its line matches its place in
    // the record.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Mouse releases arrive at the viewport and key releases at the edit itself, hence two
    // filters, both leading to CalcSelection.
    Memo1->viewport()->installEventFilter(this);
    Memo1->installEventFilter(this);
    lblSelS = new QLabel("0", box);
    lblSelS->setObjectName("lblSelS");
    lblSelL = new QLabel("0", box);
    lblSelL->setObjectName("lblSelL");
    auto* sel = new QHBoxLayout;
    sel->addWidget(named(box, "lblSelStart"));
    sel->addWidget(lblSelS);
    sel->addSpacing(20);
    sel->addWidget(named(box, "lblSelLen"));
    sel->addWidget(lblSelL);
    sel->addStretch(1);
    auto* v = new QVBoxLayout(box);
    v->addWidget(Memo1, 1);
    v->addLayout(sel);
    return box;
}

// Returns the first control with this column, or nullptr when there is none or that control is a
// checkbox or the duration group.
QLineEdit* TfrmKpLeir::numberEdit(const char* column) const
{
    for (const Control& c : controls_)
        if (std::string_view(c.column) == column)
            return qobject_cast<QLineEdit*>(c.widget);
    return nullptr;
}

// Gives one entry per control: line edits as typed, checkboxes "1"/"0", and the duration group as
// its checked id, so rbDur2 checked gives Dur = "2".
std::map<std::string, std::string> TfrmKpLeir::shownValues() const
{
    LayoutValues values;
    for (const Control& c : controls_) {
        if (auto* e = qobject_cast<QLineEdit*>(c.widget))
            values[c.column] = e->text().toStdString();
        else if (auto* b = qobject_cast<QCheckBox*>(c.widget))
            values[c.column] = b->isChecked() ? "1" : "0";
        else
            values[c.column] = std::to_string(std::max(rgDur->checkedId(), 0));
    }
    return values;
}

// loading_ keeps the edits' change signals from enabling Save. A missing column gives an empty
// string, which empties an edit, clears a checkbox and selects duration 0. For Dur only one
// character maps to a button: "3" selects button 3, while "7" or "12" find no button and fall back
// to 0.
void TfrmKpLeir::showValues(const std::map<std::string, std::string>& values)
{
    loading_ = true;
    for (const Control& c : controls_) {
        const auto it = values.find(c.column);
        const std::string v = it == values.end() ? std::string() : it->second;
        if (auto* e = qobject_cast<QLineEdit*>(c.widget))
            e->setText(QString::fromStdString(v));
        else if (auto* b = qobject_cast<QCheckBox*>(c.widget))
            b->setChecked(v == "1");
        else if (QAbstractButton* rb = rgDur->button(v.size() == 1 ? v[0] - '0' : 0))
            rb->setChecked(true);
        else
            rgDur->button(0)->setChecked(true);
    }
    loading_ = false;
}

void TfrmKpLeir::fillNames()
{
    // Blocked so that clearing and refilling does not load a layout for each item.
    const QSignalBlocker block(cbKozpont);
    cbKozpont->clear();
    for (const std::string& name : ExchangeLayoutStore(s_.SharedDataPath).names())
        cbKozpont->addItem(QString::fromStdString(name));
}

void TfrmKpLeir::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // activated_ is set in FormActivate, so only the first show fills the dialog.
    if (!activated_)
        run([this] { FormActivate(); });
}

void TfrmKpLeir::FormActivate()
{
    activated_ = true;
    fillNames();
    // The site's current layout (SysTipus) is matched exactly and case-sensitively.
    const int index =
        cbKozpont->findText(QString::fromStdString(s_.SysTipus), Qt::MatchExactly | Qt::MatchCaseSensitive);
    {
        // Signals are blocked so the layout loads once, by the explicit call below, and not at all
        // when no name matched, which leaves the combo empty.
        const QSignalBlocker block(cbKozpont);
        cbKozpont->setCurrentIndex(index);
        if (index < 0)
            cbKozpont->setEditText(QString());
    }
    if (index >= 0)
        cbKozpontChange();
}

void TfrmKpLeir::cbKozpontChange()
{
    const std::string name = cbKozpont->currentText().toStdString();
    const auto values = ExchangeLayoutStore(s_.SharedDataPath).load(name);
    // An unknown name keeps the shown values and the Save state and only disables Delete.
    if (!values) {
        btnDelete->setEnabled(false);
        return;
    }
    showValues(*values);
    // A loaded layout becomes current_, the name a cancelled or renamed entry refers back to, and
    // Save is off because nothing has been edited yet.
    current_ = name;
    btnModify->setEnabled(false);
    btnDelete->setEnabled(true);
}

void TfrmKpLeir::edChange()
{
    if (!loading_)
        btnModify->setEnabled(true);
}

// layoutNumber decides whether the text is accepted. On refusal the edit is kept in refocused_ so
// that the focus change back to it is not taken as a new exit.
bool TfrmKpLeir::edExit(QLineEdit* edit)
{
    if (layoutNumber(edit->text().toStdString()))
        return true;
    refocused_ = edit;
    notify(msg("@cNumError") + edit->text().toStdString() + "\"", MsgType::Error);
    edit->setFocus();
    return false;
}

void TfrmKpLeir::cbKozpontExit()
{
    // exiting_ stops a second call, for example from a focus change while the question is open,
    // from asking again.
    if (exiting_)
        return;
    const std::string typed = typedKey(cbKozpont->currentText()).toStdString();
    ExchangeLayoutStore store(s_.SharedDataPath);
    const std::vector<std::string> names = store.names();
    // A stored name needs no settling, because typing it already loaded it.
    if (std::find(names.begin(), names.end(), typed) != names.end())
        return;
    exiting_ = true;
    // A layout needs a name: an emptied combo goes back to the current one.
    const MsgButton answer = typed.empty()
        ? MsgButton::Cancel
        : notify(msg("@cStrNewRec"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel,
                 MsgButton::Yes, msg("@cCapNewRec"));
    try {
        if (answer == MsgButton::Yes) {
            store.insert(right_, typed, shownValues());
            {
                const QSignalBlocker block(cbKozpont);
                cbKozpont->addItem(QString::fromStdString(typed));
                cbKozpont->setCurrentIndex(cbKozpont->count() - 1);
            }
            current_ = typed;
            btnDelete->setEnabled(true);
        } else if (answer == MsgButton::No && !current_.empty()) {
            store.rename(right_, current_, typed);
            if (s_.SysTipus == current_)
                s_.SysTipus = typed;
            {
                const QSignalBlocker block(cbKozpont);
                const int at =
                    cbKozpont->findText(QString::fromStdString(current_), Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (at >= 0)
                    cbKozpont->setItemText(at, QString::fromStdString(typed));
                cbKozpont->setCurrentIndex(at);
            }
            current_ = typed;
        } else {
            const QSignalBlocker block(cbKozpont);
            cbKozpont->setCurrentIndex(
                cbKozpont->findText(QString::fromStdString(current_), Qt::MatchExactly | Qt::MatchCaseSensitive));
            cbKozpont->setEditText(QString::fromStdString(current_));
        }
    } catch (const std::exception& e) {
        showError(kStoreError + std::string(e.what()));
    }
    // Reset after the catch, so that a store error does not leave later exits ignored.
    exiting_ = false;
}

void TfrmKpLeir::btnModifyClick()
{
    // A name typed and not yet settled is settled first, as leaving the combo does.
    cbKozpontExit();
    const std::string name = cbKozpont->currentText().toStdString();
    ExchangeLayoutStore(s_.SharedDataPath).save(right_, name, shownValues());
    btnModify->setEnabled(false);
}

void TfrmKpLeir::btnDeleteClick()
{
    const std::string name = cbKozpont->currentText().toStdString();
    std::string users;
    // Sites using the layout are joined with ", ", so two sites give "North, South", and while any
    // remain the layout is not deleted.
    for (const std::string& site : ExchangeLayoutStore(s_.SharedDataPath).sitesUsing(name))
        users += (users.empty() ? "" : ", ") + site;
    if (!users.empty()) {
        notify(msg("@cInUse") + users, MsgType::Warning, MsgButton::Ok, MsgButton::Ok, msg("@cDelCapt"));
        return;
    }
    // No is the default answer, so pressing Return keeps the layout.
    if (notify(msg("@cDelWarn"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::No, msg("@cDelCapt"))
        != MsgButton::Yes)
        return;
    ExchangeLayoutStore(s_.SharedDataPath).remove(right_, name);
    const QSignalBlocker block(cbKozpont);
    const int at = cbKozpont->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        cbKozpont->removeItem(at);
    cbKozpont->setCurrentIndex(-1);
    cbKozpont->setEditText(QString());
    // current_ is cleared only when the deleted layout was the current one, so a later No in
    // cbKozpontExit does not rename a layout that is gone.
    if (name == current_)
        current_.clear();
    btnDelete->setEnabled(false);
}

// The question defaults to Yes. Save is disabled afterwards in every case, so a further close does
// not ask again.
void TfrmKpLeir::FormClose()
{
    if (btnModify->isEnabled()
        && notify(msg("@cSaveChange"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::Yes,
                  msg("@cSaveCapt"))
            == MsgButton::Yes)
        run([this] { btnModifyClick(); });
    btnModify->setEnabled(false);
}

// Accept and reject both end here, including Esc and the window's close button, and closing_ lets
// FormClose run only once.
void TfrmKpLeir::done(int result)
{
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    QDialog::done(result);
}

// monitorSelection gets character counts rather than Qt positions. A character outside the Basic
// Multilingual Plane counts as two UTF-16 units for Qt but as one here.
void TfrmKpLeir::CalcSelection()
{
    const QTextCursor cursor = Memo1->textCursor();
    const std::u32string text = Memo1->toPlainText().toStdU32String();
    // Qt counts positions in UTF-16 units: the characters before the selection start instead.
    const QString plain = Memo1->toPlainText();
    const int start = static_cast<int>(plain.left(cursor.selectionStart()).toStdU32String().size());
    const int length = static_cast<int>(
        plain.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()).toStdU32String().size());
    const MonitorSelection sel = monitorSelection(text, start, length);
    lblSelS->setText(QString::number(sel.column));
    lblSelL->setText(QString::number(sel.length));
}

bool TfrmKpLeir::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Opening the combo's own list is no leaving of the name.
        if (watched == cbKozpont && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // Queued so the settling and its question run after the focus change is complete.
            QTimer::singleShot(0, this, [this] { run([this] { cbKozpontExit(); }); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(watched);
                   edit && std::find(numbers_.begin(), numbers_.end(), edit) != numbers_.end()) {
            // The focus leaving for the edit a refused number went back to is no leaving of its own.
            if (refocused_ && refocused_ != edit)
                return QDialog::eventFilter(watched, event);
            // The refused edit has received its own focus loss, so later exits are checked
            // normally again.
            refocused_ = nullptr;
            // After the focus has moved on, so that the message box does not fight it.
            QTimer::singleShot(0, this, [this, edit] {
                // A check queued just before the dialog closed does not show a message over a
                // hidden dialog.
                if (isVisible())
                    edExit(edit);
            });
        }
    } else if ((event->type() == QEvent::MouseButtonRelease && watched == Memo1->viewport())
               || (event->type() == QEvent::KeyRelease && watched == Memo1)) {
        CalcSelection();
    }
    // Every event is passed on, so the filter only watches and never consumes.
    return QDialog::eventFilter(watched, event);
}

}  // namespace klv
