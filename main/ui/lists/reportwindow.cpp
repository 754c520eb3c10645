/*
 * Builds the detailed-report dialog. Four tabs choose the units, the call filters, the file output
 * and the columns. OK turns the controls into a ListRequest run by a ListGenerator, whose
 * callbacks reach the window through the nested Output class. The caller fills a unit pool,
 * FillSourceList shows it per site node, and units move between the source and chosen lists as
 * items that keep code, name, parent and node in roles. Picking a stored profile refills the
 * controls, and OK saves them back as a profile. FormActivate resets the window on every show and
 * after every run.
 */
#include "main/ui/lists/reportwindow.h"

#include "common/clock.h"
#include "common/timetext.h"
#include "main/core/calls/callfieldtext.h"
#include "main/core/calls/datamodule.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/periodcollection.h"
#include "main/core/lists/savedlists.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/usersession.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/viewercommands.h"
#include "platform/fs/paths.h"
#include "platform/grid/columntext.h"
#include "platform/gui/busycursor.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <map>

namespace klv {

namespace {

// Roles of a unit item. The display text holds only the code, because UnitDelegate paints its own
// text from these roles.
constexpr int kCodeRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
constexpr int kParentRole = Qt::UserRole + 3;
constexpr int kNodeRole = Qt::UserRole + 4;
// Section of the program's ini file where the sub-group tick is kept between windows.
constexpr const char* kReportSection = "REPORT";

// The event log texts of the unit kinds.
constexpr const char* kKindLogKeys[] = {"@cCoLst", "@cExtLst", "@cDeptLst", "@cAccLst", "@cPINLst"};

// Column check boxes: captions CheckBox1..CheckBox17.
constexpr const char* kColumnCaptionsHu[] = {"Mellék",   "Dátum",       "Start",  "Tartam",  "Hívott",    "Fővonal",
                                             "Impulzus", "Átadás",      "Pinkód", "Témakód", "Körzet",    "Típus",
                                             "Érték",    "Költséghely", "Irány",  "NOD",     "Díj körzet"};
// Indexed by column number k, in step with lists::kListColumns and kStartTicks. The Hungarian row
// serves language 0 and this one every other language.
constexpr const char* kColumnCaptionsEn[] = {"Extension", "Date",       "Time", "Duration", "Call number", "CO line",
                                             "Pulse",     "Transfer",   "PIN",  "Account",  "Area",        "Type",
                                             "Value",     "Department", "Dir",  "NOD",      "SP"};
// Ticked at start: Mellék, Dátum, Start, Tartam, Hívott, Fővonal, Átadás, Körzet, Érték.
constexpr bool kStartTicks[] = {true,  true, true,  true, true,  true,  false, true, false,
                                false, true, false, true, false, false, false, false};

// The fixed rows come first, then one row per column, keyed CheckBox1 upwards, so each column
// tick's object name has its own caption row.
std::vector<WordRow> reportRows()
{
    std::vector<WordRow> rows{
        {"%Form%", "Részletes lista", "Detailed reports", ""},
        {"tsUnits", "Egységek", "Units", ""},
        {"tsFilter", "Szűrők", "Filter", ""},
        {"tsFile", "Állomány", "File", ""},
        {"tsFormat", "Formátum", "Format", ""},
        {"lblSrc", "Választható", "Selectable", ""},
        {"lblDst", "Választott", "Selected", ""},
        {"IncludeBtn", "Hozzáad", "Add", ""},
        {"ExcludeBtn", "Elvesz", "Remove", ""},
        {"IncAllBtn", "Mind hozzá", "Add all", ""},
        {"ExAllBtn", "Mind el", "Remove all", ""},
        {"SortList", "Sorrend", "Order", ""},
        {"rbSortCode", "Szám", "Number", ""},
        {"rbSortName", "Név", "Name", ""},
        {"cbDispSzam", "Szám kijelzés", "Show number", ""},
        {"cbDispNev", "Név kijelzés", "Show name", ""},
        {"cbAlcsop", "Alcsoportokkal", "With sub-groups", ""},
        {"cbAlcsop.Hint", "Kiválasztott költséghely alcsoportjait is beleszámolja",
         "Counts the sub-groups of the chosen department too", ""},
        {"lblFind", "&Gyorskeresés:", "&Quick search:", ""},
        {"lblSystem", "&Szűrés:", "&Filter:", ""},
        {"gbDirection", "Irány", "Direction", ""},
        {"chkNemz", "&Nemzetközi", "&International", ""},
        {"chkBelf", "&Belföld", "&Domestic", ""},
        {"chkMobil", "&Mobil", "&Mobile", ""},
        {"chkHelyi", "&Helyi", "&Local", ""},
        {"gbType", "Típus", "Type", ""},
        {"chkHiv", "&Hivatalos", "&Official", ""},
        {"chkMag", "&Magán", "&Private", ""},
        {"chkIsm", "&Ismeretlen", "&Unknown", ""},
        {"gbContent", "Tartalom", "Content", ""},
        {"chkPin", "&Pinkódos", "With &PIN", ""},
        {"chkAcc", "&Témakódos", "With &account", ""},
        {"rgReszlet", "Részletezési feltétel", "Detail condition", ""},
        {"rgReszlet0", "Részletezési határ", "Detail limit", ""},
        {"rgReszlet1", "Max összevont érték", "Max cumulated value", ""},
        {"lblIdoh", "Részletezési időhatár:", "Detail time limit:", ""},
        {"lblSystems", "&Rendszerek:", "&Sites:", ""},
        {"btnSelectAll", "Mind kijelöl", "Select all", ""},
        {"chkTMobils", "Mobil hívásokkal", "With mobile calls", ""},
        {"chkAutoSave", "Állományba mentés", "Save to file", ""},
        {"grpSeparated", "Állomány", "File", ""},
        {"rbOneFile", "Egy állományba", "Into one file", ""},
        {"rbFiles", "Külön állományokba", "Into separate files", ""},
        {"grpFileForm", "Állomány tipusa", "File type", ""},
        {"rbForm0", "Kalvora", "Kalvora", ""},
        {"rbForm1", "dBase", "dBase", ""},
        {"rbForm2", "Szöveg (txt)", "Text (txt)", ""},
        {"rbForm3", "Excel (xls)", "Excel (xls)", ""},
        {"rbForm4", "Html", "Html", ""},
        {"rbForm5", "Időszak összesítés (txt)", "Period summary (txt)", ""},
        {"cbAutoOpen", "Lista automatikus megnyitása", "Open the list at once", ""},
        {"chkExtn", "Mellék neve", "Extension name", ""},
        {"chkPinn", "Pinkód neve", "PIN name", ""},
        {"chkPins", "Pinkód", "PIN code", ""},
        {"lblOrder", "&Sorrend", "&Order", ""},
        {"rgOrder", "&Rendezés", "&Sorting", ""},
        {"rgOrder0", "&Növekvő", "&Ascending", ""},
        {"rgOrder1", "&Csökkenő", "&Descending", ""},
        {"lblProfil", "Profil:", "Profile:", ""},
        {"OkBtn", "&Ok", "&Ok", "&Ok"},
        {"CancelBtn", "&Mégsem", "&Cancel", ""},
        {"@cOrder0", "-- Nincs rendezés --", "-- No order --", ""},
        {"@cOrder1", "Dátum / Idő szerint", "By date / time", ""},
        {"@cOrder2", "Érték szerint", "By value", ""},
        {"@cOrder3", "Időtartam szerint", "By duration", ""},
        {"@cOrder4", "Mellék szerint", "By extension", ""},
        {"@cOrder5", "Pinkód szerint", "By PIN", ""},
        {"@cOrder6", "Költséghely szerint", "By department", ""},
        {"@cOrder7", "Fővonal szerint", "By CO line", ""},
        {"@cOrder8", "Témakód szerint", "By account", ""},
        {"@cOrder9", "Hívott szám szerint", "By called number", ""},
        {"@cCoLst", "Fővonal listázás", "CO line reporting", ""},
        {"@cExtLst", "Mellék listázás", "Extension reporting", ""},
        {"@cDeptLst", "Költséghely listázás", "Department reporting", ""},
        {"@cAccLst", "Témakód listázás", "Account reporting", ""},
        {"@cPINLst", "Pinkód listázás", "PIN reporting", ""},
        {"@cReszErt", "Részletezési értékhatár:", "Detail limit:", ""},
        {"@cMaxErt", "Max összevont érték:", "Max cumulated value:", ""},
        {"@cErtAlatt", "Értékhatár alatt", "Below limit", ""},
        {"@cMindOssz", "Mind összesen", "Sum of all", ""},
        {"@cLstAbort", "Listakészítés megszakítva", "Reporting aborted", ""},
        {"@cBadLimit", "Hibás értékhatár !", "Invalid value limit !", ""},
        {"@cNoUnit", "Nincs kiválasztott egység. Válassza ki a listázandó egységeket!",
         "No unit is chosen. Choose the units to list!", "Nicio unitate aleasă. Alegeți unitățile de listat!"},
        {"@cListsSaved", "A listák ebbe a mappába kerültek:", "The lists were saved in this folder:",
         "Listele au fost salvate în acest dosar:"},
        {"@cListsNotSaved",
         "Ezek az egységek nem kaptak listát:", "These units got no list:", "Aceste unități nu au primit listă:"},
    };
    for (int k = 0; k < lists::kListColumnCount; ++k)
        rows.push_back({"CheckBox" + std::to_string(k + 1), kColumnCaptionsHu[k], kColumnCaptionsEn[k], ""});
    return rows;
}

// The unit lists: "[code] " at the left edge and the name at a fixed column, each as the
// display switches say; PIN codes as stars when they are masked.
class UnitDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the form and reads its display ticks at every paint and size query.
    UnitDelegate(const TReportForm& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The style draws only the background and selection; the text is painted on top by hand.
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        const lists::ReportUnit unit(index.data(kCodeRole).toString().toStdString(),
                                     index.data(kNameRole).toString().toStdString());
        const std::string text = form_.unitListText(unit);
        painter->save();
        painter->setPen(
            o.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect r = option.rect.adjusted(2, 0, -2, 0);
        // Draws in two columns only when both number and name are shown. The name then starts at a
        // fixed offset, so names line up whatever the code's length. For example, "[12] Smith"
        // draws "[12] " at the left and "Smith" at the offset.
        const size_t split = nameColumn() ? text.find("] ") : std::string::npos;
        if (split != std::string::npos) {
            const int column = nameOffset(option.fontMetrics);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, qs(text.substr(0, split + 2)));
            painter->drawText(r.adjusted(column, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              qs(text.substr(split + 2)));
        } else {
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, qs(text));
        }
        painter->restore();
    }
    // As wide as what paint draws, so that the list scrolls to a long name's end.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const lists::ReportUnit unit(index.data(kCodeRole).toString().toStdString(),
                                     index.data(kNameRole).toString().toStdString());
        const std::string text = form_.unitListText(unit);
        const size_t split = nameColumn() ? text.find("] ") : std::string::npos;
        const int drawn = split != std::string::npos
            ? nameOffset(option.fontMetrics) + option.fontMetrics.horizontalAdvance(qs(text.substr(split + 2)))
            : option.fontMetrics.horizontalAdvance(qs(text));
        // The 6 extra pixels leave room for paint's 2-pixel inset at each side.
        size.setWidth(std::max(size.width(), drawn + 6));
        return size;
    }

