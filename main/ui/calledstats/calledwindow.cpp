/*
 * Builds the called-number statistics window and drives it. Each change of grouping, units, sort
 * key, direction or excluded trunk ports edits query_ and calls rerun, which opens the site store,
 * recomputes the rows through calledStatistics and hands them to the model. Marking a row
 * official, private or unknown goes through setCallType, and only a reported change leads to a
 * rerun that keeps the marked number selected. Export and print read their rows back from the
 * model. The first computation happens on the first show; the constructor only builds widgets and
 * the trunk exclusion dialog.
 */
#include "main/ui/calledstats/calledwindow.h"

#include "common/displaytext.h"
#include "common/timetext.h"
#include "main/core/calledstats/calledprint.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/calledstats/calledtablemodel.h"
#include "main/ui/calledstats/trunkexclusiondialog.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace klv {

using calledstats::CallType;
using calledstats::SortKey;
using calledstats::Units;

namespace {

// Built once, on first use, as a function-local static. Entries keyed by an object name give that
// widget its text through apply; entries keyed with @ are looked up by msg. Each entry holds a
// Hungarian text, an English text and an empty fourth text.
const WordTable& calledWords()
{
    static const WordTable table{
        {"%Form%", "Hívott számok listája", "List of called numbers", ""},
        {"lblSearch", "Keres:", "Search:", ""},
        {"gbOrder", "Sorrend", "Order", ""},
        {"sbNum", "&Szám", "&Number", ""},
        {"sbDur", "&Tartam", "&Duration", ""},
        {"sbCnt", "&Darab", "&Count", ""},
        {"sbVal", "&Érték", "&Value", ""},
        {"rgMode", "Mód", "Mode", ""},
        {"rbAsc", "Növekvő", "Ascending", ""},
        {"rbDesc", "Csökkenő", "Descending", ""},
        {"cbAskName", "Név bekérése", "Ask for name", ""},
        {"btnClose", "&Bezár", "&Close", ""},
        {"Hiv", "Hivatalos", "Official", ""},
        {"Mag", "Magán", "Private", ""},
        {"Ism", "Ismeretlen", "Unknown", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuExp", "Export...", "Export...", ""},
        {"mnuPrint", "Nyomtatás...", "Print...", ""},
        {"mnuGroup", "&Csoportosítás egységekre", "&Group by units", ""},
        {"mnuClose", "&Bezár", "&Close", ""},
        {"mnuQuery", "&Lekérdezés", "&Query", ""},
        {"mnuDeptExt", "Költséghely/Mellékre", "Cost centre/Extension", ""},
        {"mnuDeptPin", "Költséghely/Pinkódra", "Cost centre/PIN code", ""},
        {"mnuCoFilt", "Fővonali szűrés", "CO line filter", ""},
        {"@cDeptStr", "Költséghely: ", "Cost centre: ", ""},
        {"@cExtStr", "Mellék", "Extension", ""},
        {"@cPinStr", "Pinkód", "PIN code", ""},
        {"@cCallStr", "Telefonszám", "Phone number", ""},
        {"@cDurStr", "Tartam", "Duration", ""},
        {"@cCntStr", "Darab", "Count", ""},
        {"@cValStr", "Nettó összeg", "Net value", ""},
        {"@cNameStr", "Megnevezés", "Name", ""},
        {"@cTypeStr", "Tipus", "Type", ""},
        {"@cOfficial", "Hivatalos", "Official", ""},
        {"@cPrivat", "Magán", "Private", ""},
        {"@cUnknown", "Ismeretlen", "Unknown", ""},
        {"@cUnitStr", "Előfizető: ", "Subscriber: ", ""},
        {"@cPrintHead", "Szám            |   Tartam|    Darab|Érték               |Típus     |Név",
         "Number          | Duration|    Count|Value               |Type      |Name", ""},
        {"@cExpHead1", "Költséghely;Mellék;Szám;Tartam;Darab;Érték;Típus;Név",
         "Cost centre;Extension;Number;Duration;Count;Value;Type;Name", ""},
        {"@cExpHead2", "Szám;Tartam;Darab;Érték;Típus;Név", "Number;Duration;Count;Value;Type;Name", ""},
        {"@cWarning", "Figyelem !", "Warning !", ""},
        {"@cFilExists", " A file már létezik! Felülírja?", " The file exists! Overwrite?", ""},
        {"@cSaveTitle", "Mentés", "Save", ""},
        {"@cAddOfficial", "Hivatalos szám felvétele", "New official number", ""},
        {"@cAddPrivate", "Magán szám felvétele", "New private number", ""},
        {"@cNamePrompt", "Név:", "Name:", ""},
        {"@cDelRegister", "Törli a számot az ügyfélszám nyilvántartásból? ",
         "Remove the number from the customer register? ", ""},
    };
    return table;
}

}  // namespace

// Widgets get object names only; their texts arrive from calledWords().apply after the layout is
// built, so any new named widget needs a matching word-table entry.
Tfrm_called::Tfrm_called(const MainSettings& settings, RightProof<rights::Called> right, QWidget* parent)
    : QDialog(parent), settings_(settings), right_(right)
{
    setObjectName("frm_called");
    auto* bar = new QMenuBar(this);
    bar->setObjectName("MainMenu1");
    // Makes an untitled action whose object name is also its word-table key.
    const auto action = [this](QMenu* menu, const char* name) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(name);
        return a;
    };
    QMenu* file = bar->addMenu(QString());
    file->setObjectName("mnuFile");
    file->menuAction()->setObjectName("mnuFile");
    QAction* exportAction = action(file, "mnuExp");
    QAction* printAction = action(file, "mnuPrint");
    mnuGroup = action(file, "mnuGroup");
    mnuGroup->setCheckable(true);
    mnuGroup->setChecked(true);
    file->addSeparator();
    QAction* closeAction = action(file, "mnuClose");
    QMenu* queryMenu = bar->addMenu(QString());
    queryMenu->setObjectName("mnuQuery");
    queryMenu->menuAction()->setObjectName("mnuQuery");
    mnuDeptExt = action(queryMenu, "mnuDeptExt");
    mnuDeptPin = action(queryMenu, "mnuDeptPin");
    // The action group keeps the two unit choices exclusive; by extension is checked at the start.
    auto* unitGroup = new QActionGroup(this);
    for (QAction* a : {mnuDeptExt, mnuDeptPin}) {
        a->setCheckable(true);
        unitGroup->addAction(a);
    }
    mnuDeptExt->setChecked(true);
    queryMenu->addSeparator();
    QAction* coFilt = action(queryMenu, "mnuCoFilt");

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    model_ = new CalledTableModel(this);
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* popup = new QMenu(this);
    popup->setObjectName("PopupMenu1");
    QAction* hiv = action(popup, "Hiv");
    QAction* mag = action(popup, "Mag");
    QAction* ism = action(popup, "Ism");
    // The signal reports viewport coordinates, so the point is mapped from the viewport, not the
    // table, to place the popup under the mouse.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    auto* lblSearch = new QLabel(this);
    lblSearch->setObjectName("lblSearch");
    edSearch = new QLineEdit(this);
    edSearch->setObjectName("edSearch");
    // Room for a whole telephone number: the row beside it would squeeze it to a few letters.
    edSearch->setMinimumWidth(edSearch->fontMetrics().horizontalAdvance(QString(14, '0')) + 12);
    lblSearch->setBuddy(edSearch);
    auto* navigator = new QHBoxLayout;
    navigator->setSpacing(0);
    const auto nav = [this, navigator](const char* name, const char* text) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        navigator->addWidget(b);
        return b;
    };
    QToolButton* first = nav("nbFirst", "|<");
    QToolButton* prior = nav("nbPrior", "<");
    QToolButton* next = nav("nbNext", ">");
    QToolButton* last = nav("nbLast", ">|");
    // The statistics are sums: there is nothing to post or cancel.
    nav("nbPost", "✓")->setEnabled(false);
    nav("nbCancel", "✗")->setEnabled(false);
    // The clamp keeps moves inside the rows. Prior on row 0 stays on row 0, Next on the last row
    // stays there, and Prior with no current row (-1 - 1 = -2) lands on row 0. An empty grid
    // ignores every button.
    const auto moveTo = [this](int row) {
        if (model_->rowCount() > 0)
            DBGrid1->selectRow(std::clamp(row, 0, model_->rowCount() - 1));
    };
    connect(first, &QToolButton::clicked, this, [moveTo] { moveTo(0); });
    connect(prior, &QToolButton::clicked, this, [this, moveTo] { moveTo(currentRow() - 1); });
    connect(next, &QToolButton::clicked, this, [this, moveTo] { moveTo(currentRow() + 1); });
    connect(last, &QToolButton::clicked, this, [this, moveTo] { moveTo(model_->rowCount() - 1); });

    auto* gbOrder = new QGroupBox(this);
    gbOrder->setObjectName("gbOrder");
    auto* orderLayout = new QHBoxLayout(gbOrder);
    const std::pair<const char*, SortKey> keys[] = {
        {"sbNum", SortKey::Number}, {"sbDur", SortKey::Duration}, {"sbCnt", SortKey::Count}, {"sbVal", SortKey::Value}};
    for (auto [name, key] : keys) {
        auto* b = new QPushButton(gbOrder);
        b->setObjectName(name);
        b->setCheckable(true);
        orderLayout->addWidget(b);
        sortButtons_.push_back(b);
        // The handler takes the button's new state, so it catches exceptions itself rather than
        // going through showingErrors.
        connect(b, &QPushButton::clicked, this, [this, key = key](bool down) {
            try {
                sortButtonClick(key, down);
            } catch (const std::exception& e) {
                showError(e.what());
            }
        });
    }
    auto* rgMode = new QGroupBox(this);
    rgMode->setObjectName("rgMode");
    rbAsc = new QRadioButton(rgMode);
    rbAsc->setObjectName("rbAsc");
    rbDesc = new QRadioButton(rgMode);
    rbDesc->setObjectName("rbDesc");
    // Descending is the starting direction, and mnuGroupClick and mnuUnitsClick set it again.
    rbDesc->setChecked(true);
    auto* modeLayout = new QHBoxLayout(rgMode);
    modeLayout->addWidget(rbAsc);
    modeLayout->addWidget(rbDesc);
    cbAskName = new QCheckBox(this);
    cbAskName->setObjectName("cbAskName");
    cbAskName->setChecked(true);
    auto* btnClose = new QPushButton(this);
    btnClose->setObjectName("btnClose");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblSearch);
    bottom->addWidget(edSearch);
    bottom->addLayout(navigator);
    bottom->addWidget(gbOrder);
    bottom->addWidget(rgMode);
    bottom->addWidget(cbAskName);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
    // Called after every named widget exists, since apply finds them by object name.
    calledWords().apply(this, settings_.LanguageIndex);

    {
        // The store is open only while the trunk ports are read and is closed at the end of the
        // block.
        Database site(settings_.SiteDataPath);
        exclusion_ = new Tfrm_callcofilt(calledstats::trunkPorts(site), settings_.LanguageIndex, this);
    }

    connect(hiv, &QAction::triggered, this, showingErrors([this] { HivClick(); }));
    connect(mag, &QAction::triggered, this, showingErrors([this] { MagClick(); }));
    connect(ism, &QAction::triggered, this, showingErrors([this] { IsmClick(); }));
    connect(exportAction, &QAction::triggered, this, showingErrors([this] { mnuExpClick(); }));
    connect(printAction, &QAction::triggered, this, showingErrors([this] { mnuPrintClick(); }));
    connect(mnuGroup, &QAction::triggered, this, showingErrors([this] { mnuGroupClick(mnuGroup->isChecked()); }));
    connect(closeAction, &QAction::triggered, this, &QDialog::reject);
    connect(mnuDeptExt, &QAction::triggered, this, showingErrors([this] { mnuUnitsClick(Units::ByExtension); }));
    connect(mnuDeptPin, &QAction::triggered, this, showingErrors([this] { mnuUnitsClick(Units::ByPin); }));
    connect(coFilt, &QAction::triggered, this, showingErrors([this] { mnuCoFiltClick(); }));
    for (QRadioButton* r : {rbAsc, rbDesc})
        connect(r, &QRadioButton::clicked, this, showingErrors([this] { rgModeClick(); }));
    // Typing only moves the selection to a matching number. It neither filters nor recomputes.
    connect(edSearch, &QLineEdit::textChanged, this, [this](const QString& t) { edSearchChange(t); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 560);
}

