/*
 * Runs the window that lists the saved call lists, opens the chosen one into a grid and prints it
 * in one of two ways: graphically, through TPrevForm and paintListReport, or as character output
 * through CharListPrinter and a raw print job. Choosing a list fills the property pane from its
 * info and units file, opens its table into model_, selects its profile and lays out the columns
 * from that profile's stored view; saveView writes the grid's order, visibility and widths back.
 * The REPORT settings are read from the INI file at construction and written back in done(), and
 * the saved lists are read only on the first show. Menu and toolbar actions are kept in actions_
 * by object name, and each of their handlers runs through run().
 */
#include "main/ui/lists/printwindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "common/money.h"
#include "main/core/calls/datamodule.h"
#include "main/core/lists/charlistprint.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/savedlists.h"
#include "main/core/lists/unitsfile.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/lists/charpreviewwindow.h"
#include "main/ui/lists/fieldchooser.h"
#include "main/ui/lists/gridcolumnwidths.h"
#include "main/ui/lists/listbrowser.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/printpreviewwindow.h"
#include "main/ui/lists/propertylines.h"
#include "main/ui/lists/savedlistview.h"
#include "main/ui/users/windowrights.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/rawprinter.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/store/statement.h"
#include "platform/text/ascii.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace klv {

namespace {

// INI section that readSettings and writeSettings use for every value.
constexpr const char* kSection = "REPORT";
// Type letters of the type filter's entries.
constexpr const char* kFilterLetters[] = {"", "E", "D", "P", "C", "A", "F", "G"};

// "# ##0.00": thousands apart by a blank.
std::string groupedAmount(double value)
{
    // Worked example: 1234567.5 becomes "1234567.50", whole is "1234567", blanks go in at 4 and
    // then 1, giving "1 234 567.50". The sign is removed first so it does not count as a digit:
    // -1234.5 gives "-1 234.50".
    std::string plain = formatFixed(value, 2);
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative)
        plain.erase(0, 1);
    const size_t point = plain.find('.');
    std::string whole = plain.substr(0, point);
    // Moves from right to left, so each inserted blank leaves the positions still to be visited
    // unchanged.
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(static_cast<size_t>(i), " ");
    return (negative ? "-" : "") + whole + plain.substr(point);
}

// The name by which "Sorrend név alapján" orders the lists: the part after the first "]".
std::string sortKey(const std::string& name, bool ignoreCode)
{
    // With ignoreCode, "[12]Sales" gives "sales"; a name without "]" is used whole. The result is
    // lowercased, so case does not affect the order.
    const size_t bracket = name.find(']');
    return asciiLowered(ignoreCode && bracket != std::string::npos ? name.substr(bracket + 1) : name);
}

}  // namespace