private:
    bool nameColumn() const { return form_.cbDispSzam->isChecked() && form_.cbDispNev->isChecked(); }
    // The width of a twelve-digit bracketed code plus 2 pixels, whatever codes the list holds.
    static int nameOffset(const QFontMetrics& metrics) { return metrics.horizontalAdvance("[999999999999]") + 2; }

    const TReportForm& form_;
};

// The first few names of a message's list, one a line; "…" stands for the rest.
std::string namedFew(const std::vector<std::string>& names)
{
    // 13 names give the first 10, each after a newline, then a line with "…"; 10 names give all
    // ten and no ellipsis. The text begins with a newline, so callers append it straight after a
    // heading line.
    constexpr size_t kNamed = 10;
    std::string text;
    for (size_t i = 0; i < names.size() && i < kNamed; ++i)
        text += "\n" + names[i];
    if (names.size() > kNamed)
        text += "\n…";
    return text;
}

}  // namespace

const WordTable& reportWindowWords()
{
    // Built once, on the first call, from reportRows.
    static const WordTable table(reportRows());
    return table;
}

// The window's side of a list run: the viewer for a list to look at, the writers for files, the
// progress bar, and the cancel button between units.
class TReportForm::Output : public lists::ListOutput {
public:
    // Holds the window by reference; it lives only for one generator run inside OkBtnClick.
    explicit Output(TReportForm& w) : w_(w) {}
    void showList(const lists::GeneratedList&) override
    {
        // The viewer opens on the site's report table and gets the same list commands the other
        // list windows offer, with the window's table transfer.
        TReporter2 viewer(w_.settings_, w_.session_, w_.dataModule_, w_.reporterCount_, w_.mayDelete_, &w_);
        viewer.ListPath = paths::withTrailingSlash(w_.settings_.SiteDataPath) + lists::kReportTable;
        offerListCommands(viewer, w_.settings_, w_.dataModule_, w_.mayDelete_, w_.tableTransfer_);
        // The test hook is queued on a zero timer, so it runs from the event loop after hotelshow
        // has started.
        if (w_.onViewerShown)
            QTimer::singleShot(0, &viewer, [this, &viewer] { w_.onViewerShown(viewer); });
        viewer.hotelshow();
    }
    void writeListFile(const lists::GeneratedList& list) override
    {
        // The non-default file types stay disabled until setListFileWriter installs a writer, so a
        // file request without one is an error.
        if (!w_.fileWriter_)
            throw std::runtime_error("No writer for this kind of list file");
        // Only the file name of the written path is kept; the messages name the folder separately.
        w_.filesWritten_.push_back(std::filesystem::path(w_.fileWriter_(list)).filename().string());
    }
    void progress(int percent) override { w_.ProgressBar1->setValue(percent); }
    bool cancelled() override
    {
        // Pumps events so that a Cancel click or a close, waiting as events, can set cancel_
        // before it is read.
        QApplication::processEvents();
        return w_.cancel_;
    }

private:
    TReportForm& w_;
};

