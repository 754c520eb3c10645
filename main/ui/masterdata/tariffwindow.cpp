/*
 * Edits the price tables of the service packages. The package combo picks which tariffs lbTablak
 * lists, and the validity combo picks which dated version of the current tariff is shown. shown_
 * holds that version while the three pages display its base fields, the fees of ten zones and its
 * mode. Each field is saved to store_ with the Dij right as soon as it is left; the version is
 * then read back and redrawn. While filling_ (the window writing fields itself) or refusing_ (a
 * refusal on screen) is set, the save handlers do nothing.
 */
#include "main/ui/masterdata/tariffwindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "main/core/masterdata/chargegroups.h"
#include "main/core/masterdata/servicepackages.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/chargegroupwindow.h"
#include "main/ui/masterdata/windowparts.h"
#include "main/ui/masterdata/zonegrid.h"
#include "main/ui/masterdata/zonenamewindow.h"
#include "main/ui/users/windowrights.h"
#include "platform/grid/columntext.h"
#include "platform/gui/numedit.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/refused.h"
#include "platform/words/wordtable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace klv {

const WordTable& dijakWords()
{
    // Rows with @c keys are messages read through msg. The others carry the same names as the
    // widgets and menu items created in buildForm.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Díjtáblák", "Price tables", ""},
        {"lblcbSzolg", "&Csomagok:", "SP Packages:", ""},
        {"lbllbTablak", "Díj&táblák", "Price tables", ""},
        {"lblcbValid", "É&rvényesség:", "Validity:", ""},
        {"btnNew", "&Új tábla", "&New Table", ""},
        {"btnDel", "&Törlés", "&Delete", ""},
        {"btnValid", "Új időszak", "New &period", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"tsAlap", "&Alap", "&Base", ""},
        {"tsPrice", "&Díjak", "&Prices", ""},
        {"tsMod", "Üzemmód", "Mode", ""},
        {"lbledNev", "&Elnevezés:", "&Name:", ""},
        {"lbledID", "&Publikus ID:", "&Public ID:", ""},
        {"lbledKedv", "Egys. &kedvezm:", "&Free seconds:", ""},
        {"lbledHossz", "Egység&hossz:", "Unit &length:", ""},
        {"lblcbDijCsop", "&Díjcsoport:", "&Price group:", ""},
        {"btnDijCsop", "Szerkeszt...", "Edit...", ""},
        {"btnZoName", "&Időzónák...", "&Time zones...", ""},
        {"RgDijDisp", "&Díj kijelzés", "Price &display", ""},
        {"rbUnit", "Egység díj", "Unit price", ""},
        {"rbNet", "Nettó percdíj", "Net price per minute", ""},
        {"rbGross", "Bruttó percdíj", "Gross price per minute", ""},
        {"lbleDij0", "Egység&díjak:", "&Unit prices:", ""},
        {"lbleAlap0", "&Kapcsolási díj:", "&Connection fee:", ""},
        {"lblcbMod", "Üzem&mód:", "&Mode:", ""},
        {"lbledTime", "&Időkorlát:", "&Time limit:", ""},
        {"chkElsoImp", "Első egység &különböző", "First unit different", ""},
        {"lbledElsoSec", "Első egység &hossza:", "First unit &length:", ""},
        {"lblcbElsoDij", "Első egység &díjkat.:", "First unit &zone:", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuImport", "&Import", "&Import", ""},
        {"mnuExport", "&Export", "&Export", ""},
        {"mnuPrint", "&Nyomtatás", "&Print", ""},
        {"mnuExit", "&Kilépés", "E&xit", ""},
        {"mnuImport.Hint", "Távhívó kódok importálása szövegfájlból", "Import area codes from a text file", ""},
        {"mnuExport.Hint", "Távhívó kódok exportálása szövegfájlba", "Export area codes to a text file", ""},
        {"@cModes", "Fővonal szerint\nMért\nBecsült", "Default (CO mode)\nReceived\nCalculated", ""},
        {"@cActual", "Aktuális", "Current", ""},
        {"@cWorkd", "Munkanap", "Workday", ""},
        {"@cHolid", "Ünnepnap", "Holiday", ""},
        {"@cNan", "Nem numerikus érték!", "Not a number !", ""},
        {"@cWrongNum", "Hibás számérték", "Wrong value", ""},
        {"@cIdExists", "Ez az ID már létezik !", "This ID exists already !", ""},
        {"@cNoName", "Nincs neve a táblának !", "The table has no name !", ""},
        {"@cTimeLimit", "Időkorlát hiba ! [", "Time limit error ! [", ""},
        {"@cUnitLength", "Az egységhossz legalább 1 másodperc !", "The unit length is at least 1 second !", ""},
        {"@cDelCapt", "Tábla törlése", "Deleteing entry", ""},
        {"@cDelConf", "Valóban törli? : ", "Delete entry? :", ""},
        {"@cValidCapt", "Érvényesség vége", "End of validity", ""},
        {"@cValidPrompt", "Dátuma:", "Date:", ""},
        {"@cValidExists", "Hiba!\nIlyen dátum végződéssel már létezik díjtábla!",
         "Error!\nA price table ending on this date exists already!", ""},
        {"@cValidOrder", "Hiba!\nEgy korábbi időszak ennél később ért véget: ",
         "Error!\nAn earlier period ended later than this: ", ""},
    });
    return table;
}