Tfrm_called::~Tfrm_called() = default;

std::string Tfrm_called::msg(std::string_view key) const { return calledWords().text(key, settings_.LanguageIndex); }

const std::vector<calledstats::CalledStatRow>& Tfrm_called::rows() const { return model_->rows(); }

calledstats::CalledTexts Tfrm_called::texts() const
{
    calledstats::CalledTexts t;
    t.official = msg("@cOfficial");
    t.privat = msg("@cPrivat");
    t.unknown = msg("@cUnknown");
    t.headGrouped = msg("@cExpHead1");
    t.headPlain = msg("@cExpHead2");
    t.printHead = msg("@cPrintHead");
    t.deptPrefix = msg("@cDeptStr");
    t.unitPrefix = msg("@cUnitStr");
    return t;
}

void Tfrm_called::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show computes the statistics. Later shows keep the current rows and query.
    if (activated_)
        return;
    activated_ = true;
    try {
        FormActivate();
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void Tfrm_called::FormActivate()
{
    // The first run always starts from a default query.
    query_ = {};
    rerun();
}

int Tfrm_called::currentRow() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void Tfrm_called::rerun(const std::string& keepNumber)
{
    std::vector<calledstats::CalledStatRow> rows;
    {
        // The block ends the busy cursor and closes the store before the model reset and the
        // redraw that follows it.
        BusyCursor hourglass;
        Database site(settings_.SiteDataPath);
        rows = calledstats::calledStatistics(site, query_);
    }
    model_->setRows(std::move(rows), texts());
    showRows();
    // showRows has already selected row 0. A non-empty keepNumber that findNumber finds moves the
    // selection to that row; otherwise row 0 stays selected.
    if (!keepNumber.empty())
        if (const auto at = calledstats::findNumber(model_->rows(), keepNumber))
            DBGrid1->selectRow(static_cast<int>(*at));
}

void Tfrm_called::showRows()
{
    using Col = CalledTableModel::Column;
    // Titles are set again on every run because the Ext1 title follows the units: PIN code when
    // grouped by PIN, extension otherwise.
    const std::pair<Col, const char*> titles[] = {
        {Col::Dept, "@cDeptStr"}, {Col::Called, "@cCallStr"}, {Col::Dur, "@cDurStr"},  {Col::Cnt, "@cCntStr"},
        {Col::Val, "@cValStr"},   {Col::Name, "@cNameStr"},   {Col::Type, "@cTypeStr"}};
    for (auto [col, key] : titles)
        model_->setTitle(col, qs(msg(key)));
    model_->setTitle(Col::Ext1, qs(msg(query_.units == Units::ByPin ? "@cPinStr" : "@cExtStr")));
    // The department and extension or PIN columns show only in grouped mode; Prk and Szam are
    // never shown.
    DBGrid1->setColumnHidden(Col::Dept, !query_.grouped);
    DBGrid1->setColumnHidden(Col::Ext1, !query_.grouped);
    DBGrid1->setColumnHidden(Col::Prk, true);
    DBGrid1->setColumnHidden(Col::Szam, true);
    // The widths fit the rows in view (the header measures a bounded number of rows).
    DBGrid1->resizeColumnsToContents();
    if (model_->rowCount() > 0)
        DBGrid1->selectRow(0);
}

void Tfrm_called::setType(CallType type)
{
    // Without a valid current row, nothing is marked.
    const int row = currentRow();
    if (row < 0 || row >= model_->rowCount())
        return;
    // The row is copied because rerun replaces the model's vector, and a reference would dangle
    // before current.called is read.
    const calledstats::CalledStatRow current = model_->rows()[static_cast<size_t>(row)];
    calledstats::AskName ask;
    // With the checkbox off, ask stays unset and no name is asked for.
    if (cbAskName->isChecked())
        ask = [this](CallType t, const std::string& def) {
            // The prompt's title depends on the type being set: official or private. Any other
            // type gets the private title.
            return askText(msg(t == CallType::Official ? "@cAddOfficial" : "@cAddPrivate"), msg("@cNamePrompt"), def);
        };
    bool changed = false;
    {
        Database site(settings_.SiteDataPath);
        changed = calledstats::setCallType(right_, site, current, type, ask);
    }
    if (changed)
        rerun(current.called);
}

void Tfrm_called::HivClick() { setType(CallType::Official); }
void Tfrm_called::MagClick() { setType(CallType::Private); }
void Tfrm_called::IsmClick()
{
    // A registered number leaves the register only when the user says so.
    const int row = currentRow();
    if (row < 0 || row >= model_->rowCount())
        return;
    const calledstats::CalledStatRow& current = model_->rows()[static_cast<size_t>(row)];
    // Only a row that has a register type asks for confirmation. The question shows that number's
    // register key, and a No leaves the row unchanged.
    if (current.tipus && !askYesNo(msg("@cDelRegister") + calledstats::calledRegisterKey(current, false), false))
        return;
    setType(CallType::Unknown);
}

void Tfrm_called::mnuGroupClick(bool grouped)
{
    // Turning grouping on takes the units from the checked unit action; turning it off leaves
    // query_.units as it was. Either way, the order returns to count, descending.
    query_.grouped = grouped;
    if (grouped)
        query_.units = mnuDeptPin->isChecked() ? Units::ByPin : Units::ByExtension;
    query_.key = SortKey::Count;
    query_.descending = true;
    rbDesc->setChecked(true);
    rerun();
}

void Tfrm_called::mnuUnitsClick(Units units)
{
    // Choosing units also turns grouping on and checks the group action, so the two menus stay in
    // step.
    query_.units = units;
    query_.grouped = true;
    mnuGroup->setChecked(true);
    query_.key = SortKey::Count;
    query_.descending = true;
    rbDesc->setChecked(true);
    rerun();
}

void Tfrm_called::sortButtonClick(SortKey key, bool down)
{
    // At most one button is down; releasing it leaves the rows unordered.
    const SortKey order[] = {SortKey::Number, SortKey::Duration, SortKey::Count, SortKey::Value};
    // order must follow the order the buttons were created in, because index i pairs button i with
    // its key.
    for (size_t i = 0; i < sortButtons_.size(); ++i)
        if (order[i] != key)
            sortButtons_[i]->setChecked(false);
    // Releasing the pressed button sets SortKey::None; the direction is always read from the radio
    // buttons.
    query_.key = down ? key : SortKey::None;
    query_.descending = rbDesc->isChecked();
    rerun();
}

void Tfrm_called::rgModeClick()
{
    // With no sort key the direction has no effect, so no rerun happens.
    if (query_.key == SortKey::None)
        return;
    query_.descending = rbDesc->isChecked();
    rerun();
}

void Tfrm_called::edSearchChange(const QString& text)
{
    if (const auto at = calledstats::findNumber(model_->rows(), text.toStdString()))
        DBGrid1->selectRow(static_cast<int>(*at));
}

void Tfrm_called::mnuCoFiltClick()
{
    // Cancelling the dialog keeps the previous exclusions and the current rows.
    if (exclusion_->exec() != QDialog::Accepted)
        return;
    query_.excludedPorts = exclusion_->excluded();
    rerun();
}

void Tfrm_called::mnuExpClick()
{
    std::optional<std::pair<std::string, int>> chosen;
    // The test hook, when set, replaces the save dialog and returns the path and type directly.
    if (chooseExportFile) {
        chosen = chooseExportFile();
    } else {
        // The format chosen decides the ending and the writer; the dialog asks before a file is
        // replaced, in the window's words.
        SaveRequest request;
        request.title = qs(msg("@cSaveTitle"));
        // Filter indexes count from 1: 1 is xls, 2 is delimited text and 3 is all files. The
        // dialog starts on the text filter, and csv is the ending when none is given.
        request.filters = QStringList{"Excel file (*.xls)", "Tagolt szöveg (*.csv)", "Minden file (*.*)"};
        request.filterIndex = 2;
        request.fallbackEnding = "csv";
        request.replaceText = msg("@cFilExists");
        request.replaceCaption = msg("@cWarning");
        if (const std::optional<SaveChoice> picked = askSaveChoice(this, request))
            chosen = {picked->file, picked->filterIndex};
    }
    if (!chosen)
        return;
    const auto& [path, type] = *chosen;
    BusyCursor hourglass;
    // Only type 1 writes xls. Every other type, including the all-files filter 3, writes delimited
    // text.
    if (type == 1) {
        // The extension column's title follows the units, as in the grid.
        const calledstats::XlsTitles titles{
            msg("@cDeptStr"), msg(query_.units == Units::ByPin ? "@cPinStr" : "@cExtStr"),
            msg("@cCallStr"), msg("@cDurStr"),
            msg("@cCntStr"),  msg("@cValStr"),
            msg("@cNameStr"), msg("@cTypeStr")};
        calledstats::writeExportXls(path, model_->rows(), query_.grouped, titles, texts());
    } else {
        calledstats::writeExportText(path, model_->rows(), query_.grouped, texts());
    }
}

void Tfrm_called::mnuPrintClick()
{
    QPrinter printer;
    // The printer hook, when set, replaces the print dialog; a false result cancels, just as
    // rejecting the dialog does.
    if (setUpPrinter) {
        if (!setUpPrinter(printer))
            return;
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // The lines are built from the model's rows in their current order and grouping, so the
    // printout matches the grid.
    calledstats::printCalledLines(printer, calledstats::printLines(model_->rows(), query_.grouped, texts()));
}

}  // namespace klv