TReportForm::TReportForm(MainSettings& settings, UserSession& session, TableChecks& checks, const TDM1* dataModule,
                         int& reporterCount, std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      session_(session),
      checks_(checks),
      dataModule_(dataModule),
      reporterCount_(reporterCount),
      mayDelete_(mayDelete)
{
    setObjectName("ReportForm");
    // Check boxes start ticked unless told otherwise.
    const auto check = [this](const char* name, bool on = true) {
        auto* c = new QCheckBox(this);
        c->setObjectName(name);
        c->setChecked(on);
        return c;
    };
    const auto edit = [this](const char* name, const char* text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        return e;
    };
    // Command buttons run their handler through run, so an exception from a click goes to
    // runShowingErrors and does not leave the slot.
    const auto button = [this](const char* name, void (TReportForm::*handler)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
        return b;
    };
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };

    // Units.
    auto* units = new QWidget(this);
    units->setObjectName("tsUnits");
    SrcList = new QListWidget(units);
    SrcList->setObjectName("SrcList");
    DstList = new QListWidget(units);
    DstList->setObjectName("DstList");
    // Both unit lists allow several selected rows, paint through UnitDelegate, and send their keys
    // through eventFilter for the arrow shortcuts.
    for (QListWidget* l : {SrcList, DstList}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setItemDelegate(new UnitDelegate(*this, l));
        l->installEventFilter(this);
        connect(l, &QListWidget::itemSelectionChanged, this, [this] { updateMoveButtons(); });
        // A double click moves the unit to the other list, as its button does.
        connect(l, &QListWidget::itemDoubleClicked, this, [this, l](QListWidgetItem* item) {
            // The double-clicked row is made the only selection first, so that unit alone moves.
            l->clearSelection();
            item->setSelected(true);
            moveSelected(l, l == SrcList ? DstList : SrcList);
        });
    }
    IncludeBtn = button("IncludeBtn", &TReportForm::IncludeBtnClick);
    ExcludeBtn = button("ExcludeBtn", &TReportForm::ExcludeBtnClick);
    IncAllBtn = button("IncAllBtn", &TReportForm::IncAllBtnClick);
    ExAllBtn = button("ExAllBtn", &TReportForm::ExAllBtnClick);
    auto* sortGroup = new QGroupBox(units);
    sortGroup->setObjectName("SortList");
    rbSortCode = new QRadioButton(sortGroup);
    rbSortCode->setObjectName("rbSortCode");
    rbSortCode->setChecked(true);
    rbSortName = new QRadioButton(sortGroup);
    rbSortName->setObjectName("rbSortName");
    auto* sortLayout = new QVBoxLayout(sortGroup);
    sortLayout->addWidget(rbSortCode);
    sortLayout->addWidget(rbSortName);
    // Only rbSortCode is connected. Checking either radio toggles this one, so each change sorts
    // once.
    connect(rbSortCode, &QRadioButton::toggled, this, [this] { run([this] { SortListClick(); }); });
    cbDispSzam = check("cbDispSzam");
    cbDispNev = check("cbDispNev");
    // The display ticks change only what the delegates draw, so both viewports are repainted.
    for (QCheckBox* c : {cbDispSzam, cbDispNev})
        connect(c, &QCheckBox::toggled, this, [this] {
            SrcList->viewport()->update();
            DstList->viewport()->update();
        });
    // Hidden until setKind chooses cost centres.
    cbAlcsop = check("cbAlcsop", false);
    cbAlcsop->setVisible(false);
    edFind = edit("edFind", "");
    connect(edFind, &QLineEdit::textEdited, this, [this] { edFindChange(); });
    cbSystem = new QComboBox(this);
    cbSystem->setObjectName("cbSystem");
    // activated fires only on a user's pick, so choosing a site in code does not refill the source
    // list.
    connect(cbSystem, &QComboBox::activated, this, [this] { run([this] { cbSystemChange(); }); });
    auto* lblFind = label("lblFind");
    lblFind->setBuddy(edFind);
    auto* lblSystem = label("lblSystem");
    lblSystem->setBuddy(cbSystem);
    auto* moveButtons = new QVBoxLayout;
    moveButtons->addStretch(1);
    for (QPushButton* b : {IncludeBtn, ExcludeBtn, IncAllBtn, ExAllBtn})
        moveButtons->addWidget(b);
    moveButtons->addStretch(1);
    auto* unitLists = new QGridLayout;
    unitLists->addWidget(label("lblSrc"), 0, 0);
    unitLists->addWidget(label("lblDst"), 0, 2);
    unitLists->addWidget(SrcList, 1, 0);
    unitLists->addLayout(moveButtons, 1, 1);
    unitLists->addWidget(DstList, 1, 2);
    auto* unitOptions = new QHBoxLayout;
    unitOptions->addWidget(sortGroup);
    auto* displays = new QVBoxLayout;
    displays->addWidget(cbDispSzam);
    displays->addWidget(cbDispNev);
    displays->addWidget(cbAlcsop);
    unitOptions->addLayout(displays);
    auto* finds = new QGridLayout;
    finds->addWidget(lblFind, 0, 0);
    finds->addWidget(edFind, 0, 1);
    finds->addWidget(lblSystem, 1, 0);
    finds->addWidget(cbSystem, 1, 1);
    unitOptions->addLayout(finds, 1);
    auto* unitsLayout = new QVBoxLayout(units);
    unitsLayout->addLayout(unitLists, 1);
    unitsLayout->addLayout(unitOptions);

    // Filters.
    auto* filters = new QWidget(this);
    filters->setObjectName("tsFilter");
    auto* direction = new QGroupBox(filters);
    direction->setObjectName("gbDirection");
    chkNemz = check("chkNemz");
    chkBelf = check("chkBelf");
    chkMobil = check("chkMobil");
    chkHelyi = check("chkHelyi");
    edNemz = edit("edNemz", "00:00:00");
    edBelf = edit("edBelf", "00:00:00");
    edMobil = edit("edMobil", "00:00:00");
    edHelyi = edit("edHelyi", "00:00:00");
    auto* directionLayout = new QGridLayout(direction);
    int r = 0;
    for (auto [c, e] : {std::pair{chkNemz, edNemz}, std::pair{chkBelf, edBelf}, std::pair{chkMobil, edMobil},
                        std::pair{chkHelyi, edHelyi}}) {
        directionLayout->addWidget(c, r, 0);
        directionLayout->addWidget(e, r++, 1);
    }
    auto* type = new QGroupBox(filters);
    type->setObjectName("gbType");
    chkHiv = check("chkHiv");
    chkMag = check("chkMag");
    chkIsm = check("chkIsm");
    auto* typeLayout = new QVBoxLayout(type);
    for (QCheckBox* c : {chkHiv, chkMag, chkIsm})
        typeLayout->addWidget(c);
    auto* content = new QGroupBox(filters);
    content->setObjectName("gbContent");
    chkPin = check("chkPin");
    chkAcc = check("chkAcc");
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(chkPin);
    contentLayout->addWidget(chkAcc);
    auto* detail = new QGroupBox(filters);
    detail->setObjectName("rgReszlet");
    rgReszlet0 = new QRadioButton(detail);
    rgReszlet0->setObjectName("rgReszlet0");
    rgReszlet0->setChecked(true);
    rgReszlet1 = new QRadioButton(detail);
    rgReszlet1->setObjectName("rgReszlet1");
    // Both radios toggle rgReszlet0, so one connection covers either choice.
    connect(rgReszlet0, &QRadioButton::toggled, this, [this] { rgReszletClick(); });
    lblErth = label("lblErth");
    edErth = edit("edErth", "1");
    lblIdoh = label("lblIdoh");
    edIdoh = edit("edIdoh", "00:00:00");
    auto* detailLayout = new QGridLayout(detail);
    detailLayout->addWidget(rgReszlet0, 0, 0, 1, 2);
    detailLayout->addWidget(rgReszlet1, 1, 0, 1, 2);
    detailLayout->addWidget(lblErth, 2, 0);
    detailLayout->addWidget(edErth, 2, 1);
    detailLayout->addWidget(lblIdoh, 3, 0);
    detailLayout->addWidget(edIdoh, 3, 1);
    lbSystems = new QListWidget(filters);
    lbSystems->setObjectName("lbSystems");
    // Several sites can be selected at once; their nodes become the request's site list and are
    // saved with the profile.
    lbSystems->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* lblSystems = label("lblSystems");
    lblSystems->setBuddy(lbSystems);
    auto* selectAll = button("btnSelectAll", &TReportForm::btnSelectAllClick);
    chkTMobils = check("chkTMobils");
    auto* filterLeft = new QVBoxLayout;
    filterLeft->addWidget(direction);
    filterLeft->addWidget(type);
    filterLeft->addWidget(content);
    filterLeft->addStretch(1);
    auto* filterRight = new QVBoxLayout;
    filterRight->addWidget(detail);
    filterRight->addWidget(lblSystems);
    filterRight->addWidget(lbSystems, 1);
    filterRight->addWidget(selectAll);
    filterRight->addWidget(chkTMobils);
    auto* filtersLayout = new QHBoxLayout(filters);
    filtersLayout->addLayout(filterLeft);
    filtersLayout->addLayout(filterRight, 1);

    // File.
    auto* file = new QWidget(this);
    file->setObjectName("tsFile");
    chkAutoSave = check("chkAutoSave", false);
    // clicked fires only on a user's click. That is why cbProfilChange, which sets the tick in
    // code, enables the file group itself.
    connect(chkAutoSave, &QCheckBox::clicked, this, [this] { chkAutoSaveClick(); });
    grpSeparated = new QGroupBox(file);
    grpSeparated->setObjectName("grpSeparated");
    separated = new QButtonGroup(this);
    auto* separatedLayout = new QVBoxLayout(grpSeparated);
    for (const auto& [name, id] : {std::pair{"rbOneFile", 0}, std::pair{"rbFiles", 1}}) {
        auto* rb = new QRadioButton(grpSeparated);
        rb->setObjectName(name);
        separated->addButton(rb, id);
        separatedLayout->addWidget(rb);
    }
    separated->button(0)->setChecked(true);
    connect(separated, &QButtonGroup::idClicked, this, [this] { grpFileFormChange(); });
    grpFileForm = new QGroupBox(file);
    grpFileForm->setObjectName("grpFileForm");
    fileForm = new QButtonGroup(this);
    auto* formLayout = new QVBoxLayout(grpFileForm);
    // Six file types, ids 0 to 5. A profile's allTip indexes them, and its allForm indexes the two
    // buttons above.
    for (int i = 0; i <= 5; ++i) {
        auto* rb = new QRadioButton(grpFileForm);
        rb->setObjectName(QString("rbForm%1").arg(i));
        fileForm->addButton(rb, i);
        formLayout->addWidget(rb);
        // The file writers are offered once the program has them.
        rb->setEnabled(i == 0);
    }
    fileForm->button(0)->setChecked(true);
    connect(fileForm, &QButtonGroup::idClicked, this, [this] { grpFileFormChange(); });
    cbAutoOpen = check("cbAutoOpen", false);
    auto* fileLayout = new QVBoxLayout(file);
    fileLayout->addWidget(chkAutoSave);
    fileLayout->addWidget(grpSeparated);
    fileLayout->addWidget(grpFileForm);
    fileLayout->addWidget(cbAutoOpen);
    fileLayout->addStretch(1);

    // Format.
    auto* format = new QWidget(this);
    format->setObjectName("tsFormat");
    auto* ticks = new QGridLayout;
    // Six ticks to a grid column: column k goes to row k % 6 of grid column k / 6, so k = 13 sits
    // in row 1 of the third column.
    for (int k = 0; k < lists::kListColumnCount; ++k) {
        columnBoxes[k] = check(("CheckBox" + std::to_string(k + 1)).c_str(), kStartTicks[k]);
        connect(columnBoxes[k], &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
        ticks->addWidget(columnBoxes[k], k % 6, k / 6);
    }
    chkExtn = check("chkExtn");
    chkPinn = check("chkPinn");
    chkPins = check("chkPins");
    // The three name ticks change only the grid's text options; the area is always shown.
    for (QCheckBox* c : {chkExtn, chkPinn, chkPins})
        connect(c, &QCheckBox::toggled, this, [this] {
            // Starts from the model's current options, so settings not touched here are kept.
            FieldTextOptions o = gridModel_->options();
            o.ShowExtName = chkExtn->isChecked();
            o.ShowPinName = chkPinn->isChecked();
            o.ShowPinCode = chkPins->isChecked();
            o.ShowArea = true;
            gridModel_->setOptions(o);
        });
    cbOrder = new QComboBox(format);
    cbOrder->setObjectName("cbOrder");
    auto* lblOrder = label("lblOrder");
    lblOrder->setBuddy(cbOrder);
    auto* order = new QGroupBox(format);
    order->setObjectName("rgOrder");
    rgOrder0 = new QRadioButton(order);
    rgOrder0->setObjectName("rgOrder0");
    rgOrder0->setChecked(true);
    rgOrder1 = new QRadioButton(order);
    rgOrder1->setObjectName("rgOrder1");
    auto* orderLayout = new QHBoxLayout(order);
    orderLayout->addWidget(rgOrder0);
    orderLayout->addWidget(rgOrder1);
    gridModel_ = new ListTableModel(this);
    DBGrid1 = new QTableView(format);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(gridModel_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Headers can be dragged; their visual order is what viewFromControls saves as column
    // positions.
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    auto* names = new QVBoxLayout;
    names->addWidget(chkExtn);
    names->addWidget(chkPinn);
    names->addWidget(chkPins);
    auto* orders = new QHBoxLayout;
    orders->addWidget(lblOrder);
    orders->addWidget(cbOrder, 1);
    orders->addWidget(order);
    auto* top = new QHBoxLayout;
    top->addLayout(ticks, 1);
    top->addLayout(names);
    auto* formatLayout = new QVBoxLayout(format);
    formatLayout->addLayout(top);
    formatLayout->addLayout(orders);
    formatLayout->addWidget(DBGrid1, 1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    for (QWidget* page : {units, filters, file, format})
        PageControl1->addTab(page, page->objectName());

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    // Percent, matching the values Output::progress passes on.
    ProgressBar1->setRange(0, 100);
    cbProfil = new QComboBox(this);
    cbProfil->setObjectName("cbProfil");
    cbProfil->setEditable(true);
    cbProfil->lineEdit()->setMaxLength(30);
    // Only a user's pick loads a profile. FormActivate calls cbProfilChange itself after refilling
    // the box.
    connect(cbProfil, &QComboBox::activated, this, [this] { run([this] { cbProfilChange(); }); });
    auto* lblProfil = label("lblProfil");
    lblProfil->setBuddy(cbProfil);
    OkBtn = button("OkBtn", &TReportForm::OkBtnClick);
    OkBtn->setDefault(true);
    CancelBtn = button("CancelBtn", &TReportForm::CancelBtnClick);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(lblProfil);
    bottom->addWidget(cbProfil);
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    resize(860, 580);

    const WordTable& words = reportWindowWords();
    words.apply(this, settings_.LanguageIndex);
    // Each tab's caption is looked up by its page's object name, which was also its first tab
    // text.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabText(
            i, words.qtext(PageControl1->widget(i)->objectName().toStdString(), settings_.LanguageIndex));
    // Ten order choices, @cOrder0 to @cOrder9. A profile's order1 indexes this box, which is why
    // cbProfilChange accepts only 0 to 9.
    for (int i = 0; i <= 9; ++i)
        cbOrder->addItem(qs(msg("@cOrder" + std::to_string(i))));
    cbOrder->setCurrentIndex(0);
    // The starting profile name, shown again by FormActivate when the database has no profile.
    cbProfil->setEditText("Alap");
    // Brings the limit label and the time-limit field into line with the starting detail mode, and
    // writes that mode into settings_.
    rgReszletClick();

    // The sites of the shared data folder, each with its node (-1 when it is no number).
    Database shared(settings_.SharedDataPath);
    // The first entry carries node -1, the value FormActivate also passes to FillSourceList.
    cbSystem->addItem("--------------------", -1);
    Statement sites = shared.prepare("SELECT sysname, nod FROM \"sys.dbf\" ORDER BY sysname");
    while (sites.next()) {
        const std::string nodText = sites.field(1).text();
        int nod = -1;
        try {
            size_t used = 0;
            // The whole text must be a number: "12" gives 12, "12a" stops after two of three
            // characters and gives -1, and "" throws and gives -1.
            nod = std::stoi(nodText, &used);
            if (used != nodText.size())
                nod = -1;
        } catch (const std::exception&) {
            nod = -1;  // a node that is no number covers every node
        }
        cbSystem->addItem(qs(sites.field(0).text()), nod);
        auto* item = new QListWidgetItem(qs(sites.field(0).text()), lbSystems);
        item->setData(Qt::UserRole, nod);
    }
    // Captions in the display language. openGrid replaces them with the tick captions whenever it
    // opens the grid.
    if (dataModule_) {
        std::map<std::string, std::string> captions;
        for (int k = 0; k < lists::kListColumnCount; ++k)
            captions[lists::kListColumns[static_cast<size_t>(k)]] =
                settings_.LanguageIndex == 0 ? kColumnCaptionsHu[k] : kColumnCaptionsEn[k];
        gridModel_->setCaptions(captions);
    }
}

TReportForm::~TReportForm() = default;

std::string TReportForm::msg(std::string_view key) const
{
    return reportWindowWords().text(key, settings_.LanguageIndex);
}

std::string TReportForm::iniPath() const { return settings_.ExeDir + kIniFileName; }

// Unlike the profile manager, Refused gets no translation here; everything goes to
// runShowingErrors.
void TReportForm::run(const std::function<void()>& handler) { runShowingErrors(handler); }

void TReportForm::setKind(lists::UnitKind kind)
{
    // The unit kind's number. It also indexes kKindLogKeys when a run is logged, and is passed
    // back as the request's kind.
    mode = static_cast<int>(kind);
    cbAlcsop->setVisible(kind == lists::UnitKind::CostCentre);
}

// Used only by Output::showList for the viewer's list commands; it may stay null.
void TReportForm::setTableTransfer(TableTransfer* transfer) { tableTransfer_ = transfer; }

// An empty writer turns file types 1 to 5 off again, without changing which type is checked.
void TReportForm::setListFileWriter(std::function<std::string(const lists::GeneratedList&)> writer)
{
    fileWriter_ = std::move(writer);
    for (int i = 1; i <= 5; ++i)
        fileForm->button(i)->setEnabled(static_cast<bool>(fileWriter_));
}

// Units go only into pool_; none shows until FillSourceList runs, which FormActivate does on each
// show.
void TReportForm::AddUnit(const std::string& code, const std::string& name) { pool_.emplace_back(code, name); }

void TReportForm::AddUnitNod(const std::string& code, const std::string& name, int nod)
{
    pool_.emplace_back(code, name, "", nod);
}

void TReportForm::AddUnitParent(const std::string& code, const std::string& name, const std::string& parent)
{
    pool_.emplace_back(code, name, parent);
}

// Clears the two lists only. pool_ keeps its units, so the next FillSourceList shows them again.
void TReportForm::FreeUnitObjects()
{
    SrcList->clear();
    DstList->clear();
}

// The item text is just the code. UnitDelegate paints from the roles, and units() rebuilds a unit
// from them.
void TReportForm::addItem(QListWidget* list, const lists::ReportUnit& unit)
{
    auto* item = new QListWidgetItem(qs(unit.code), list);
    item->setData(kCodeRole, qs(unit.code));
    item->setData(kNameRole, qs(unit.name));
    item->setData(kParentRole, qs(unit.parent));
    item->setData(kNodeRole, unit.node);
}

std::vector<lists::ReportUnit> TReportForm::units(const QListWidget* list) const
{
    std::vector<lists::ReportUnit> out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        out.emplace_back(item->data(kCodeRole).toString().toStdString(), item->data(kNameRole).toString().toStdString(),
                         item->data(kParentRole).toString().toStdString(), item->data(kNodeRole).toInt());
    }
    return out;
}

std::vector<lists::ReportUnit> TReportForm::sourceUnits() const { return units(SrcList); }

std::vector<lists::ReportUnit> TReportForm::chosenUnits() const { return units(DstList); }

std::string TReportForm::unitListText(const lists::ReportUnit& unit) const
{
    // PIN codes are masked only in PIN mode with PinMask on. The role keeps the real code, so
    // moving, searching and the request still use it.
    std::string code = unit.code;
    if (mode == static_cast<int>(lists::UnitKind::Pin) && settings_.PinMask)
        code = lists::maskedPinCode(code);
    const bool number = cbDispSzam->isChecked();
    const bool name = cbDispNev->isChecked();
    // For code 12 and name Smith: both ticks give "[12] Smith", number only "[12]", name only
    // "Smith", and neither gives an empty line.
    if (number && name)
        return "[" + code + "] " + unit.name;
    if (number)
        return "[" + code + "]";
    if (name)
        return unit.name;
    return {};
}

// Refills the source list from the pool for one node, passing the chosen units to unitsForNode.
// Any earlier selection in the source list is lost.
void TReportForm::FillSourceList(int node)
{
    SrcList->clear();
    for (const lists::ReportUnit& u : lists::unitsForNode(pool_, node, chosenUnits()))
        addItem(SrcList, u);
}

void TReportForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Activation runs on every show, through run, so its errors are reported.
    run([this] { FormActivate(); });
}