// Keys are the object names of widgets and actions, plus "@c…" message keys read through msg();
// the fourth language column is empty throughout.
const WordTable& printWindowWords()
{
    static const WordTable table{
        {"%Form%", "Nyomtatás", "Printing", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuPrew", "Nyomtatási kép", "Print preview", ""},
        {"mnuPrint", "Nyomtatás", "Print", ""},
        {"mnuClose", "Be&zár", "&Close", ""},
        {"mnuSettings", "&Beállitások", "&Settings", ""},
        {"mnuFont", "&Betű típus...", "&Font...", ""},
        {"mnuPrintSet", "&Oldalbeállítás...", "&Page setup...", ""},
        {"mnuFields", "&Mezők...", "&Fields...", ""},
        {"mnuMargin", "Ma&rgó...", "Ma&rgin...", ""},
        {"mnuNameSort", "Sorrend név alapján ", "Sort by name ", ""},
        {"mnuInfo", "&Info", "&Info", ""},
        {"mnuCopy", "&Azonos formátum", "&Same format", ""},
        {"mnuCharPrint", "Karakteres &nyomtatás", "Character &printing", ""},
        {"mnuCharConv", "&Karakter konverzió", "&Character conversion", ""},
        {"btnPrew", "Nyomtatási kép", "Print preview", ""},
        {"btnPrint", "Nyomtatás", "Print", ""},
        {"btnFont", "Betű típus", "Font", ""},
        {"btnPrintSet", "Nyomtató beállítások...", "Printer settings...", ""},
        {"btnFields", "Mezők", "Fields", ""},
        {"btnInfo", "Info a hívott félről", "Info on the called party", ""},
        {"btnCopy", "Azonos formátum", "Same format", ""},
        {"btnDel", "Törlés", "Delete", ""},
        {"btnProp", "Tulajdonságok", "Properties", ""},
        {"lblView", "&Nézet", "&View", ""},
        {"lblFilter", "&Szűrő", "&Filter", ""},
        {"lblProfil", "&Profil", "&Profile", ""},
        {"cbValue", "Csak az értékes listák", "Only lists of value", ""},
        {"@cFilter0", "Minden lista", "All reports", ""},
        {"@cFilter1", "Mellék", "Extension", ""},
        {"@cFilter2", "Költséghely", "Department", ""},
        {"@cFilter3", "Pinkód", "PIN", ""},
        {"@cFilter4", "Fővonal", "CO line", ""},
        {"@cFilter5", "Témakód", "Account", ""},
        {"@cFilter6", "Szűrt", "Filtered", ""},
        {"@cFilter7", "Globális keresés", "Global search", ""},
        {"@cPrnMarg", "Nyomtatási bal margó", "Left margin of printing", ""},
        {"@cPrnMWidth", "Margó szélesség (mm):", "Margin width (mm):", ""},
        {"@cPrnNotWhole", " nem egész szám !!!", " not an integer number !!!", ""},
        {"@cTStart", "Riport kezdete: ", "Start time of report: ", ""},
        {"@cTEnd", "Riport vége: ", "End time of report: ", ""},
        {"@cEXT", "Mellék", "Extension", ""},
        {"@cDDATE", "Dátum", "Date", ""},
        {"@cSTART", "Időpont", "Time", ""},
        {"@cDUR", "Tartam", "Duration", ""},
        {"@cCALLED", "Hívott szám", "Call number", ""},
        {"@cCO", "Fővonal", "CO line", ""},
        {"@cIMP", "Impulzus", "Pulse", ""},
        {"@cTRF", "Átadás", "Transfer", ""},
        {"@cPIN", "Pinkód", "PIN", ""},
        {"@cACC", "Témakód", "Account", ""},
        {"@cAREA", "Hívás körzet", "Area", ""},
        {"@cOFFICIAL", "Típus", "Type", ""},
        {"@cN_VAL", "Nettó érték", "Price", ""},
        {"@cEXTCLASS", "Ktg.hely", "Dept.", ""},
        {"@cOUT", "Irány", "Dir.", ""},
        {"@cNOD", "Nod", "Nod", ""},
        {"@cDK", "DK", "SP", ""},
    };
    return table;
}

// Returns false without opening anything when the rights check refuses; otherwise it returns true
// once the modal window closes, whatever its result.
bool showPrintWindow(const MainSettings& settings, const TDM1* dataModule, const CommandRights& rights,
                     std::optional<RightProof<rights::LstDel>> mayDelete, const std::string& listFolder,
                     const std::string& listName, QWidget* parent)
{
    if (!mayOpenWindow(rights, "frmPrintRep", printWindowWords().text("%Form%", settings.LanguageIndex),
                       settings.LanguageIndex))
        return false;
    TfrmPrintRep window(settings, dataModule, mayDelete, parent);
    // An empty listName leaves ListFolder as the constructor set it.
    if (!listName.empty()) {
        window.ListFolder = listFolder;
        window.ListName = listName;
    }
    window.exec();
    return true;
}

TfrmPrintRep::TfrmPrintRep(const MainSettings& settings, const TDM1* dataModule,
                           std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      dataModule_(dataModule),
      mayDelete_(mayDelete),
      printer_(std::make_unique<QPrinter>())
{
    setObjectName("frmPrintRep");
    // The folder the opening list is read from; lstFolder_, derived from the same path, is where
    // the saved lists live.
    ListFolder = settings_.SiteDataPath;
    lstFolder_ = lists::listFolder(paths::withTrailingSlash(settings_.SiteDataPath));

    const int lang = settings_.LanguageIndex;
    views_ = new SavedListView(
        {qs(listBrowserWords().text("@cColName", lang)), qs(listBrowserWords().text("@cColType", lang)),
         qs(listBrowserWords().text("@cColPeriod", lang)), qs(listBrowserWords().text("@cColTotal", lang))},
        this);
    // Extended selection lets printing walk through several lists, while deleting takes only the
    // first selected one.
    views_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvLists = views_->details();
    lvIcons = views_->icons();
    lbProp = new QListWidget(this);
    lbProp->setObjectName("lbProp");
    lbProp->setItemDelegate(new PropertyLineDelegate(lbProp));
    // Stays hidden until btnProp is checked.
    lbProp->setVisible(false);
    model_ = new ListTableModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    // Movable headers let the user reorder columns; each move is saved at once through
    // sectionMoved.
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    cbView = new QComboBox(this);
    cbView->setObjectName("cbView");
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName("cbFilter");
    cbProfil = new QComboBox(this);
    cbProfil->setObjectName("cbProfil");
    cbValue = new QCheckBox(this);
    cbValue->setObjectName("cbValue");
    edValue = new QLineEdit(this);
    edValue->setObjectName("edValue");
    edValue->setValidator(new QIntValidator(0, 999999999, edValue));
    // Used as a debounce: the timer repeats every 250 ms, and fillList runs once countdown_
    // reaches 0, that is, 10 ticks or about 2.5 s after the last edit.
    refill_ = new QTimer(this);
    refill_->setInterval(250);

    // Must run before the layout is built, because findChild looks up the MainMenu1 and ToolBar1
    // it creates.
    buildMenu();
    auto* combos = new QHBoxLayout;
    const auto labelled = [&](const char* name, QWidget* w) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setBuddy(w);
        combos->addWidget(l);
        combos->addWidget(w);
    };
    labelled("lblView", cbView);
    labelled("lblFilter", cbFilter);
    labelled("lblProfil", cbProfil);
    combos->addWidget(cbValue);
    combos->addWidget(edValue);
    combos->addStretch();
    auto* top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(views_);
    top->addWidget(lbProp);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(DBGrid1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(findChild<QMenuBar*>("MainMenu1"));
    layout->addWidget(findChild<QToolBar*>("ToolBar1"));
    layout->addLayout(combos);
    layout->addWidget(split, 1);

    const WordTable& words = printWindowWords();
    words.apply(this, settings_.LanguageIndex);
    // Four styles, matching the 0–3 range that readSettings enforces on viewStyle_.
    for (int i = 0; i < 4; ++i)
        cbView->addItem(qs(listBrowserWords().text("@cView" + std::to_string(i), settings_.LanguageIndex)));
    // Eight entries whose indices line up with kFilterLetters.
    for (int i = 0; i < 8; ++i)
        cbFilter->addItem(words.qtext("@cFilter" + std::to_string(i), settings_.LanguageIndex));

    std::map<std::string, std::string> captions;
    // Each column's caption is this window's "@c" entry for the field name.
    for (const char* f : lists::kListColumns)
        captions[f] = msg(std::string("@c") + f);
    model_->setCaptions(captions);
    // A failure here is shown and the window still opens with whatever was loaded; lookups_ may
    // stay empty.
    try {
        Database shared(settings_.SharedDataPath);
        for (const lists::ProfileName& p : lists::profileNames(shared))
            cbProfil->addItem(qs(p.name), p.id);
        lookups_ = loadLookups(settings_.SiteDataPath);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // The model is given the address of the member lookups_, which lives as long as the window.
    model_->setTextSources(&lookups_, fieldTextSettings(settings_, dataModule_));

    readSettings();
    cbView->setCurrentIndex(viewStyle_);
    views_->setViewStyle(viewStyle_);
    cbValue->setChecked(false);
    // The cast drops any fraction: a limit of 1.5 shows as "1".
    edValue->setText(QString::number(static_cast<long long>(filterLimit_)));
    edValue->setEnabled(false);
    action("mnuCharPrint")->setChecked(!graphic_);
    action("mnuNameSort")->setChecked(nameSort_);
    printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    updateLineWidth();
    // The list commands stay disabled until a list is open.
    enableListCommands(false);

    // activated fires only on user choices, so programmatic index changes do not refill the list.
    connect(cbFilter, &QComboBox::activated, this, [this] { run([this] { fillList(); }); });
    connect(cbValue, &QCheckBox::toggled, this, [this](bool on) {
        edValue->setEnabled(on);
        run([this] { fillList(); });
    });
    // Clearing the box keeps the previous limit; each edit restarts the 10-tick countdown.
    connect(edValue, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty())
            filterLimit_ = text.toDouble();
        countdown_ = 10;
        refill_->start();
    });
    // The timer keeps ticking until fillList stops it.
    connect(refill_, &QTimer::timeout, this, [this] {
        if (--countdown_ <= 0)
            run([this] { fillList(); });
    });
    connect(cbView, &QComboBox::currentIndexChanged, views_, &SavedListView::setViewStyle);
    connect(views_, &SavedListView::selectionChanged, this, [this] { run([this] { listClick(); }); });
    connect(views_, &SavedListView::headerClicked, this, [this](int column) {
        // The window's own direction, flipped at every click, first to ascending.
        ascending_ = !ascending_;
        views_->sortBy(column, ascending_, nameSort_);
    });
    // activated rather than currentIndexChanged, so the setCurrentIndex calls in showEvent and
    // listClick do not run profileChange.
    connect(cbProfil, &QComboBox::activated, this, [this](int i) { run([this, i] { profileChange(i); }); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { run([this] { saveView(); }); });
    resize(1000, 700);
}

TfrmPrintRep::~TfrmPrintRep() = default;

// Looks keys up only in this window's table; listBrowserWords keys are read from their own table
// directly.
std::string TfrmPrintRep::msg(std::string_view key) const
{
    return printWindowWords().text(key, settings_.LanguageIndex);
}

// Unknown names give nullptr, and callers dereference the result, so names must match those
// registered in buildMenu.
QAction* TfrmPrintRep::action(const char* name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void TfrmPrintRep::run(const std::function<void()>& handler) { runShowingErrors(handler); }

void TfrmPrintRep::buildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName("MainMenu1");
    auto* tools = new QToolBar(this);
    tools->setObjectName("ToolBar1");
    const auto add = [this](QWidget* owner, const char* name, const char* shortcut, std::function<void()> handler,
                            bool checkable = false) {
        auto* a = new QAction(name, owner);
        a->setObjectName(name);
        a->setCheckable(checkable);
        if (shortcut)
            a->setShortcut(QKeySequence(shortcut));
        owner->addAction(a);
        connect(a, &QAction::triggered, this, [this, handler] { run(handler); });
        actions_[name] = a;
        return a;
    };
    QMenu* file = bar->addMenu("mnuFile");
    file->setObjectName("mnuFile");
    // The menu commands follow graphic_, while the toolbar's btnPrew and btnPrint always print
    // graphically.
    add(file, "mnuPrew", nullptr, [this] {
        if (graphic_)
            graphicPreview();
        else
            charPrint(true);
    });
    add(file, "mnuPrint", "Ctrl+P", [this] {
        if (graphic_)
            graphicPrint();
        else
            charPrint(false);
    });
    add(file, "mnuClose", "Ctrl+F4", [this] { close(); });
    QMenu* set = bar->addMenu("mnuSettings");
    set->setObjectName("mnuSettings");
    add(set, "mnuFont", nullptr, [this] { fontClick(); });
    add(set, "mnuPrintSet", nullptr, [this] { pageSetup(); });
    add(set, "mnuFields", nullptr, [this] { fieldsClick(); });
    add(set, "mnuMargin", nullptr, [this] { marginClick(); });
    add(
        set, "mnuNameSort", nullptr,
        [this] {
            // triggered arrives after a checkable action has toggled, so isChecked() already
            // reports the new state.
            nameSort_ = action("mnuNameSort")->isChecked();
            fillList();
        },
        true);
    // mnuInfo copies its state to btnInfo, and btnInfo only triggers mnuInfo, so the two stay in
    // step from either side.
    QAction* info = add(
        set, "mnuInfo", nullptr,
        [this] {
            FieldTextOptions o = model_->options();
            o.ShowArea = action("mnuInfo")->isChecked();
            action("btnInfo")->setChecked(o.ShowArea);
            model_->setOptions(o);
        },
        true);
    // mnuCopy's checked state is what loadView reads to keep the current view instead of the
    // profile's.
    QAction* copy = add(
        set, "mnuCopy", nullptr, [this] { action("btnCopy")->setChecked(action("mnuCopy")->isChecked()); }, true);
    add(
        set, "mnuCharPrint", nullptr, [this] { setCharMode(action("mnuCharPrint")->isChecked()); }, true);
    // Has no handler; charPrint reads its checked state.
    add(
        set, "mnuCharConv", nullptr, [] {}, true);

    add(tools, "btnPrew", nullptr, [this] { graphicPreview(); });
    add(tools, "btnPrint", nullptr, [this] { graphicPrint(); });
    add(tools, "btnFont", nullptr, [this] { fontClick(); });
    add(tools, "btnPrintSet", nullptr, [this] { pageSetup(); });
    add(tools, "btnFields", nullptr, [this] { fieldsClick(); });
    add(
        tools, "btnInfo", nullptr, [info] { info->trigger(); }, true);
    add(
        tools, "btnCopy", nullptr, [copy] { copy->trigger(); }, true);
    add(tools, "btnDel", nullptr, [this] { deleteClick(); });
    add(
        tools, "btnProp", nullptr,
        [this] {
            lbProp->setVisible(action("btnProp")->isChecked());
            // Splits the splitter 2:1: a width of 900 gives 600 for the lists and 300 for the
            // properties.
            if (auto* split = qobject_cast<QSplitter*>(lbProp->parentWidget()); split && lbProp->isVisible())
                split->setSizes({split->width() * 2 / 3, split->width() / 3});
        },
        true);
}

void TfrmPrintRep::readSettings()
{
    IniFile ini(settings_.ExeDir + kIniFileName);
    margin_ = ini.readInteger(kSection, "RMargin", 20);
    correct_ = ini.readInteger(kSection, "RCorrect", 360);
    filterLimit_ = ini.readFloat(kSection, "FilterLimit", 1);
    font_ = QFont(qs(ini.readString(kSection, "RFontName", "Arial")), ini.readInteger(kSection, "RFontSize", 8));
    // Only "L" means landscape; any other stored value means portrait.
    landscape_ = ini.readString(kSection, "RPaperOrient", "P") == "L";
    graphic_ = ini.readBool(kSection, "PrintGraph", true);
    viewStyle_ = ini.readInteger(kSection, "iView", 3);
    // An out-of-range stored view falls back to 3.
    if (viewStyle_ < 0 || viewStyle_ > 3)
        viewStyle_ = 3;
    // Only a stored 1 turns name sorting on.
    nameSort_ = ini.readInteger(kSection, "NameSort", 0) == 1;
    applyGridFont();
}

void TfrmPrintRep::applyGridFont()
{
    DBGrid1->setFont(font_);
    // The column titles: the same font, bold.
    DBGrid1->horizontalHeader()->setFont(lists::boldFont(font_));
}

void TfrmPrintRep::writeSettings()
{
    // Errors are shown rather than thrown, because done() calls this while the window is closing.
    try {
        IniFile ini(settings_.ExeDir + kIniFileName);
        ini.writeInteger(kSection, "RMargin", margin_);
        ini.writeInteger(kSection, "RCorrect", correct_);
        ini.writeFloat(kSection, "FilterLimit", filterLimit_);
        ini.writeString(kSection, "RFontName", font_.family().toStdString());
        ini.writeInteger(kSection, "RFontSize", font_.pointSize());
        ini.writeString(kSection, "RPaperOrient", landscape_ ? "L" : "P");
        ini.writeBool(kSection, "PrintGraph", graphic_);
        // Read from the combo, since viewStyle_ is not updated after construction.
        ini.writeInteger(kSection, "iView", cbView->currentIndex());
        ini.writeInteger(kSection, "NameSort", nameSort_ ? 1 : 0);
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmPrintRep::updateLineWidth()
{
    // Derived from the full page width in millimetres; it is recomputed after page setup and after
    // the print dialog of character printing.
    lineWidth_ = lists::charLineWidth(printer_->pageLayout().fullRect(QPageLayout::Millimeter).width());
}

void TfrmPrintRep::enableListCommands(bool on)
{
    for (const char* name : {"mnuPrint", "mnuPrew", "btnPrint", "btnPrew", "btnDel", "btnProp", "btnInfo", "mnuInfo",
                             "btnFields", "mnuFields"})
        action(name)->setEnabled(on);
}

void TfrmPrintRep::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent fires on every show, but the saved lists are loaded only on the first one.
    if (activated_)
        return;
    activated_ = true;
    run([this] {
        {
            // Scoped so the busy cursor ends before the list is filled.
            BusyCursor busy;
            lists_ = lists::savedLists(lstFolder_);
        }
        fillList();
        const std::string file = openedWithFile();
        const std::string base = lists::listBaseName(file);
        const std::vector<std::string> names = views_->names();
        // Preselects the opening file's list if it is among the saved ones; blocked so listClick
        // does not open it a second time from lstFolder_.
        if (std::find(names.begin(), names.end(), base) != names.end()) {
            const QSignalBlocker block(views_);
            views_->select(base);
            fillProperties(base);
        }
        // Opens the file from ListFolder, which may differ from lstFolder_.
        if (openList(paths::withTrailingSlash(ListFolder), file)) {
            // findData gives -1 for a profile missing from the combo, and the view is then left as
            // it was.
            const int index = cbProfil->findData(info_.profId);
            if (index >= 0) {
                cbProfil->setCurrentIndex(index);
                loadView();
            }
            enableListCommands(true);
        }
    });
}

void TfrmPrintRep::done(int result)
{
    // Saved inside run() so a failure is reported without stopping the close; the model is closed
    // and the settings written before QDialog::done.
    run([this] {
        if (model_->isOpen())
            saveView();
    });
    model_->close();
    writeSettings();
    QDialog::done(result);
}

void TfrmPrintRep::fillList()
{
    // Stops the debounce, whichever trigger caused the refill.
    refill_->stop();
    countdown_ = 0;
    views_->clear();
    // Clamped so kFilterLetters is never indexed outside its eight entries.
    const int k = std::clamp(cbFilter->currentIndex(), 0, 7);
    // Sorts a copy, so lists_ keeps the order in which it was read.
    std::vector<lists::SavedListEntry> entries = lists_;
    // Lists are ordered by name in either mode; nameSort_ only decides whether the bracketed part
    // is skipped, and stable_sort keeps the read order among equal keys.
    std::stable_sort(entries.begin(), entries.end(), [this](const auto& a, const auto& b) {
        return sortKey(a.name, nameSort_) < sortKey(b.name, nameSort_);
    });
    for (const lists::SavedListEntry& e : entries) {
        // Index 0 skips the type check and shows every type.
        if (k > 0 && e.info.lt != kFilterLetters[k])
            continue;
        // Lists whose total is below the limit are dropped only while cbValue is checked.
        if (cbValue->isChecked() && e.info.ne < filterLimit_)
            continue;
        views_->addList(e.name, qs(listBrowserWords().text("@cRepType" + e.info.lt, settings_.LanguageIndex)),
                        qs(DateTimeToStr(e.info.ki) + " - " + DateTimeToStr(e.info.vi)), qs(CurrToStr(e.info.ne)));
    }
    for (int c = 0; c < 4; ++c)
        lvLists->resizeColumnToContents(c);
}

std::vector<std::string> TfrmPrintRep::selectedNames() const { return views_->selectedNames(); }

void TfrmPrintRep::fillProperties(const std::string& name)
{
    const WordTable& b = listBrowserWords();
    const int lang = settings_.LanguageIndex;
    lbProp->clear();
    // Without a saved-list entry the info lines are left out, but the units file is still tried.
    const auto entry = lists::savedList(lstFolder_, name);
    const std::optional<lists::ListInfo> info = entry ? std::optional(entry->info) : std::nullopt;
    if (info) {
        lbProp->addItem(qs(b.text("@cRepType", lang) + b.text("@cRepType" + info->lt, lang)));
        lbProp->addItem(qs(msg("@cTStart") + DateTimeToStr(info->ki)));
        lbProp->addItem(qs(msg("@cTEnd") + DateTimeToStr(info->vi)));
        lbProp->addItem(qs(b.text("@cDStart", lang) + TimeToStr(info->nki)));
        lbProp->addItem(qs(b.text("@cDEnd", lang) + TimeToStr(info->nvi)));
        lbProp->addItem(qs(b.text("@cDetLim", lang) + CurrToStr(info->re)));
        lbProp->addItem(qs(b.text("@cTotalVal", lang) + CurrToStr(info->ne)));
        lbProp->addItem(qs(b.text("@cRecCnt", lang) + std::to_string(info->rs)));
    }
    lbProp->addItem(qs(b.text("@cUnits", lang)));
    // Uses the units file found for the list, or else name.txt in lstFolder_.
    const auto units =
        lists::readUnitsFile(lists::unitsFileThere(lstFolder_, name).value_or(lstFolder_ + name + ".txt"));
    if (!units) {
        lbProp->addItem("Error opening file:");
        lbProp->addItem(qs("At: " + lstFolder_));
        lbProp->addItem(qs("File: " + name + ".txt"));
        return;
    }
    for (const std::string& line : *units)
        if (!line.empty())
            lbProp->addItem(QString::fromStdString(line));
}

void TfrmPrintRep::listClick()
{
    // Only the first selected list is opened and described; an empty selection disables the list
    // commands.
    const std::vector<std::string> names = selectedNames();
    if (names.empty()) {
        enableListCommands(false);
        return;
    }
    const std::string& name = names.front();
    fillProperties(name);
    // Saved lists are opened from lstFolder_ under their store file name.
    if (openList(lstFolder_, lists::listStoreFile(name))) {
        const int index = cbProfil->findData(info_.profId);
        if (index >= 0)
            cbProfil->setCurrentIndex(index);
        loadView();
        enableListCommands(true);
    }
}

std::string TfrmPrintRep::openedWithFile() const
{
    // The collected period is named without its extension.
    if (lists::listOfStoreFile(ListName) || endsWithNoCase(ListName, ".dbf"))
        return ListName;
    return ListName + ".dbf";
}

bool TfrmPrintRep::openList(const std::string& folder, const std::string& file)
{
    BusyCursor busy;
    try {
        model_->open(folder, file);
        // A list without info gets a default ListInfo, so info_ is always reset.
        info_ = model_->rows()->list().info().value_or(lists::ListInfo{});
        // Set only after a successful open; when open throws, the previous folder and table are
        // kept.
        curFolder_ = folder;
        curTable_ = file;
        // Selects every row, ordered by rowid.
        model_->select({}, "rowid");
        // Every column as wide as its caption and its first rows' texts, unless a width is kept
        // for its field; one kept narrower than the caption never cuts it.
        DBGrid1->resizeColumnsToContents();
        readGridColumnWidths(*DBGrid1, *model_, settings_.SiteDataPath, GridWidths::Print);
        widenToCaptions(*DBGrid1);
        return true;
    } catch (const std::exception& e) {
        showError(e.what());
        return false;
    }
}

void TfrmPrintRep::loadView()
{
    // With mnuCopy checked, view_ stays as it was for the previous list, so the same layout
    // carries over.
    if (!action("mnuCopy")->isChecked() && cbProfil->currentIndex() >= 0) {
        Database shared(settings_.SharedDataPath);
        if (const auto view = lists::readColumnView(shared, cbProfil->currentData().toInt()))
            view_ = *view;
    }
    FieldTextOptions o = model_->options();
    o.ShowExtName = view_.extn;
    o.ShowPinName = view_.pinn;
    o.ShowPinCode = view_.pins;
    model_->setOptions(o);
    QHeaderView* header = DBGrid1->horizontalHeader();
    // Blocked so the section moves below do not fire sectionMoved and save the view halfway
    // through.
    const QSignalBlocker block(header);
    // Everything is hidden first, so model columns outside kListColumns stay hidden.
    for (int logical = 0; logical < model_->columnCount(); ++logical)
        DBGrid1->setColumnHidden(logical, true);
    std::vector<std::pair<int, int>> order;  // position, column index
    for (int k = 0; k < lists::kListColumnCount; ++k)
        order.emplace_back(view_.position[static_cast<size_t>(k)], k);
    // Sorted by position, with ties broken by column index.
    std::sort(order.begin(), order.end());
    int to = 0;
    for (const auto& [position, k] : order) {
        const int logical = model_->fieldColumn(lists::kListColumns[static_cast<size_t>(k)]);
        if (logical < 0)
            continue;
        // Each column goes to the next visual slot, capped at the last one; if DDATE has position
        // 0, it is moved to slot 0 first.
        header->moveSection(header->visualIndex(logical), std::min(to++, header->count() - 1));
        DBGrid1->setColumnHidden(logical, !view_.visible[static_cast<size_t>(k)]);
    }
    widenNameColumns();
}

void TfrmPrintRep::widenNameColumns()
{
    // Extensions, PIN codes and cost centres may show as names: each column is made as wide as
    // the longest text of its distinct values (a cost centre's name depends on the row's date).
    const QFontMetrics metrics(DBGrid1->font());
    const int padding = DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, DBGrid1) * 2 + 8;
    lists::ListRows& rows = *model_->rows();
    for (const char* field : {"EXT", "PIN", "EXTCLASS"}) {
        const int column = model_->fieldColumn(field);
        if (column < 0)
            continue;
        // Cost centres are grouped together with whether the date is null, so rows whose name
        // could differ get their own group.
        const std::string group = std::string(field) == "EXTCLASS" ? "EXTCLASS, DDATE IS NULL" : std::string(field);
        Statement firsts =
            rows.db().prepare("SELECT MIN(rowid) FROM " + quoteIdent(rows.table()) + " GROUP BY " + group);
        // Starts from the current width, so a column can only grow here.
        int width = DBGrid1->columnWidth(column);
        while (firsts.next()) {
            // indexOf maps the group's first rowid to a model row; -1 means the row is not in the
            // model and is skipped.
            const int64_t row = rows.indexOf(firsts.field(0).integer(-1));
            if (row >= 0)
                width = std::max(
                    width, metrics.horizontalAdvance(qs(model_->displayText(static_cast<int>(row), column))) + padding);
        }
        DBGrid1->setColumnWidth(column, width);
    }
}

void TfrmPrintRep::saveView()
{
    QHeaderView* header = DBGrid1->horizontalHeader();
    std::vector<std::pair<int, int>> byVisual;  // visual index, column index
    for (int k = 0; k < lists::kListColumnCount; ++k) {
        const int logical = model_->fieldColumn(lists::kListColumns[static_cast<size_t>(k)]);
        // Fields missing from the model get 1000+k, so they sort after every present column while
        // keeping their relative order, and they count as hidden.
        byVisual.emplace_back(logical < 0 ? 1000 + k : header->visualIndex(logical), k);
        view_.visible[static_cast<size_t>(k)] = logical >= 0 && !DBGrid1->isColumnHidden(logical);
    }
    std::sort(byVisual.begin(), byVisual.end());
    // Renumbers the positions 0..n-1 in visual order.
    for (size_t p = 0; p < byVisual.size(); ++p)
        view_.position[static_cast<size_t>(byVisual[p].second)] = static_cast<int>(p);
    // Without a profile, view_ is updated only in memory.
    if (cbProfil->currentIndex() < 0)
        return;
    Database shared(settings_.SharedDataPath);
    lists::writeColumnView(shared, cbProfil->currentData().toInt(), view_);
    // Widths fitted to an empty grid are its captions' only: kept, they would cut the next list's texts.
    if (model_->isOpen() && model_->rowCount() > 0)
        writeGridColumnWidths(*DBGrid1, *model_, settings_.SiteDataPath, GridWidths::Print);
}

void TfrmPrintRep::profileChange(int index)
{
    // Ignored when there is no profile or no open list.
    if (index < 0 || !model_->isOpen())
        return;
    info_.profId = cbProfil->itemData(index).toInt();
    lists::ListTables& list = model_->rows()->list();
    // The UPDATE has no WHERE clause, so PROF_ID is set on every row of the list's info table.
    if (list.db().tableExists(list.infoTable()))
        list.db().execute("UPDATE " + quoteIdent(list.infoTable()) + " SET PROF_ID = :id", {{"id", info_.profId}});
    loadView();
}

std::vector<std::string> TfrmPrintRep::shownFields() const
{
    // Pairs each field with its visual index, so sorting gives the on-screen order of the visible
    // fields.
    std::vector<std::pair<int, std::string>> shown;
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (const char* f : lists::kListColumns) {
        const int logical = model_->fieldColumn(f);
        if (logical >= 0 && !DBGrid1->isColumnHidden(logical))
            shown.emplace_back(header->visualIndex(logical), f);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> fields;
    for (auto& s : shown)
        fields.push_back(s.second);
    return fields;
}

std::string TfrmPrintRep::fieldText(int64_t row, const std::string& field) const
{
    // The net value is read raw: null gives an empty text, 1234.5 gives "1 234.50" in graphic mode
    // and "1234.50" in character mode.
    if (field == "N_VAL") {
        const Value v = model_->rows()->value(row, model_->fieldColumn(field));
        if (v.isNull())
            return {};
        const double amount = std::strtod(v.toString().c_str(), nullptr);
        return graphic_ ? groupedAmount(amount) : formatFixed(amount, 2);
    }
    return model_->displayText(static_cast<int>(row), model_->fieldColumn(field));
}

std::vector<std::string> TfrmPrintRep::unitLines() const
{
    std::vector<std::string> lines;
    // The units lines of the open list, with empty lines dropped; a missing file gives no lines.
    if (auto units = lists::readUnitsFile(lists::unitsFileThere(curFolder_, lists::listBaseName(curTable_))
                                              .value_or(curFolder_ + lists::listBaseName(curTable_) + ".txt")))
        for (std::string& line : *units)
            if (!line.empty())
                lines.push_back(std::move(line));
    return lines;
}

lists::ListReport TfrmPrintRep::report() const
{
    lists::ListReport r;
    r.title = curTable_;
    r.operatorName = settings_.OperatorName;
    r.listText = settings_.CurSysName + ":" + lists::listBaseName(curTable_);
    r.typeName = listBrowserWords().text("@cRepType" + info_.lt, settings_.LanguageIndex);
    r.info = info_;
    r.vatPercent = settings_.VatPercent;
    r.units = unitLines();
    const std::vector<std::string> shown = shownFields();
    // All 17 fields in the grid's order, the shown ones first in theirs.
    r.fields = shown;
    r.visible.assign(shown.size(), true);
    for (const char* f : lists::kListColumns)
        if (std::find(shown.begin(), shown.end(), f) == shown.end()) {
            r.fields.push_back(f);
            r.visible.push_back(false);
        }
    // These lambdas capture this and read model_, so the report is valid only while the window is
    // alive and the same list is open.
    r.caption = [this](const std::string& f) { return msg("@c" + f); };
    r.rightAligned = [](const std::string& f) { return f == "N_VAL" || f == "IMP"; };
    r.rows = model_->rowCount();
    r.text = [this](int64_t row, const std::string& f) { return fieldText(row, f); };
    r.font = font_;
    r.leftMarginMm = margin_;
    r.correctPercent = correct_;
    r.language = settings_.LanguageIndex;
    return r;
}

void TfrmPrintRep::graphicPreview()
{
    if (!model_->isOpen())
        return;
    // Reapplied because an earlier print or page dialog may have left a different orientation on
    // the printer.
    printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setDocName(qs(curTable_));
    const lists::ListReport r = report();
    // Captures r by reference; it is used only while this function runs, for the preview and for
    // printing.
    const auto paint = [&r](QPrinter& p) {
        p.setFullPage(true);
        lists::paintListReport(p, r);
    };
    DBGrid1->hide();
    TPrevForm preview(*printer_, paint, settings_.LanguageIndex, this);
    // When set, showGraphicPreview replaces the modal exec().
    if (showGraphicPreview)
        showGraphicPreview(preview);
    else
        preview.exec();
    // The preview's "Nyomtatás" prints the report, through the print dialog.
    if (preview.PrintRequested) {
        const bool go =
            printDialog ? printDialog(*printer_) : QPrintDialog(printer_.get(), this).exec() == QDialog::Accepted;
        if (go) {
            // Reapplied after the print dialog, so landscape_ decides the orientation rather than
            // the dialog.
            printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
            paint(*printer_);
        }
    }
    DBGrid1->show();
}

bool TfrmPrintRep::openForPrinting(const std::string& name)
{
    // An empty name selects nothing and opens nothing.
    if (name.empty())
        return true;  // the list already open
    {
        // Blocked so selecting the list does not run listClick.
        const QSignalBlocker block(views_);
        views_->select(name, false);
    }
    if (!openList(lstFolder_, lists::listStoreFile(name)))
        return false;
    loadView();
    return true;
}

void TfrmPrintRep::graphicPrint()
{
    // Saves the current layout before other lists are opened over it.
    if (model_->isOpen())
        saveView();
    std::vector<std::string> names = selectedNames();
    if (names.empty() && model_->isOpen()) {
        // The list the window was opened with, when no saved list is chosen.
        names.push_back("");
    }
    // The print dialog is shown once, before the first list that opens; cancelling it stops all
    // printing, and lists that fail to open are skipped without using it up.
    bool first = true;
    DBGrid1->hide();
    for (const std::string& name : names) {
        if (!openForPrinting(name))
            continue;
        printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer_->setDocName(qs(curTable_));
        if (first) {
            first = false;
            const bool go =
                printDialog ? printDialog(*printer_) : QPrintDialog(printer_.get(), this).exec() == QDialog::Accepted;
            if (!go)
                break;
        }
        printer_->setFullPage(true);
        // report() is built after openForPrinting, so it describes the list just opened.
        lists::paintListReport(*printer_, report());
    }
    DBGrid1->show();
}

void TfrmPrintRep::charPrint(bool preview)
{
    // The preview skips the print dialog; printing recomputes the line width from the chosen
    // printer.
    if (!preview) {
        const bool go =
            printDialog ? printDialog(*printer_) : QPrintDialog(printer_.get(), this).exec() == QDialog::Accepted;
        if (!go)
            return;
        updateLineWidth();
    }
    // The job is created in preview mode as well, because the preview's printText sends through
    // it.
    const std::unique_ptr<RawPrintJob> job = rawJob ? rawJob(*printer_) : rawJobForPrinter(*printer_);

    std::unique_ptr<TfrmCharPrev> window;
    lists::CharPreviewText previewText;
    if (preview) {
        window = std::make_unique<TfrmCharPrev>(settings_.LanguageIndex, this);
        window->prepare(landscape_, lineWidth_);
    }
    const bool convert = action("mnuCharConv")->isChecked();
    // On an unsupported printer only the error is shown; a preview still opens, with empty text.
    if (!job->supportsRaw()) {
        notify("Ez a nyomtató (" + job->printerName() + ") nem támogatja a közvetlen karakteres nyomtatást.",
               MsgType::Error);
    } else {
        std::vector<std::string> names = selectedNames();
        if (names.empty() && model_->isOpen())
            names.push_back("");
        // The loop opens other lists, so the current one is noted and reopened afterwards.
        const std::string keepFolder = curFolder_;
        const std::string keepTable = curTable_;
        for (const std::string& name : names) {
            if (!openForPrinting(name))
                continue;
            lists::CharListSource source;
            source.info = info_;
            source.fields = shownFields();
            source.rows = model_->rowCount();
            source.text = [this](int64_t row, const std::string& f) { return fieldText(row, f); };
            // Today's date is passed to the printer with each list.
            const std::string today = DateToStr(Clock::today());
            if (preview) {
                lists::CharListPrinter(previewText, lineWidth_, today, settings_.VatPercent).printList(source);
            } else {
                // The checked state of mnuCharConv is passed on to the byte output.
                lists::CharPrinterBytes bytes(convert);
                lists::CharListPrinter(bytes, lineWidth_, today, settings_.VatPercent).printList(source);
                if (!job->begin(curTable_) || !job->write(bytes.take()) || !job->end())
                    showError(job->errorText());
            }
        }
        // An empty name means no list was open; loadView runs in either case.
        if (!keepTable.empty())
            openList(keepFolder, keepTable);
        loadView();
    }
    if (preview) {
        window->setText(previewText.text());
        // Captures job by reference; it is valid only during the exec() below, while this function
        // is still running.
        window->printText = [this, &job](const std::string& text) {
            const std::string bytes = lists::previewTextToPrinter(text);
            if (!job->begin(curTable_) || !job->write(bytes) || !job->end())
                showError(job->errorText());
        };
        if (showCharPreview)
            showCharPreview(*window);
        else
            window->exec();
    }
}

void TfrmPrintRep::setCharMode(bool on)
{
    // graphic_ also picks the net value's format in fieldText; mnuCharPrint's check mirrors the
    // mode.
    graphic_ = !on;
    action("mnuCharPrint")->setChecked(on);
    model_->refresh();
}

void TfrmPrintRep::pageSetup()
{
    // The dialog starts from landscape_; on acceptance, landscape_ and the line width follow the
    // chosen layout.
    printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    const bool accepted = pageSetupDialog ? pageSetupDialog(*printer_)
                                          : QPageSetupDialog(printer_.get(), this).exec() == QDialog::Accepted;
    if (!accepted)
        return;
    updateLineWidth();
    landscape_ = printer_->pageLayout().orientation() == QPageLayout::Landscape;
}

void TfrmPrintRep::marginClick()
{
    // Asks until a whole number is entered or the dialog is cancelled; a blank entry means 0, and
    // "12.5" shows the not-an-integer message and asks again.
    for (;;) {
        const auto text = askText(msg("@cPrnMarg"), msg("@cPrnMWidth"), std::to_string(margin_));
        if (!text)
            return;
        std::string t = QString::fromStdString(*text).trimmed().toStdString();
        if (t.empty())
            t = "0";
        bool ok = false;
        const int value = QString::fromStdString(t).toInt(&ok);
        if (ok) {
            margin_ = value;
            return;
        }
        showMessage(t + msg("@cPrnNotWhole"));
    }
}

void TfrmPrintRep::fieldsClick()
{
    if (!model_->isOpen())
        return;
    TfrmSetField chooser(settings_.LanguageIndex, this);
    const std::vector<std::string> shown = shownFields();
    // The fields in the grid's order: the shown ones, then the hidden ones.
    std::vector<std::string> order = shown;
    // The hidden fields follow in kListColumns order.
    for (const char* f : lists::kListColumns)
        if (std::find(order.begin(), order.end(), f) == order.end())
            order.push_back(f);
    for (const std::string& f : order)
        chooser.FillList(msg("@c" + f), f, std::find(shown.begin(), shown.end(), f) != shown.end());
    chooser.chkExtn->setChecked(view_.extn);
    chooser.chkPinn->setChecked(view_.pinn);
    chooser.chkPinSz->setChecked(view_.pins);
    if (chooser.exec() == QDialog::Accepted) {
        view_.extn = chooser.chkExtn->isChecked();
        view_.pinn = chooser.chkPinn->isChecked();
        view_.pins = chooser.chkPinSz->isChecked();
        // The chooser's row order becomes each field's position; names that are not list columns
        // are skipped.
        for (int p = 0; p < chooser.count(); ++p) {
            std::string field;
            const bool visible = chooser.GetChkList(p, field);
            const int k = lists::listColumnIndex(field);
            if (k < 0)
                continue;
            view_.position[static_cast<size_t>(k)] = p;
            view_.visible[static_cast<size_t>(k)] = visible;
        }
        // mnuCopy is forced on so loadView applies the edited view_ instead of reloading the
        // profile's, then it is restored.
        const bool same = action("mnuCopy")->isChecked();
        action("mnuCopy")->setChecked(true);
        loadView();
        action("mnuCopy")->setChecked(same);
    }
    // Runs whether or not the chooser was accepted, storing the grid's current layout.
    saveView();
    model_->refresh();
}

void TfrmPrintRep::fontClick()
{
    QFontDialog dialog(font_, this);
    dialog.setObjectName("FontDialog1");
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The font is used by the grid and the graphic report, and writeSettings saves it.
    font_ = dialog.selectedFont();
    applyGridFont();
}

void TfrmPrintRep::deleteClick()
{
    const std::vector<std::string> names = selectedNames();
    if (names.empty())
        return;
    // Deleting needs the LstDel proof; without it the user is told they lack the right.
    if (!mayDelete_) {
        tellNoRight(msg("btnDel"), settings_.LanguageIndex);
        return;
    }
    // The model is closed before the list is deleted; afterwards the opening list is reopened.
    model_->close();
    try {
        // Only the first selected list is deleted.
        lists::deleteSavedList(*mayDelete_, lstFolder_, names.front());
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    // Removed from lists_ too, so fillList drops it without reading the folder again.
    std::erase_if(lists_, [&](const lists::SavedListEntry& e) { return e.name == names.front(); });
    fillList();
    enableListCommands(false);
    // Reopens the window's opening list from ListFolder and applies its view.
    if (openList(paths::withTrailingSlash(ListFolder), openedWithFile()))
        loadView();
}

}  // namespace klv