namespace {

std::string dateText(const Date& d) { return DateToStr(d); }

// The row of the list or combo whose data is `id`, -1 when none.
int rowOfData(QComboBox* combo, int id)
{
    // Linear search over the items' data. Callers pass -1 straight to setCurrentIndex, where it
    // means no selection.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toInt() == id)
            return i;
    return -1;
}

}  // namespace

TfrmDijak::TfrmDijak(MainSettings& settings, RightProof<rights::Dij> right, QWidget* parent)
    : QDialog(parent), s_(settings), store_(settings.SharedDataPath), right_(right)
{
    setObjectName("frmDijak");
    setModal(true);
    // buildForm comes first: the word table is applied over the widgets it creates, and FormCreate
    // then fills them.
    buildForm();
    dijakWords().apply(this, s_.LanguageIndex);
    run([this] { FormCreate(); });
}

bool showTariffWindow(MainSettings& settings, const CommandRights& rights, QWidget* parent)
{
    // proveRight gets the window's title in the user's language. Without the Dij right no window
    // is built and false is returned.
    const auto right =
        proveRight<rights::Dij>(rights, dijakWords().text("%Form%", settings.LanguageIndex), settings.LanguageIndex);
    if (!right)
        return false;
    TfrmDijak window(settings, *right, parent);
    window.exec();
    return true;
}

std::string TfrmDijak::msg(std::string_view key) const { return dijakWords().text(key, s_.LanguageIndex); }

void TfrmDijak::run(const std::function<void()>& handler) { runGuarded(dijakWords(), s_.LanguageIndex, handler); }