void TReportForm::FormActivate()
{
    // Each activation starts again from the first site entry and the whole pool; the chosen list
    // is kept.
    cbSystem->setCurrentIndex(0);
    FillSourceList(-1);
    // The sub-group tick is read only when the ini file exists; otherwise it keeps its current
    // state.
    if (paths::fileExists(iniPath()))
        cbAlcsop->setChecked(IniFile(iniPath()).readBool(kReportSection, "SubDept", true));
    OkBtn->setEnabled(true);
    // Clears a stop request left over from an earlier run.
    cancel_ = false;
    Database shared(settings_.SharedDataPath);
    const QString typed = cbProfil->currentText();
    // loading_ keeps cbProfilChange out while the box is cleared and refilled.
    loading_ = true;
    cbProfil->clear();
    for (const lists::ProfileName& p : lists::profileNames(shared))
        cbProfil->addItem(qs(p.name));
    loading_ = false;
    if (cbProfil->count() == 0)
        cbProfil->setEditText("Alap");
    else
        cbProfil->setCurrentIndex(0);
    // openGrid must come first, because applyColumnTicks and cbProfilChange read the grid's
    // columns. Both skip the grid work when it stays closed.
    openGrid();
    updateMoveButtons();
    applyColumnTicks();
    SortListClick();
    // Loads the first profile, if there is one, into the controls.
    cbProfilChange();
    grpFileForm->setEnabled(chkAutoSave->isChecked());
    // Auto-open needs a single file, a file type above 0 and saving on.
    cbAutoOpen->setEnabled(separated->checkedId() == 0 && fileForm->checkedId() > 0 && chkAutoSave->isChecked());
    PageControl1->setCurrentIndex(0);
    (void)typed;
}