void TfrmDijak::buildForm()
{
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("mnuFile");
    file->setObjectName("mnuFile");
    // The file commands of this window have nothing to act on: codes are imported and exported
    // in the code window.
    for (const char* name : {"mnuImport", "mnuExport", "mnuPrint"})
        menuItem(file, name, dijakWords(), s_.LanguageIndex, [] {})->setEnabled(false);
    file->addSeparator();
    menuItem(file, "mnuExit", dijakWords(), s_.LanguageIndex, [this] { close(); });

    cbSzolg = makeNamed<QComboBox>(this, "cbSzolg");
    lbTablak = makeNamed<QListWidget>(this, "lbTablak");
    cbValid = makeNamed<QComboBox>(this, "cbValid");
    btnNew = makeNamed<QPushButton>(this, "btnNew");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    btnValid = makeNamed<QPushButton>(this, "btnValid");
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    btnOk->setDefault(true);
    PageControl1 = makeNamed<QTabWidget>(this, "PageControl1");

    auto* tsAlap = makeNamed<QWidget>(PageControl1, "tsAlap");
    edNev = makeNamed<QLineEdit>(tsAlap, "edNev");
    edNev->setMaxLength(20);
    edID = makeNamed<QLineEdit>(tsAlap, "edID");
    edID->setMaxLength(4);
    edKedv = makeNamed<TNumEdit>(tsAlap, "edKedv");
    edHossz = makeNamed<TNumEdit>(tsAlap, "edHossz");
    // Seconds: whole numbers, free seconds and the first unit's length in small integer columns.
    for (TNumEdit* e : {edKedv, edHossz})
        e->setWhole(true);
    // Only the free seconds get the signed 16-bit range here; the first unit's length gets the
    // same range on its own page.
    edKedv->setRange(-32768, 32767);
    cbDijCsop = makeNamed<QComboBox>(tsAlap, "cbDijCsop");
    btnDijCsop = makeNamed<QPushButton>(tsAlap, "btnDijCsop");
    btnZoName = makeNamed<QPushButton>(tsAlap, "btnZoName");
    auto* alap = new QFormLayout(tsAlap);
    for (QWidget* w : std::initializer_list<QWidget*>{edNev, edID, edKedv, edHossz})
        alap->addRow(labelFor(w), w);
    auto* group = new QHBoxLayout;
    group->addWidget(cbDijCsop, 1);
    group->addWidget(btnDijCsop);
    alap->addRow(labelFor(cbDijCsop), group);
    alap->addRow(QString(), btnZoName);

    auto* tsPrice = makeNamed<QWidget>(PageControl1, "tsPrice");
    RgDijDisp = makeNamed<QGroupBox>(tsPrice, "RgDijDisp");
    auto* displayGroup = new QButtonGroup(this);
    auto* displayLayout = new QHBoxLayout(RgDijDisp);
    const char* displayNames[] = {"rbUnit", "rbNet", "rbGross"};
    for (int i = 0; i < 3; ++i) {
        rbDisplay[static_cast<size_t>(i)] = makeNamed<QRadioButton>(RgDijDisp, displayNames[i]);
        displayGroup->addButton(rbDisplay[static_cast<size_t>(i)], i);
        displayLayout->addWidget(rbDisplay[static_cast<size_t>(i)]);
    }
    // Net per minute is the starting display, the same value feeDisplay falls back to.
    rbDisplay[1]->setChecked(true);
    auto* fees = new QGridLayout;
    for (int z = 0; z < 10; ++z) {
        const size_t zi = static_cast<size_t>(z);
        eDij[zi] = makeNamed<QLineEdit>(tsPrice, ("eDij" + std::to_string(z)).c_str());
        eAlap[zi] = makeNamed<QLineEdit>(tsPrice, ("eAlap" + std::to_string(z)).c_str());
        // Each fee edit is wide enough for a value like 00000.0000 and is watched by eventFilter,
        // so zone markers can be dropped on it.
        for (QLineEdit* e : {eDij[zi], eAlap[zi]}) {
            e->setMinimumWidth(e->fontMetrics().horizontalAdvance("00000.0000") + 12);
            e->setAlignment(Qt::AlignRight);
            e->installEventFilter(this);
        }
        // The marker over each column is labelled with the zone's number counted from 1, while the
        // arrays are indexed from 0.
        auto* marker = new ZoneMarker(z, eDij[zi], tsPrice);
        marker->setText(QString::number(z + 1));
        marker->setAlignment(Qt::AlignCenter);
        fees->addWidget(marker, 0, z + 1, Qt::AlignHCenter);
        fees->addWidget(eDij[zi], 1, z + 1);
        fees->addWidget(eAlap[zi], 2, z + 1);
    }
    fees->addWidget(labelFor(eDij[0]), 1, 0);
    fees->addWidget(labelFor(eAlap[0]), 2, 0);
    grdZona = new ZoneGrid(tsPrice);
    auto* price = new QVBoxLayout(tsPrice);
    price->addWidget(RgDijDisp);
    price->addLayout(fees);
    price->addWidget(grdZona, 0, Qt::AlignLeft);
    price->addStretch(1);

    auto* tsMod = makeNamed<QWidget>(PageControl1, "tsMod");
    cbMod = makeNamed<QComboBox>(tsMod, "cbMod");
    edTime = makeNamed<QLineEdit>(tsMod, "edTime");
    edTime->setMaxLength(8);
    chkElsoImp = makeNamed<QCheckBox>(tsMod, "chkElsoImp");
    gbElso = makeNamed<QGroupBox>(tsMod, "gbElso");
    edElsoSec = makeNamed<TNumEdit>(gbElso, "edElsoSec");
    edElsoSec->setWhole(true);
    edElsoSec->setRange(-32768, 32767);
    cbElsoDij = makeNamed<QComboBox>(gbElso, "cbElsoDij");
    auto* elso = new QFormLayout(gbElso);
    elso->addRow(labelFor(edElsoSec), edElsoSec);
    elso->addRow(labelFor(cbElsoDij), cbElsoDij);
    auto* mode = new QFormLayout(tsMod);
    mode->addRow(labelFor(cbMod), cbMod);
    mode->addRow(labelFor(edTime), edTime);
    mode->addRow(chkElsoImp);
    mode->addRow(gbElso);

    PageControl1->addTab(tsAlap, "tsAlap");
    PageControl1->addTab(tsPrice, "tsPrice");
    PageControl1->addTab(tsMod, "tsMod");

    auto* left = new QVBoxLayout;
    left->addWidget(labelFor(cbSzolg));
    left->addWidget(cbSzolg);
    left->addWidget(labelFor(lbTablak));
    left->addWidget(lbTablak, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labelFor(cbValid));
    bottom->addWidget(cbValid);
    bottom->addStretch(1);
    for (QPushButton* b : {btnNew, btnDel, btnValid, btnOk})
        bottom->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 0);
    top->addWidget(PageControl1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    lbTablak->setMinimumWidth(180);

    connect(cbSzolg, &QComboBox::activated, this, [this] { run([this] { cbSzolgChange(); }); });
    // A click and a change of current row both load the tariff. Row changes made while filling_ is
    // set are ignored, and the code that set it calls lbTablakClick itself.
    connect(lbTablak, &QListWidget::itemClicked, this, [this] { run([this] { lbTablakClick(true); }); });
    connect(lbTablak, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_)
            run([this] { lbTablakClick(true); });
    });
    connect(cbValid, &QComboBox::activated, this, [this] { run([this] { cbValidChange(); }); });
    // Leaving any base field saves all of them together through edNevExit.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{edNev, edID, edKedv, edHossz, edTime, edElsoSec})
        connect(e, &QLineEdit::editingFinished, this, [this] { run([this] { edNevExit(); }); });
    connect(cbDijCsop, &QComboBox::activated, this, [this] { run([this] { edNevExit(); }); });
    connect(cbElsoDij, &QComboBox::activated, this, [this] { run([this] { edNevExit(); }); });
    // Fees are redrawn as the unit length is typed, because the unit fees shown depend on it. This
    // runs outside run and is skipped during showVersion.
    connect(edHossz, &TNumEdit::changed, this, [this] {
        if (!filling_)
            RgDijDispClick();
    });
    // Each fee edit passes itself, so eDijExit can name the entry just left when that entry is
    // wrong.
    for (size_t z = 0; z < 10; ++z)
        for (QLineEdit* e : {eDij[z], eAlap[z]})
            connect(e, &QLineEdit::editingFinished, this, [this, e] { run([this, e] { eDijExit(e); }); });
    connect(displayGroup, &QButtonGroup::idClicked, this, [this] { run([this] { RgDijDispClick(); }); });
    connect(chkElsoImp, &QCheckBox::clicked, this, [this] { run([this] { chkElsoImpClick(); }); });
    connect(cbMod, &QComboBox::activated, this, [this] { run([this] { cbModChange(); }); });
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(btnValid, &QPushButton::clicked, this, [this] { run([this] { btnValidClick(); }); });
    connect(btnDijCsop, &QPushButton::clicked, this, [this] { run([this] { btnDijCsopClick(); }); });
    connect(btnZoName, &QPushButton::clicked, this, [this] { run([this] { btnZoNameClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // A zone set on the grid is saved at once for the shown version.
    connect(grdZona, &ZoneGrid::zoneSet, this,
            [this](int row, int column, char digit) { run([=, this] { setZone(row, column, digit); }); });
}

void TfrmDijak::FormCreate()
{
    // The modes come as one word split on newlines, so their order gives the combo indices that
    // are stored as imod (0 to 2).
    const QString modes = dijakWords().qtext("@cModes", s_.LanguageIndex);
    cbMod->addItems(modes.split('\n'));
    // Item 0 is the current zone and items 1 to 10 are the zones. firstZoneItem and
    // firstZoneStored translate between these indices and the stored value.
    cbElsoDij->addItem(qstr(msg("@cActual")));
    for (int k = 1; k <= 10; ++k)
        cbElsoDij->addItem(QString::number(k));
    grdZona->setRowLabels(qstr(msg("@cWorkd")), qstr(msg("@cHolid")));
    std::vector<std::string> names;
    for (const ZoneName& z : ChargeGroups(s_.SharedDataPath).zones())
        names.push_back(z.name);
    grdZona->setZoneNames(names);
    // Charge groups are filled before cbSzolgChange, since showing the first version selects its
    // charge group in that combo.
    fillPackages();
    fillChargeGroups();
    cbSzolgChange();
}

void TfrmDijak::fillPackages()
{
    const QSignalBlocker block(cbSzolg);
    cbSzolg->clear();
    for (const ServicePackage& p : ServicePackages(s_.SharedDataPath).packages())
        cbSzolg->addItem(qstr(p.name), p.id);
    // The settings' default package is selected when present, otherwise the first package, or none
    // when there are no packages.
    const int at = rowOfData(cbSzolg, s_.SysDefSzolg);
    cbSzolg->setCurrentIndex(at >= 0 ? at : (cbSzolg->count() ? 0 : -1));
}

void TfrmDijak::fillChargeGroups()
{
    const QSignalBlocker block(cbDijCsop);
    cbDijCsop->clear();
    for (const ChargeGroup& g : ChargeGroups(s_.SharedDataPath).all())
        cbDijCsop->addItem(qstr(g.name), g.id);
}

// Returns 0 when no package is selected.
int TfrmDijak::packageId() const { return cbSzolg->currentIndex() >= 0 ? cbSzolg->currentData().toInt() : 0; }

int TfrmDijak::tariffNumber() const
{
    const QListWidgetItem* item = lbTablak->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

std::optional<TariffKey> TfrmDijak::shownKey() const
{
    if (!shown_)
        return std::nullopt;
    return shown_->key;
}

// The buttons were added in the order unit, net, gross, and the index of the checked one is cast
// to FeeDisplay.
FeeDisplay TfrmDijak::feeDisplay() const
{
    for (int i = 0; i < 3; ++i)
        if (rbDisplay[static_cast<size_t>(i)]->isChecked())
            return static_cast<FeeDisplay>(i);
    return FeeDisplay::NetPerMinute;
}

void TfrmDijak::cbSzolgChange()
{
    // filling_ keeps the row changes of the clear and the refill from loading each tariff. A
    // single explicit lbTablakClick then loads the first row, or empties the pages when the
    // package has no tariffs.
    filling_ = true;
    lbTablak->clear();
    if (packageId() > 0 || cbSzolg->currentIndex() >= 0)
        for (const TariffListItem& t : store_.currentTariffs(packageId())) {
            auto* item = new QListWidgetItem(qstr(t.desr), lbTablak);
            item->setData(Qt::UserRole, t.number);
        }
    lbTablak->setCurrentRow(lbTablak->count() ? 0 : -1);
    filling_ = false;
    lbTablakClick(true);
}

void TfrmDijak::lbTablakClick(bool byClick)
{
    // With no tariff selected, nothing is shown and the pages and version buttons are off.
    if (lbTablak->currentRow() < 0) {
        shown_.reset();
        cbValid->clear();
        btnValid->setEnabled(false);
        btnDel->setEnabled(false);
        PageControl1->setEnabled(false);
        return;
    }
    PageControl1->setEnabled(true);
    const std::vector<TariffRow> versions = store_.versions(packageId(), tariffNumber());
    // With no stored versions, the previous display is left as it is.
    if (versions.empty())
        return;
    // After a save (byClick false), the version on screen stays shown if it still belongs to this
    // tariff; a click always starts from the current version. Example: editing the name of a dated
    // version calls here with false, and that dated version is found again.
    Date valid = kCurrentValid;
    if (!byClick && shown_ && shown_->key.number == tariffNumber())
        valid = shown_->key.valid;
    if (byClick) {
        fillValidCombo(versions);
        btnValid->setEnabled(true);
        // A click opens delete only when the tariff has a single version. With more versions, a
        // dated one must be chosen in the validity combo first.
        btnDel->setEnabled(versions.size() == 1);
    }
    const auto it =
        std::find_if(versions.begin(), versions.end(), [&valid](const TariffRow& r) { return r.key.valid == valid; });
    // When no version has the wanted date, the first one is shown.
    showVersion(it != versions.end() ? *it : versions.front());
}

void TfrmDijak::fillValidCombo(const std::vector<TariffRow>& versions)
{
    const QSignalBlocker block(cbValid);
    cbValid->clear();
    // The first item stands for the current version. The others carry each dated version's date in
    // ISO form as their data.
    cbValid->addItem(qstr(msg("@cActual")), QString::fromStdString(kCurrentValid.toIso()));
    for (const TariffRow& r : versions)
        if (r.key.valid != kCurrentValid)
            cbValid->addItem(qstr(dateText(r.key.valid)), QString::fromStdString(r.key.valid.toIso()));
    cbValid->setCurrentIndex(0);
    // The combo is usable only when there is a dated version to pick.
    cbValid->setEnabled(cbValid->count() > 1);
}

void TfrmDijak::cbValidChange()
{
    // Index 0 (or none) is the current version, and only it can start a new period. Delete opens
    // for a dated version, or for the current one when it is the only version.
    const bool current = cbValid->currentIndex() <= 0;
    btnValid->setEnabled(current);
    btnDel->setEnabled(!current || cbValid->count() == 1);
    // Unreadable data falls back to the current version's date.
    const auto valid = Date::fromIso(cbValid->currentData().toString().toStdString()).value_or(kCurrentValid);
    if (const auto row = store_.version({packageId(), tariffNumber(), valid}))
        showVersion(*row);
}

void TfrmDijak::selectChargeGroup(int id) { cbDijCsop->setCurrentIndex(rowOfData(cbDijCsop, id)); }

void TfrmDijak::showVersion(const TariffRow& r)
{
    filling_ = true;
    shown_ = r;
    // filling_ and these blockers together keep the field writes below from reaching the save
    // handlers.
    const QSignalBlocker b1(cbMod), b2(cbElsoDij), b3(cbDijCsop), b4(chkElsoImp);
    edNev->setText(qstr(r.desr));
    edID->setText(qstr(r.id));
    edKedv->setText(QString::number(r.freeSeconds));
    edHossz->setText(QString::number(r.unitLength));
    chkElsoImp->setChecked(r.firstPeriod);
    gbElso->setEnabled(r.firstPeriod);
    edElsoSec->setText(QString::number(r.firstPeriodSeconds));
    cbElsoDij->setCurrentIndex(firstZoneItem(r.firstPeriodZone));
    // An imod outside 0 to 2 leaves the combo's previous choice.
    if (r.imod >= 0 && r.imod <= 2)
        cbMod->setCurrentIndex(r.imod);
    edTime->setText(qstr(timeLimitText(r.itimeSeconds)));
    // The time limit is editable only when a mode other than the first is chosen, as in
    // cbModChange.
    edTime->setEnabled(cbMod->currentIndex() > 0);
    selectChargeGroup(r.chargeGroup);
    grdZona->setZones(r.zones);
    for (QLineEdit* e : {edNev, edID, static_cast<QLineEdit*>(edKedv), static_cast<QLineEdit*>(edHossz), edTime,
                         static_cast<QLineEdit*>(edElsoSec)})
        e->setModified(false);
    filling_ = false;
    // Fees are drawn after filling_ clears, from the unit length now in edHossz.
    showFees();
}

void TfrmDijak::showFees()
{
    if (!shown_)
        return;
    // The unit length is read from the edit, not from shown_, so the fees follow a length still
    // being typed. With a length of 0 or less, the unit fees cannot be edited.
    const int unitLength = static_cast<int>(edHossz->Value());
    for (size_t z = 0; z < 10; ++z) {
        eAlap[z]->setText(qstr(shownConnectionFee(shown_->a[z], feeDisplay(), s_.VatPercent)));
        eDij[z]->setText(qstr(shownUnitFee(shown_->i[z], feeDisplay(), unitLength, s_.VatPercent)));
        eDij[z]->setEnabled(unitLength > 0);
    }
}

void TfrmDijak::RgDijDispClick() { showFees(); }

TariffBase TfrmDijak::baseFromFields() const
{
    TariffBase b;
    // All fields are read together, so leaving any one of them saves the whole base. The mode is
    // stored as its combo index.
    b.desr = text(typedKey(edNev->text()));
    b.id = text(typedKey(edID->text()));
    b.freeSeconds = static_cast<int>(edKedv->Value());
    b.unitLength = static_cast<int>(edHossz->Value());
    b.imod = cbMod->currentIndex();
    b.timeLimit = text(edTime->text());
    b.firstPeriod = chkElsoImp->isChecked();
    b.firstPeriodSeconds = static_cast<int>(edElsoSec->Value());
    b.firstPeriodZone = firstZoneStored(cbElsoDij->currentIndex());
    b.chargeGroup = cbDijCsop->currentIndex() >= 0 ? cbDijCsop->currentData().toInt() : 0;
    return b;
}

void TfrmDijak::refuse(QWidget* field, const std::string& message, const std::string& caption)
{
    refusing_ = true;
    notify(message, MsgType::Error, MsgButton::Ok, MsgButton::Ok, caption);
    // A field inside the first-unit group lies one level deeper, so its page is the group's
    // parent.
    QWidget* page = field->parentWidget() == gbElso ? gbElso->parentWidget() : field->parentWidget();
    PageControl1->setCurrentWidget(page);
    // Focus goes back to the field only after the message has closed and pending events have run.
    // refusing_ stays set until then, so focus moving during the message triggers no further save
    // or refusal. QPointer covers a field deleted in between.
    QTimer::singleShot(0, this, [this, f = QPointer<QWidget>(field)] {
        if (f)
            f->setFocus();
        refusing_ = false;
    });
}

bool TfrmDijak::edNevExit()
{
    // Nothing is saved for edits the window makes itself, for edits during a refusal, or when no
    // version is shown.
    if (filling_ || refusing_ || !shown_)
        return true;
    const TariffBase b = baseFromFields();
    try {
        store_.saveBase(right_, shown_->key, b);
    } catch (const Refused& r) {
        // The refusal key picks the field to return to. Name, ID and time limit have their own
        // keys; any other refusal is put on the unit length.
        QWidget* culprit = r.key() == "@cNoName" ? static_cast<QWidget*>(edNev)
            : r.key() == "@cIdExists"            ? static_cast<QWidget*>(edID)
            : r.key() == "@cTimeLimit"           ? static_cast<QWidget*>(edTime)
                                                 : static_cast<QWidget*>(edHossz);
        refuse(culprit, msg(r.key()) + r.detail(), msg("@cWrongNum"));
        return false;
    }
    if (QListWidgetItem* item = lbTablak->currentItem())
        item->setText(qstr(b.desr));
    // Reloading with false redraws the same version from the store without refilling the validity
    // combo.
    lbTablakClick(false);
    return true;
}

bool TfrmDijak::eDijExit(QLineEdit* left)
{
    if (filling_ || refusing_ || !shown_)
        return true;
    std::array<double, 10> a{}, i{};
    const int unitLength = static_cast<int>(edHossz->Value());
    // The entry named is the one just left when it is wrong, else the first wrong one.
    QLineEdit* wrong = nullptr;
    for (size_t z = 0; z < 10; ++z) {
        const auto connection = typedFee(text(eAlap[z]->text()));
        // A disabled unit fee (unit length 0 or less) counts as 0 instead of being read.
        const auto unit = eDij[z]->isEnabled() ? typedFee(text(eDij[z]->text())) : std::optional<double>(0.0);
        // The first wrong entry is taken unless the entry just left is also wrong. Example:
        // eAlap[2] and eDij[6] are wrong, and the user left eDij[6], so eDij[6] is named. Leaving
        // any other entry names eAlap[2].
        if (!connection && (!wrong || eAlap[z] == left))
            wrong = eAlap[z];
        if (!unit && (!wrong || eDij[z] == left))
            wrong = eDij[z];
        // Values are stored after conversion from the chosen display, using the unit length and
        // the VAT percent.
        if (connection && unit) {
            a[z] = storedConnectionFee(*connection, feeDisplay(), s_.VatPercent);
            i[z] = storedUnitFee(*unit, feeDisplay(), unitLength, s_.VatPercent);
        }
    }
    if (wrong) {
        refuse(wrong, text(wrong->text()), msg("@cNan"));
        return false;
    }
    // All ten zones are saved together, then read back and redrawn, so the edits show the stored
    // values in the current display.
    store_.saveFees(right_, shown_->key, a, i);
    if (const auto row = store_.version(shown_->key))
        showVersion(*row);
    return true;
}

void TfrmDijak::chkElsoImpClick()
{
    gbElso->setEnabled(chkElsoImp->isChecked());
    // The box is saved at once, like any base field.
    edNevExit();
}

void TfrmDijak::cbModChange()
{
    edTime->setEnabled(cbMod->currentIndex() > 0);
    edNevExit();
}

void TfrmDijak::setZone(int row, int column, char digit)
{
    if (!shown_)
        return;
    // The store returns the whole zone string after the change, and both shown_ and the grid take
    // it.
    const std::string zones = store_.setZone(right_, shown_->key, row, column, digit);
    shown_->zones = zones;
    grdZona->setZones(zones);
}

void TfrmDijak::btnNewClick()
{
    if (cbSzolg->currentIndex() < 0)
        return;
    const TariffRow r = store_.create(right_, packageId());
    // The new tariff's row starts with an empty name. filling_ keeps the row change from loading
    // it, and the explicit call loads it and refills its validity combo.
    filling_ = true;
    auto* item = new QListWidgetItem(QString(), lbTablak);
    item->setData(Qt::UserRole, r.key.number);
    lbTablak->setCurrentItem(item);
    filling_ = false;
    lbTablakClick(true);
    PageControl1->setCurrentIndex(0);
    edNev->setFocus();
}

void TfrmDijak::btnDelClick()
{
    if (!shown_)
        return;
    if (notify(msg("@cDelConf") + text(edNev->text()), MsgType::Confirmation, MsgButton::Yes | MsgButton::No,
               MsgButton::No, msg("@cDelCapt"))
        != MsgButton::Yes)
        return;
    // A dated version is deleted on its own, and the current version is shown again. Deleting the
    // current version removes the whole tariff and its list row.
    if (shown_->key.valid != kCurrentValid) {
        store_.deleteVersion(right_, shown_->key);
        lbTablakClick(true);
        return;
    }
    store_.deleteTariff(right_, shown_->key.package, shown_->key.number);
    filling_ = true;
    delete lbTablak->takeItem(lbTablak->currentRow());
    // Afterwards the first tariff is selected, or nothing when the list is empty.
    lbTablak->setCurrentRow(lbTablak->count() ? 0 : -1);
    filling_ = false;
    lbTablakClick(true);
}

void TfrmDijak::btnValidClick()
{
    // A new period can only be closed from the current version.
    if (!shown_ || shown_->key.valid != kCurrentValid)
        return;
    std::string proposal = dateText(Clock::today());
    // The question repeats until the store accepts a date or the user cancels. Text that is not a
    // date is asked again with the user's text kept, and a store refusal is shown before asking
    // again.
    for (;;) {
        const auto answer = askText(msg("@cValidCapt"), msg("@cValidPrompt"), proposal);
        if (!answer)
            return;
        proposal = *answer;
        Value date;
        try {
            date = textValue(*answer, ColumnKind::Date);
        } catch (const std::invalid_argument&) {
            continue;
        }
        if (!std::holds_alternative<Date>(date.storage()))
            continue;
        try {
            store_.closeVersion(right_, shown_->key.package, shown_->key.number, std::get<Date>(date.storage()));
        } catch (const Refused& r) {
            notify(msg(r.key()) + r.detail(), MsgType::Error);
            continue;
        }
        break;
    }
    // After closing, the tariff is reloaded from its current version and the name field takes
    // focus.
    lbTablakClick(true);
    PageControl1->setCurrentIndex(0);
    edNev->setFocus();
}

void TfrmDijak::btnDijCsopClick()
{
    {
        // The charge group window is destroyed before the combo is refilled. The shown version's
        // group is then selected again, or none if that group is no longer listed.
        TfrmDijCsop window(s_, right_, this);
        window.exec();
    }
    fillChargeGroups();
    if (shown_)
        selectChargeGroup(shown_->chargeGroup);
}

void TfrmDijak::btnZoNameClick()
{
    TfrmTZones window(s_, right_, this);
    window.exec();
}

bool TfrmDijak::eventFilter(QObject* watched, QEvent* event)
{
    // A zone marker dropped on a fee edit brings its zone's fee text.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only zone marker drags are taken; other drags pass on to QDialog. Accepting DragEnter lets
    // the drop happen. On Drop, the marker's text replaces the edit's text, and the edit is marked
    // modified and given focus, so leaving it goes through eDijExit like typed input.
    if (edit && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasFormat(kZoneMime))
            return QDialog::eventFilter(watched, event);
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            edit->setText(drop->mimeData()->text());
            edit->setModified(true);
            edit->setFocus();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace klv