void TReportForm::openGrid()
{
    const std::string site = paths::withTrailingSlash(settings_.SiteDataPath);
    gridModel_->close();
    // Without the outgoing table the grid stays closed, and the column ticks have nothing to hide.
    if (!Database(site).tableExists(lists::kOutgoingTable))
        return;
    // The grid's own lookups of the site, read again at each activation, so that the name
    // switches show the names the viewer shows.
    lookups_ = loadLookups(site);
    gridModel_->setTextSources(&lookups_, fieldTextSettings(settings_, dataModule_));
    gridModel_->open(site, lists::kOutgoingTable);
    // The grid's captions are those of the column ticks.
    std::map<std::string, std::string> captions;
    for (int k = 0; k < lists::kListColumnCount; ++k)
        captions[lists::kListColumns[static_cast<size_t>(k)]] = columnBoxes[k]->text().remove('&').toStdString();
    gridModel_->setCaptions(std::move(captions));
    // Every column is hidden first. applyColumnTicks then shows only the ticked list columns, so
    // fields outside the list stay hidden.
    for (int c = 0; c < gridModel_->columnCount(); ++c)
        DBGrid1->setColumnHidden(c, true);
    FieldTextOptions o;
    o.ShowExtName = chkExtn->isChecked();
    o.ShowPinName = chkPinn->isChecked();
    o.ShowPinCode = chkPins->isChecked();
    o.ShowArea = true;
    gridModel_->setOptions(o);
}

void TReportForm::applyColumnTicks()
{
    if (!gridModel_->isOpen())
        return;
    for (int k = 0; k < lists::kListColumnCount; ++k) {
        // A list column the table lacks gives -1 and is skipped.
        const int c = gridModel_->fieldColumn(lists::kListColumns[static_cast<size_t>(k)]);
        if (c >= 0)
            DBGrid1->setColumnHidden(c, !columnBoxes[k]->isChecked());
    }
}

void TReportForm::CheckBoxClick() { applyColumnTicks(); }

void TReportForm::updateMoveButtons()
{
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

void TReportForm::moveItem(QListWidget* from, int row, QListWidget* to)
{
    // The item leaves its list before the duplicate check, so a unit already in the target also
    // disappears from the source.
    QListWidgetItem* item = from->takeItem(row);
    // A list holds a unit once; one it holds already stays as it is.
    const QString code = item->data(kCodeRole).toString();
    for (int i = 0; i < to->count(); ++i)
        if (to->item(i)->data(kCodeRole).toString() == code) {
            delete item;
            return;
        }
    // Unselected so the target list's selection stays as it was.
    item->setSelected(false);
    to->addItem(item);
}

void TReportForm::moveSelected(QListWidget* from, QListWidget* to)
{
    // Walking backwards keeps the remaining indices valid as rows are taken out, and the moved
    // units land in the target in reverse order. For example, with five rows and rows 1 and 3
    // selected, row 3 moves and then row 1. Three rows remain, and row min(1, 2) = 1 becomes
    // current and selected.
    int first = -1;
    // From the last selected to the first, each to the end of the other list.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!from->item(i)->isSelected())
            continue;
        first = i;
        moveItem(from, i, to);
    }
    from->clearSelection();
    if (from->count() > 0) {
        // With nothing selected, first stays -1 and row 0 is picked.
        const int at = first < 0 ? 0 : std::min(first, from->count() - 1);
        from->setCurrentRow(at);
        from->item(at)->setSelected(true);
    }
    updateMoveButtons();
}

void TReportForm::moveAll(QListWidget* from, QListWidget* to)
{
    // Always takes row 0, so the units keep their order in the target, apart from skipped
    // duplicates.
    while (from->count() > 0)
        moveItem(from, 0, to);
    updateMoveButtons();
}

void TReportForm::IncludeBtnClick() { moveSelected(SrcList, DstList); }

void TReportForm::ExcludeBtnClick() { moveSelected(DstList, SrcList); }

void TReportForm::IncAllBtnClick() { moveAll(SrcList, DstList); }

void TReportForm::ExAllBtnClick() { moveAll(DstList, SrcList); }

void TReportForm::SortListClick()
{
    BusyCursor cursor;
    const bool byCode = rbSortCode->isChecked();
    for (QListWidget* list : {SrcList, DstList}) {
        // Lists of fewer than two units are left alone. The others are rebuilt from their roles in
        // sortUnits' order, which drops any selection.
        if (list->count() < 2)
            continue;
        std::vector<lists::ReportUnit> u = units(list);
        lists::sortUnits(u, byCode);
        list->clear();
        for (const lists::ReportUnit& unit : u)
            addItem(list, unit);
    }
}

void TReportForm::edFindChange()
{
    // Matches the whole code or the whole name, case included: "12" finds code 12, but "Smi" finds
    // nothing. The first match becomes the only selection; no match leaves the selection as it
    // was.
    const std::string text = edFind->text().toStdString();
    for (int i = 0; i < SrcList->count(); ++i) {
        const QListWidgetItem* item = SrcList->item(i);
        if (item->data(kCodeRole).toString().toStdString() == text
            || item->data(kNameRole).toString().toStdString() == text) {
            SrcList->clearSelection();
            SrcList->setCurrentRow(i);
            SrcList->item(i)->setSelected(true);
            updateMoveButtons();
            return;
        }
    }
}

// The site entry's data is its node, -1 for the first entry.
void TReportForm::cbSystemChange() { FillSourceList(cbSystem->currentData().toInt()); }

void TReportForm::btnSelectAllClick()
{
    for (int i = 0; i < lbSystems->count(); ++i)
        lbSystems->item(i)->setSelected(true);
}

void TReportForm::cbProfilChange()
{
    // Skipped while the box is refilled, and when the typed text differs from the current item's
    // text. Typing a new profile name therefore keeps the controls as they are.
    if (loading_ || cbProfil->currentIndex() < 0
        || cbProfil->itemText(cbProfil->currentIndex()) != cbProfil->currentText())
        return;
    const std::string site = paths::withTrailingSlash(settings_.SiteDataPath);
    Database siteDb(site);
    // Without the site's outgoing info table nothing loads, not even the period.
    if (!siteDb.tableExists(lists::kOutgoingInfo))
        return;
    Database shared(settings_.SharedDataPath);
    profileId_ = -1;
    const auto p = lists::findProfile(shared, cbProfil->currentText().toStdString());
    // An unknown name sets both ends of the period to now; below, every site is then selected.
    if (!p) {
        periodStart_ = periodEnd_ = Clock::now();
    } else {
        profileId_ = p->id;
        chkNemz->setChecked(p->nemzetk);
        chkBelf->setChecked(p->belfold);
        chkMobil->setChecked(p->mobil);
        chkHelyi->setChecked(p->helyi);
        edNemz->setText(qs(FilterTGetText(p->nemzIdo)));
        edBelf->setText(qs(FilterTGetText(p->belfIdo)));
        edMobil->setText(qs(FilterTGetText(p->mobIdo)));
        edHelyi->setText(qs(FilterTGetText(p->helyIdo)));
        chkHiv->setChecked(p->hiv);
        chkMag->setChecked(p->mag);
        chkIsm->setChecked(p->ism);
        chkPin->setChecked(p->pin);
        chkAcc->setChecked(p->tema);
        chkTMobils->setChecked(p->tmob);
        // The limit is shown in the grid's number format, which OkBtnClick reads back through
        // textValue.
        edErth->setText(qs(valueText(Value(p->ertekh), ColumnKind::Number)));
        edIdoh->setText(qs(FilterTGetText(p->idoh)));
        if (p->reszlet == 0 || p->reszlet == 1)
            (p->reszlet == 0 ? rgReszlet0 : rgReszlet1)->setChecked(true);
        chkAutoSave->setChecked(p->allo);
        if (p->allForm == 0 || p->allForm == 1)
            separated->button(p->allForm)->setChecked(true);
        // A stored value out of range leaves its control as it was. A file type is picked only
        // while its button is enabled, so a window without a writer stays on type 0.
        if (p->allTip >= 0 && p->allTip <= 5 && fileForm->button(p->allTip)->isEnabled())
            fileForm->button(p->allTip)->setChecked(true);
        if (p->order1 >= 0 && p->order1 <= 9)
            cbOrder->setCurrentIndex(p->order1);
        if (p->order2 == 0 || p->order2 == 1)
            (p->order2 == 0 ? rgOrder0 : rgOrder1)->setChecked(true);
        periodStart_ = p->dtKezd;
        periodEnd_ = p->dtBef;
    }
    // Cleared before each load; only the site's info row can set a window.
    windowStart_ = Time{};
    windowEnd_ = Time{};
    if (profileId_ < 0) {
        btnSelectAllClick();
    } else {
        // Sites stored for the profile are selected and all others cleared; a site whose node text
        // was no number matches a stored -1.
        const std::vector<int> nodes = lists::profileNodes(shared, profileId_);
        for (int i = 0; i < lbSystems->count(); ++i) {
            const int nod = lbSystems->item(i)->data(Qt::UserRole).toInt();
            lbSystems->item(i)->setSelected(std::find(nodes.begin(), nodes.end(), nod) != nodes.end());
        }
        // The first row of the site table for this profile gives the period and the time window. A
        // null field keeps the profile's date or an empty time.
        Statement info = siteDb.prepare("SELECT KI, VI, NKI, NVI FROM \"gyujto.db\" WHERE PROF_ID = :id LIMIT 1");
        info.bind("id", profileId_);
        if (info.next()) {
            periodStart_ = info.field(0).dateTime().value_or(periodStart_);
            periodEnd_ = info.field(1).dateTime().value_or(periodEnd_);
            windowStart_ = info.field(2).time().value_or(Time{});
            windowEnd_ = info.field(3).time().value_or(Time{});
        }
        info.reset();
        // A stored view sets the column ticks and the two name ticks, then moves each list
        // column's header to its stored visual index, clamped to the header's range; for example,
        // 20 in a 15-column header becomes 14.
        if (const auto view = lists::readColumnView(shared, profileId_)) {
            for (int k = 0; k < lists::kListColumnCount; ++k)
                columnBoxes[k]->setChecked(view->visible[static_cast<size_t>(k)]);
            chkExtn->setChecked(view->extn);
            chkPinn->setChecked(view->pinn);
            applyColumnTicks();
            if (gridModel_->isOpen()) {
                QHeaderView* header = DBGrid1->horizontalHeader();
                // Moves run in column order, so a later move can shift where an earlier column
                // ends up.
                for (int k = 0; k < lists::kListColumnCount; ++k) {
                    const int logical = gridModel_->fieldColumn(lists::kListColumns[static_cast<size_t>(k)]);
                    if (logical >= 0)
                        header->moveSection(header->visualIndex(logical),
                                            std::clamp(view->position[static_cast<size_t>(k)], 0, header->count() - 1));
                }
            }
        }
    }
    grpFileForm->setEnabled(chkAutoSave->isChecked());
}

void TReportForm::rgReszletClick()
{
    // The mode goes straight into the shared settings; OkBtnClick reads it from there for the
    // request.
    const int detailMode = rgReszlet1->isChecked() ? 1 : 0;
    settings_.DetailLimitMode = detailMode;
    lblErth->setText(qs(msg(detailMode == 0 ? "@cReszErt" : "@cMaxErt")));
    lblIdoh->setVisible(detailMode == 0);
    edIdoh->setVisible(detailMode == 0);
}

void TReportForm::chkAutoSaveClick()
{
    // Unticking saving falls back to file type 0 and clears auto-open.
    if (!chkAutoSave->isChecked()) {
        fileForm->button(0)->setChecked(true);
        cbAutoOpen->setChecked(false);
    }
    grpFileForm->setEnabled(chkAutoSave->isChecked());
    // Auto-open needs saving on and a file type above 0.
    cbAutoOpen->setEnabled(fileForm->checkedId() > 0 && chkAutoSave->isChecked());
}

void TReportForm::grpFileFormChange()
{
    // Connected to both button groups; choosing type 0 clears auto-open.
    const bool files = fileForm->checkedId() > 0;
    if (!files)
        cbAutoOpen->setChecked(false);
    cbAutoOpen->setEnabled(files && chkAutoSave->isChecked());
}

// Gathers the filter, file and order controls under the typed profile name. The value limit is
// left out because OkBtnClick adds it after parsing.
lists::FilterProfile TReportForm::profileFromControls() const
{
    lists::FilterProfile p;
    p.name = cbProfil->currentText().toStdString();
    p.nemzetk = chkNemz->isChecked();
    p.belfold = chkBelf->isChecked();
    p.mobil = chkMobil->isChecked();
    p.helyi = chkHelyi->isChecked();
    p.nemzIdo = TimeStrToSec(edNemz->text().toStdString());
    p.belfIdo = TimeStrToSec(edBelf->text().toStdString());
    p.mobIdo = TimeStrToSec(edMobil->text().toStdString());
    p.helyIdo = TimeStrToSec(edHelyi->text().toStdString());
    p.idoh = TimeStrToSec(edIdoh->text().toStdString());
    p.reszlet = rgReszlet1->isChecked() ? 1 : 0;
    p.hiv = chkHiv->isChecked();
    p.mag = chkMag->isChecked();
    p.ism = chkIsm->isChecked();
    p.pin = chkPin->isChecked();
    p.tema = chkAcc->isChecked();
    p.tmob = chkTMobils->isChecked();
    p.allo = chkAutoSave->isChecked();
    // A button group with nothing checked counts as 0.
    p.allForm = separated->checkedId() < 0 ? 0 : separated->checkedId();
    p.allTip = fileForm->checkedId() < 0 ? 0 : fileForm->checkedId();
    p.order1 = cbOrder->currentIndex() < 0 ? 0 : cbOrder->currentIndex();
    p.order2 = rgOrder1->isChecked() ? 1 : 0;
    return p;
}

lists::ColumnView TReportForm::viewFromControls() const
{
    // Starts from the natural view, so a column the grid lacks, or every column when the grid is
    // closed, keeps its natural position.
    lists::ColumnView v = lists::ColumnView::natural();
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int k = 0; k < lists::kListColumnCount; ++k) {
        v.visible[static_cast<size_t>(k)] = columnBoxes[k]->isChecked();
        const int logical =
            gridModel_->isOpen() ? gridModel_->fieldColumn(lists::kListColumns[static_cast<size_t>(k)]) : -1;
        if (logical >= 0)
            v.position[static_cast<size_t>(k)] = header->visualIndex(logical);
    }
    v.extn = chkExtn->isChecked();
    v.pinn = chkPinn->isChecked();
    v.pins = chkPins->isChecked();
    return v;
}

std::vector<int> TReportForm::selectedNodes() const
{
    std::vector<int> nodes;
    for (int i = 0; i < lbSystems->count(); ++i)
        if (lbSystems->item(i)->isSelected())
            nodes.push_back(lbSystems->item(i)->data(Qt::UserRole).toInt());
    return nodes;
}

void TReportForm::OkBtnClick()
{
    // An empty field gives a null Value, and a text std::stod cannot read throws. Both are
    // reported as a bad limit and the run does not start.
    double limit = 0;
    try {
        const Value v = textValue(edErth->text().toStdString(), ColumnKind::Number);
        if (v.isNull())
            throw std::invalid_argument("empty");
        limit = std::stod(v.toString());
    } catch (const std::invalid_argument&) {
        showError(msg("@cBadLimit"));
        return;
    }
    if (mode == 255)
        return;
    // With no chosen unit the user is sent back to the units tab.
    if (DstList->count() == 0) {
        showWarning(msg("@cNoUnit"));
        PageControl1->setCurrentIndex(0);
        SrcList->setFocus();
        return;
    }
    // OK stays off through the run; FormActivate turns it on again.
    OkBtn->setEnabled(false);
    lists::FilterProfile profile = profileFromControls();
    profile.ertekh = limit;
    {
        Database shared(settings_.SharedDataPath);
        // The profile is saved with the selected sites and the column view before the run, and the
        // returned id goes into the request.
        profileId_ = lists::saveReportProfile(shared, profile, selectedNodes(), viewFromControls());
    }
    // mode indexes the log keys, so it must be one of the five unit kinds listed there.
    session_.Writelog(msg(kKindLogKeys[mode]));

    lists::ListRequest r;
    r.siteFolder = settings_.SiteDataPath;
    r.kind = static_cast<lists::UnitKind>(mode);
    r.units = chosenUnits();
    // Sub-groups count only for cost centres.
    r.withSubGroups = r.kind == lists::UnitKind::CostCentre && cbAlcsop->isChecked();
    r.filters = profile;
    r.valueLimit = limit;
    // Read back from settings_, where rgReszletClick stored the radio's state.
    r.detailMode = settings_.DetailLimitMode;
    // Without a selected site no site condition is added.
    r.nodes = selectedNodes();
    r.view = viewFromControls();
    r.periodStart = periodStart_;
    r.periodEnd = periodEnd_;
    r.windowStart = windowStart_;
    r.windowEnd = windowEnd_;
    r.profileId = profileId_;
    r.pinMask = settings_.PinMask;
    r.cilRemap = settings_.CilRemap;
    r.belowLimitText = msg("@cErtAlatt");
    r.grandTotalText = msg("@cMindOssz");
    ProgressBar1->setValue(0);

    lists::GenerationResult result;
    filesWritten_.clear();
    // While running_ is set, Cancel and closing only set cancel_. Every path below clears it
    // again.
    running_ = true;
    try {
        // Output and the generator live only inside this block.
        Output output(*this);
        lists::ListGenerator generator(checks_, r, &output);
        result = generator.run();
    } catch (const lists::ListsPartlySaved& e) {
        running_ = false;
        showListsFailure(e.what(), e.saved(), e.notSaved(), r.siteFolder);
        return;
    } catch (const std::exception& e) {
        running_ = false;
        // Files written before the failure are there all the same: the user learns which.
        if (filesWritten_.empty())
            throw;
        showListsFailure(e.what(), {}, {}, r.siteFolder);
        return;
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
    // A cancelled run is logged and closes the window. running_ is already false, so done lets it
    // close.
    if (result.cancelled) {
        session_.Writelog(msg("@cLstAbort"));
        QDialog::reject();
        return;
    }
    // What went into the list folder is named, with the folder, so that it can be found.
    std::vector<std::string> saved = result.savedLists;
    saved.insert(saved.end(), filesWritten_.begin(), filesWritten_.end());
    if (!saved.empty()) {
        showMessage(msg("@cListsSaved") + "\n" + lists::listFolder(paths::withTrailingSlash(r.siteFolder)) + "\n"
                    + namedFew(saved));
    }
    // Back from the lists, the window starts again from its whole pool.
    FormActivate();
}

// Reports the reason, then what is in the list folder and what is not, then resets the window as a
// finished run does. Files written through Output are added whichever exception came.
void TReportForm::showListsFailure(const std::string& reason, const std::vector<std::string>& saved,
                                   const std::vector<std::string>& notSaved, const std::string& siteFolder)
{
    // Which lists are there and which are not, beside the reason: a failure after the lists were
    // saved (the upkeep of the work tables on a full disk) is no failure of the lists.
    std::vector<std::string> there = saved;
    there.insert(there.end(), filesWritten_.begin(), filesWritten_.end());
    std::string text = reason;
    if (!there.empty())
        text += "\n\n" + msg("@cListsSaved") + "\n" + lists::listFolder(paths::withTrailingSlash(siteFolder)) + "\n"
            + namedFew(there);
    if (!notSaved.empty())
        text += "\n\n" + msg("@cListsNotSaved") + "\n" + namedFew(notSaved);
    showError(text);
    FormActivate();
}

bool TReportForm::eventFilter(QObject* watched, QEvent* event)
{
    // Other keys, and events of other objects, go on to the base filter.
    if ((watched == SrcList || watched == DstList) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Right moves the selected units to "Választott", left back; each only while its button
        // is on, and the key goes no further.
        if (key == Qt::Key_Right || key == Qt::Key_Left) {
            QPushButton* b = key == Qt::Key_Right ? IncludeBtn : ExcludeBtn;
            if (b->isEnabled())
                b->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TReportForm::CancelBtnClick()
{
    // During a run Cancel only sets cancel_, which Output::cancelled returns at its next call.
    // Otherwise it closes the window.
    if (running_) {
        cancel_ = true;
        return;
    }
    reject();
}

void TReportForm::done(int result)
{
    // Closing while lists are made asks the run to stop; the window goes once it has.
    if (running_) {
        cancel_ = true;
        return;
    }
    // Hidden again, so that only a later setKind for cost centres shows it.
    cbAlcsop->setVisible(false);
    // The sub-group tick is saved on every close, accepted or not. A failed write is shown but
    // does not keep the window open.
    try {
        IniFile(iniPath()).writeBool(kReportSection, "SubDept", cbAlcsop->isChecked());
    } catch (const std::exception& e) {
        showError(e.what());
    }
    QDialog::done(result);
}

}  // namespace klv
