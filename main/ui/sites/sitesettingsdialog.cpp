/*
 * Edits the site records of the site store in a dialog of General, Collecting and Defaults pages
 * with a site chooser and OK. LoadSite fills every field from the record of a name and keeps that
 * record in loaded_ and its name in remembered_. shownRecord builds a record back from the fields
 * on top of loaded_, and SaveSite checks it and stores it under remembered_. Switching sites saves
 * the shown one first and refuses the switch if that fails, while leaving the name field renames
 * the site at once. OK renames, saves, updates the settings and copies the sites to the root
 * folder when that differs from the shared data folder.
 */
#include "main/ui/sites/sitesettingsdialog.h"

#include "common/timetext.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/settings/numberfield.h"
#include "main/core/sites/exchangetypes.h"
#include "main/core/sites/sitestore.h"
#include "main/ui/sites/newsitedialog.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/notify/notifier.h"
#include "platform/text/qtext.h"
#include "platform/text/trim.h"
#include "platform/words/wordtable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace klv {

// Keys are object names plus @ message texts. @cPayMod and @cCoMod hold newline-separated combo
// items.
const WordTable& sysNameWords()
{
    static const WordTable table{
        {"%Form%", "Központ módosítás", "Site setup", ""},
        {"tsGeneral", "Á&ltalános", "&General", ""},
        {"tsCollect", "Adat&gyűjtés", "Collecting", ""},
        {"tsDefaults", "Ala&pértékek", "&Defaults", ""},
        {"lblSysName", "Központ neve:", "Site name:", ""},
        {"lblTipus", "Típusa:", "Type:", ""},
        {"lblNod", "Nod:", "Node:", ""},
        {"lblV24", "Adathívás szorzó:", "Data call multiplier:", ""},
        {"gbInfo", "Info", "Info", ""},
        {"lblExeDir", "Program munkakönyvtára:", "Program folder:", ""},
        {"lblDbPath", "Adatbázis helye:", "Database folder:", ""},
        {"lblLocation", "Helyszín:", "Location:", ""},
        {"lblPrk", "Primer körzet", "Primary area", ""},
        {"lblCity", "Helység", "City", ""},
        {"lblDefKorz", "Körzetszám:", "Area code:", ""},
        {"lblRoute", "Gyökér", "Root", ""},
        {"btnBrowse", "Tallózás", "Browse", ""},
        {"lblDir", "Mappa", "Folder", ""},
        {"gbOnline", "Adatgyűjtés", "&Acquisition", ""},
        {"lblComPort", "Eszköz:", "Device:", ""},
        {"lblComSpeed", "Sebesség:", "Speed:", ""},
        {"chkManualis", "Manuális hívás", "Manual dialling", ""},
        {"btnRecDef", "Rekord leírók ...", "Data definition", ""},
        {"btnTipusRecDef", "Központ-leírás létrehozása ...", "Create an exchange layout ...", ""},
        {"@cNoTipus",
         "Még nincs központ-leírás (a központ hívásrekordjának formátuma), ezért a telephely nem menthető. Hozzon "
         "létre egyet, aztán válassza ki itt.",
         "There is no exchange layout yet (the format of the exchange's call records), so the site cannot be saved. "
         "Create one, then choose it here.",
         ""},
        {"@cChooseTipus", "Válassza ki a központ típusát: enélkül a telephely nem menthető.",
         "Choose the exchange type: the site cannot be saved without one.", ""},
        {"gbExt", "Mellékek", "Extensions", ""},
        {"gbCo", "Fővonalak", "Trunk lines", ""},
        {"gbPin", "PIN kódok", "PIN codes", ""},
        {"gbAcc", "Témakódok", "Accounts", ""},
        {"gbImp", "Impulzus", "Pulses", ""},
        {"lblMelFizm", "Fizetési mód:", "Payment mode:", ""},
        {"lblPinFizm", "Fizetési mód:", "Payment mode:", ""},
        {"lblAccFizm", "Fizetési mód:", "Payment mode:", ""},
        {"lblMelImpd", "Árszorzó:", "Price multiplier:", ""},
        {"lblPinImpd", "Árszorzó:", "Price multiplier:", ""},
        {"lblAccImpd", "Árszorzó:", "Price multiplier:", ""},
        {"lblExtWatch", "Türelmi idő:", "Grace period:", ""},
        {"lblMelElof", "Előfizetési díj:", "Subscription fee:", ""},
        {"lblCoElof", "Előfizetési díj:", "Subscription fee:", ""},
        {"lblCoMod", "Fővonali üzemmód:", "Trunk mode:", ""},
        {"lblCoMint", "Minimum idő:", "Minimum time:", ""},
        {"lblCoMaxt", "Maximum idő:", "Maximum time:", ""},
        {"lblCoLevon", "Idő levonás:", "Time deduction:", ""},
        {"chkPinfigyel", "Figyel", "Watch", ""},
        {"chkAccFigyel", "Figyel", "Watch", ""},
        {"chkImpMod", "Impulzus alapú árazás", "Pulse based pricing", ""},
        {"lblImpDij", "Impulzus díj:", "Pulse price:", ""},
        {"lblSites", "Rendszer:", "Site name:", ""},
        {"btnOK", "OK", "OK", ""},
        {"@cPayMod", "Készpénz\nÁtutalás\nCsekk", "Cash\nTransfer\nCheck", ""},
        {"@cCoMod", "Mért\nBecsült", "Received\nCalculated", ""},
        {"@cError", "Hiba !", "Error !", ""},
        {"@cFileExists", "Ilyen név már létezik : ", "Name not unique in this context: ", ""},
        {"@cEmptySys", "Üres rendszernév !", "Empty site name !", ""},
        {"@cEmptyDir", "Üres mappanév !", "Empty folder name !", ""},
        {"@cBadDir", "Hibás mappanév (egyetlen mappa neve adható meg): ",
         "Invalid folder name (give the name of one folder): ", ""},
        {"@cTeleDatOpenError", " file megnyitási hiba !", ". Error opening file !", ""},
        {"@cCopyError", "Hiba a gyüjtőgép elérésekor !\nA  módosított  rendszerleírót\nnem tudtam átmásolni !",
         "Collecting pc unavailable!\nUnable to copy system settings!", ""},
        {"@cNumError", "Hibás numerikus érték : ", "Wrong numeric format:", ""},
        {"@cIPAddrText", "IP cím:", "IP address:", ""},
        {"@cTCPortText", "TCP port:", "TCP port:", ""},
        {"@cTelszText", "Telefonszám:", "Phone #1:", ""},
        {"@cTel2Text", "Alt.telefon:", "Phone #2:", ""},
        {"@cBrowseCapt", "Adatgyűjtő útvonal keresés", "Path to acquisition folder", ""},
    };
    return table;
}

namespace {

// Speeds are stored and found by their text, not by their index.
constexpr const char* kSpeeds[] = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

QLabel* namedLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// A maxLength of 0 leaves the edit's default limit.
QLineEdit* namedEdit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLineEdit* readOnlyEdit(QWidget* parent, const char* name)
{
    QLineEdit* e = namedEdit(parent, name);
    e->setReadOnly(true);
    // With click-only focus, the Tab key passes over these read-only fields.
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

QStringList lines(const std::string& text) { return QString::fromStdString(text).split(u'\n'); }

std::string withSlash(std::string path) { return paths::withTrailingSlash(path); }

// Paths that differ only in letter case or in a trailing slash count as the same folder.
bool sameFolderNoCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(withSlash(a)).compare(QString::fromStdString(withSlash(b)), Qt::CaseInsensitive) == 0;
}

}  // namespace

TSysName::TSysName(MainSettings& settings, RightProof<rights::Sites> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("SysName");
    setModal(true);

    pcSite = new QTabWidget(this);
    pcSite->setObjectName("pcSite");
    pcSite->addTab(buildGeneral(), QString());
    pcSite->addTab(buildCollecting(), QString());
    pcSite->addTab(buildDefaults(), QString());

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(namedLabel(this, "lblSites"));
    cmbSites = new QComboBox(this);
    cmbSites->setObjectName("cmbSites");
    cmbSites->setMinimumWidth(200);
    bottom->addWidget(cmbSites);
    bottom->addStretch(1);
    btnOK = new QPushButton(this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnOK->setMinimumWidth(90);
    bottom->addWidget(btnOK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(pcSite);
    layout->addLayout(bottom);

    sysNameWords().apply(this, s_.LanguageIndex);
    fillPayModes();
    // The trunk mode items come from @cCoMod. Index 0 stands for DefCoMod true, both in LoadSite
    // and in shownRecord.
    cmbCoMod->addItems(lines(msg("@cCoMod")));

    // guard wraps a handler so that a std::exception becomes an error message rather than leaving
    // the slot.
    auto guard = [this](auto fn) {
        return [this, fn] {
            try {
                fn();
            } catch (const std::exception& e) {
                showError(e.what());
            }
        };
    };
    connect(btnOK, &QPushButton::clicked, this, guard([this] { btnOKClick(); }));
    connect(btnRecDef, &QPushButton::clicked, this, guard([this] { btnRecDefClick(); }));
    // activated is emitted only for the user's choice, so cmbSitesChange's own setCurrentIndex to
    // undo a switch does not come back here.
    connect(cmbSites, &QComboBox::activated, this,
            [this, guard](int index) { guard([this, index] { cmbSitesChange(index); })(); });
    // editingFinished fires on Enter or loss of focus, and the rename happens then, before OK.
    connect(edtSysName, &QLineEdit::editingFinished, this, guard([this] { edtSysNameExit(); }));
    // This also fires while LoadSite sets the port, and LoadSite calls cmbComPortChange again at
    // its end.
    connect(cmbComPort, &QComboBox::currentIndexChanged, this, [this] { cmbComPortChange(); });
    connect(rgOnline, &QButtonGroup::idToggled, this, [this] { updateSwitches(); });
    connect(chkPinfigyel, &QCheckBox::toggled, this, [this] { updateSwitches(); });
    connect(chkAccFigyel, &QCheckBox::toggled, this, [this] { updateSwitches(); });
    connect(chkImpMod, &QCheckBox::toggled, this, [this] { updateSwitches(); });
    connect(btnTipusRecDef, &QPushButton::clicked, this, guard([this] { btnRecDefClick(); }));
    connect(cmbTipus, &QComboBox::currentIndexChanged, this, [this] { updateTipusHint(); });
    // Each number field is checked when left. checkNumber stays silent while loading_ is set.
    for (QLineEdit* field : numberFields())
        connect(field, &QLineEdit::editingFinished, this, [this, field] { checkNumber(field); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, qs(msg("@cBrowseCapt")), edtRoute->text());
        // A cancelled folder dialog returns an empty string and leaves the root unchanged. A
        // chosen folder gets a trailing slash.
        if (!folder.isEmpty())
            edtRoute->setText(qs(withSlash(folder.toStdString())));
    });

    // Opening: every site, the current one shown.
    fillTypes({});
    const std::vector<SiteItem> sites = SiteStore(s_.SharedDataPath).list();
    for (const SiteItem& site : sites)
        cmbSites->addItem(qs(site.name), site.id);
    // The settings' current site is matched exactly and case-sensitively, with the first site as
    // the fallback. With no sites nothing is loaded, remembered_ stays empty and SaveSite does
    // nothing.
    int current = cmbSites->findText(qs(s_.CurSysName), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (current < 0 && cmbSites->count() > 0)
        current = 0;
    if (current >= 0) {
        cmbSites->setCurrentIndex(current);
        // shownSite_ is set before loading, so cmbSitesChange can tell a real switch from the same
        // site.
        shownSite_ = current;
        LoadSite(cmbSites->itemText(current).toStdString());
    }
    // This is called again here because the type hint must also be correct when no site was
    // loaded.
    updateTipusHint();
    resize(620, 470);
}

QWidget* TSysName::buildGeneral()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsGeneral");
    auto* form = new QFormLayout;
    edtSysName = namedEdit(page, "edtSysName", 20);
    cmbTipus = new QComboBox(page);
    cmbTipus->setObjectName("cmbTipus");
    edtNod = namedEdit(page, "edtNod", 2);
    edtNod->setMaximumWidth(60);
    edtV24 = namedEdit(page, "edtV24");
    edtV24->setMaximumWidth(100);
    form->addRow(namedLabel(page, "lblSysName"), edtSysName);
    form->addRow(namedLabel(page, "lblTipus"), cmbTipus);
    // Why "OK" is disabled while no type is chosen, and the way to a first layout.
    lblTipusHint = namedLabel(page, "lblTipusHint");
    lblTipusHint->setWordWrap(true);
    lblTipusHint->setStyleSheet("color: #a00000");
    btnTipusRecDef = new QPushButton(page);
    btnTipusRecDef->setObjectName("btnTipusRecDef");
    auto* hint = new QVBoxLayout;
    hint->addWidget(lblTipusHint);
    hint->addWidget(btnTipusRecDef, 0, Qt::AlignLeft);
    // The hint and the create button sit in an unlabelled row directly under the type.
    form->addRow(QString(), hint);
    form->addRow(namedLabel(page, "lblNod"), edtNod);
    form->addRow(namedLabel(page, "lblV24"), edtV24);

    auto* gbInfo = new QGroupBox(page);
    gbInfo->setObjectName("gbInfo");
    auto* info = new QGridLayout(gbInfo);
    edtExeDir = readOnlyEdit(gbInfo, "edtExeDir");
    edtDbPath = readOnlyEdit(gbInfo, "edtDbPath");
    edtPrk = readOnlyEdit(gbInfo, "edtPrk");
    edtCity = readOnlyEdit(gbInfo, "edtCity");
    edtDefKorz = readOnlyEdit(gbInfo, "edtDefKorz");
    edtDefKorz->setMaximumWidth(60);
    info->addWidget(namedLabel(gbInfo, "lblExeDir"), 0, 0);
    info->addWidget(edtExeDir, 0, 1, 1, 4);
    info->addWidget(namedLabel(gbInfo, "lblDbPath"), 1, 0);
    info->addWidget(edtDbPath, 1, 1, 1, 4);
    info->addWidget(namedLabel(gbInfo, "lblPrk"), 2, 1);
    info->addWidget(namedLabel(gbInfo, "lblCity"), 2, 2);
    info->addWidget(namedLabel(gbInfo, "lblDefKorz"), 2, 3);
    info->addWidget(namedLabel(gbInfo, "lblLocation"), 3, 0);
    info->addWidget(edtPrk, 3, 1);
    info->addWidget(edtCity, 3, 2);
    info->addWidget(edtDefKorz, 3, 3);
    info->setColumnStretch(1, 2);
    info->setColumnStretch(2, 2);
    // The info fields are set once at construction and are not part of any record.
    edtExeDir->setText(qs(s_.ExeDir));
    edtDbPath->setText(qs(s_.SharedDataPath));

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addWidget(gbInfo);
    layout->addStretch(1);
    return page;
}

QWidget* TSysName::buildCollecting()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsCollect");
    auto* form = new QFormLayout;
    edtRoute = namedEdit(page, "edtRoute", 100);
    btnBrowse = new QPushButton(page);
    btnBrowse->setObjectName("btnBrowse");
    auto* route = new QHBoxLayout;
    route->addWidget(edtRoute, 1);
    route->addWidget(btnBrowse);
    edtDir = namedEdit(page, "edtDir", 12);
    edtDir->setMaximumWidth(160);
    form->addRow(namedLabel(page, "lblRoute"), route);
    form->addRow(namedLabel(page, "lblDir"), edtDir);

    auto* gbOnline = new QGroupBox(page);
    gbOnline->setObjectName("gbOnline");
    auto* kinds = new QVBoxLayout(gbOnline);
    // The group is parented to the dialog because a QButtonGroup is not a widget. The ids 0 to 4
    // match collectionKinds.
    rgOnline = new QButtonGroup(this);
    rgOnline->setObjectName("rgOnline");
    rgOnline->setExclusive(true);
    for (int i = 0; i < kCollectionKindCount; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(collectionKinds()[i]), gbOnline);
        rgOnline->addButton(b, i);
        kinds->addWidget(b);
    }

    auto* device = new QFormLayout;
    cmbComPort = new QComboBox(page);
    cmbComPort->setObjectName("cmbComPort");
    // Index 0 is TCP/IP and indices 1 to 9 are Com-1 to Com-9, so the index equals the single
    // digit stored in ComPort: Com-3 is index 3, stored "3".
    cmbComPort->addItem("TCP/IP (Winsock)");
    for (int i = 1; i <= 9; ++i)
        cmbComPort->addItem(QStringLiteral("Com-%1").arg(i));
    cmbComSpeed = new QComboBox(page);
    cmbComSpeed->setObjectName("cmbComSpeed");
    for (const char* speed : kSpeeds)
        cmbComSpeed->addItem(speed);
    // The phone labels and the speed label are kept because cmbComPortChange retitles or hides
    // them.
    lblTelszam = namedLabel(page, "lblTelszam");
    edtTelszam = namedEdit(page, "edtTelszam", 30);
    lblTel2 = namedLabel(page, "lblTel2");
    edtTel2 = namedEdit(page, "edtTel2", 30);
    lblComSpeed = namedLabel(page, "lblComSpeed");
    chkManualis = new QCheckBox(page);
    chkManualis->setObjectName("chkManualis");
    device->addRow(namedLabel(page, "lblComPort"), cmbComPort);
    device->addRow(lblComSpeed, cmbComSpeed);
    device->addRow(lblTelszam, edtTelszam);
    device->addRow(lblTel2, edtTel2);
    device->addRow(QString(), chkManualis);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(16);
    middle->addWidget(gbOnline);
    middle->addLayout(device, 1);

    btnRecDef = new QPushButton(page);
    btnRecDef->setObjectName("btnRecDef");

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(middle);
    layout->addStretch(1);
    layout->addWidget(btnRecDef, 0, Qt::AlignRight);
    return page;
}

QWidget* TSysName::buildDefaults()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsDefaults");
    auto group = [page](const char* name) {
        auto* g = new QGroupBox(page);
        g->setObjectName(name);
        return g;
    };
    auto combo = [page](const char* name) {
        auto* c = new QComboBox(page);
        c->setObjectName(name);
        return c;
    };
    auto number = [page](const char* name, int maxLength = 0) {
        QLineEdit* e = namedEdit(page, name, maxLength);
        e->setMaximumWidth(110);
        return e;
    };

    QGroupBox* gbExt = group("gbExt");
    auto* ext = new QFormLayout(gbExt);
    cmbMelFizm = combo("cmbMelFizm");
    edtMelImpd = number("edtMelImpd");
    edtExtWatch = number("edtExtWatch");
    edtMelElof = number("edtMelElof");
    ext->addRow(namedLabel(gbExt, "lblMelFizm"), cmbMelFizm);
    ext->addRow(namedLabel(gbExt, "lblMelImpd"), edtMelImpd);
    ext->addRow(namedLabel(gbExt, "lblExtWatch"), edtExtWatch);
    ext->addRow(namedLabel(gbExt, "lblMelElof"), edtMelElof);

    QGroupBox* gbCo = group("gbCo");
    auto* co = new QFormLayout(gbCo);
    cmbCoMod = combo("cmbCoMod");
    // The trunk times are time text that TimeStrToSec parses. They are not in numberFields, so no
    // number check runs on them.
    edtCoMint = number("edtCoMint", 8);
    edtCoMaxt = number("edtCoMaxt", 8);
    edtCoLevon = number("edtCoLevon", 8);
    edtCoElof = number("edtCoElof");
    co->addRow(namedLabel(gbCo, "lblCoMod"), cmbCoMod);
    co->addRow(namedLabel(gbCo, "lblCoMint"), edtCoMint);
    co->addRow(namedLabel(gbCo, "lblCoMaxt"), edtCoMaxt);
    co->addRow(namedLabel(gbCo, "lblCoLevon"), edtCoLevon);
    co->addRow(namedLabel(gbCo, "lblCoElof"), edtCoElof);

    QGroupBox* gbPin = group("gbPin");
    auto* pin = new QFormLayout(gbPin);
    cmbPinFizm = combo("cmbPinFizm");
    edtPinImpd = number("edtPinImpd");
    chkPinfigyel = new QCheckBox(gbPin);
    chkPinfigyel->setObjectName("chkPinfigyel");
    pin->addRow(namedLabel(gbPin, "lblPinFizm"), cmbPinFizm);
    pin->addRow(namedLabel(gbPin, "lblPinImpd"), edtPinImpd);
    pin->addRow(QString(), chkPinfigyel);

    QGroupBox* gbAcc = group("gbAcc");
    auto* acc = new QFormLayout(gbAcc);
    cmbAccFizm = combo("cmbAccFizm");
    edtAccImpd = number("edtAccImpd");
    chkAccFigyel = new QCheckBox(gbAcc);
    chkAccFigyel->setObjectName("chkAccFigyel");
    acc->addRow(namedLabel(gbAcc, "lblAccFizm"), cmbAccFizm);
    acc->addRow(namedLabel(gbAcc, "lblAccImpd"), edtAccImpd);
    acc->addRow(QString(), chkAccFigyel);

    QGroupBox* gbImp = group("gbImp");
    auto* imp = new QFormLayout(gbImp);
    chkImpMod = new QCheckBox(gbImp);
    chkImpMod->setObjectName("chkImpMod");
    edtImpDij = number("edtImpDij");
    imp->addRow(chkImpMod);
    imp->addRow(namedLabel(gbImp, "lblImpDij"), edtImpDij);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(10);
    grid->addWidget(gbExt, 0, 0);
    // The trunk group spans two rows beside the extension and PIN groups.
    grid->addWidget(gbCo, 0, 1, 2, 1);
    grid->addWidget(gbPin, 1, 0);
    grid->addWidget(gbAcc, 2, 0);
    grid->addWidget(gbImp, 2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

std::string TSysName::msg(std::string_view key) const { return sysNameWords().text(key, s_.LanguageIndex); }

// The three combos share the same modes, mapped to record letters by PayModeIndex and
// PayModeLetter.
void TSysName::fillPayModes()
{
    const QStringList modes = lines(msg("@cPayMod"));
    for (QComboBox* c : {cmbMelFizm, cmbPinFizm, cmbAccFizm})
        c->addItems(modes);
}

// The type list is reloaded every time, and keep is selected by exact text. If keep is not found,
// index -1 leaves no type chosen and updateTipusHint disables OK. The only exception is an empty
// keep with exactly one type, which selects that type.
void TSysName::fillTypes(const std::string& keep)
{
    cmbTipus->clear();
    for (const std::string& type : exchangeTypes(s_.SharedDataPath, true))
        cmbTipus->addItem(qs(type));
    int chosen = cmbTipus->findText(qs(keep), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A site without a type takes the only layout there is.
    if (chosen < 0 && keep.empty() && cmbTipus->count() == 1)
        chosen = 0;
    cmbTipus->setCurrentIndex(chosen);
    updateTipusHint();
}

// OK is enabled only while a type is chosen. With no types at all, the hint explains that a layout
// is needed and shows the create button; with types but none chosen, it asks for a choice.
void TSysName::updateTipusHint()
{
    const bool chosen = cmbTipus->currentIndex() >= 0;
    btnOK->setEnabled(chosen);
    lblTipusHint->setVisible(!chosen);
    lblTipusHint->setText(qs(msg(cmbTipus->count() == 0 ? "@cNoTipus" : "@cChooseTipus")));
    btnTipusRecDef->setVisible(cmbTipus->count() == 0);
}

// These are the fields parsed by numberFieldValue. The node and time fields are not among them.
std::vector<QLineEdit*> TSysName::numberFields() const
{
    return {edtV24, edtMelImpd, edtPinImpd, edtAccImpd, edtMelElof, edtCoElof, edtExtWatch, edtImpDij};
}

void TSysName::LoadSite(const std::string& name)
{
    // A name missing from the store leaves every field, loaded_ and remembered_ as they were.
    const auto row = SiteStore(s_.SharedDataPath).byName(name);
    if (!row)
        return;
    loading_ = true;
    const SysRecord& r = *row;
    // loaded_ keeps the fields this dialog does not write back, such as PRK, CITY and DefKorz, so
    // a save preserves them.
    loaded_ = r;
    edtSysName->setText(qs(r.SysName));
    // A stored type that is not in the list shows no type and disables OK.
    fillTypes(r.TIPUS);
    edtNod->setText(qs(r.Nod));
    edtV24->setText(qs(numberFieldText(r.V24)));
    edtPrk->setText(qs(r.PRK));
    edtCity->setText(qs(r.CITY));
    edtDefKorz->setText(qs(r.DefKorz));
    edtRoute->setText(qs(r.ROUTE));
    edtDir->setText(qs(r.Dir));
    // A collection kind or device outside the known ones shows none chosen.
    rgOnline->setExclusive(false);
    for (QAbstractButton* b : rgOnline->buttons())
        b->setChecked(false);
    rgOnline->setExclusive(true);
    // Only a single digit from 0 to 4 selects a kind, so values such as "7" or "12" leave none
    // checked.
    if (r.ONLINE.size() == 1 && r.ONLINE[0] >= '0' && r.ONLINE[0] <= '4')
        rgOnline->button(r.ONLINE[0] - '0')->setChecked(true);
    cmbComPort->setCurrentIndex(r.ComPort.size() == 1 && r.ComPort[0] >= '0' && r.ComPort[0] <= '9' ? r.ComPort[0] - '0'
                                                                                                    : -1);
    // A speed that is not in the list makes findText return -1, which shows no speed.
    cmbComSpeed->setCurrentIndex(cmbComSpeed->findText(qs(r.ComSpeed)));
    edtTelszam->setText(qs(r.Telszam));
    edtTel2->setText(qs(r.Tel2));
    chkManualis->setChecked(r.Manualis);
    cmbMelFizm->setCurrentIndex(PayModeIndex(r.DefMelFizm));
    edtMelImpd->setText(qs(numberFieldText(r.DefMelImpd)));
    edtExtWatch->setText(QString::number(r.ExtWatch));
    edtMelElof->setText(qs(numberFieldText(r.DefMelElof)));
    // Stored seconds are shown as time text by SecToTimeStr.
    cmbCoMod->setCurrentIndex(r.DefCoMod ? 0 : 1);
    edtCoMint->setText(qs(SecToTimeStr(r.DefCoMint)));
    edtCoMaxt->setText(qs(SecToTimeStr(r.DefCoMaxt)));
    edtCoLevon->setText(qs(SecToTimeStr(r.DefCoLevon)));
    edtCoElof->setText(qs(numberFieldText(r.DefCOElof)));
    cmbPinFizm->setCurrentIndex(PayModeIndex(r.DefPinFizm));
    edtPinImpd->setText(qs(numberFieldText(r.DefPinImpd)));
    chkPinfigyel->setChecked(r.Pinfigyel);
    cmbAccFizm->setCurrentIndex(PayModeIndex(r.DefAccFizm));
    edtAccImpd->setText(qs(numberFieldText(r.DefAccImpd)));
    chkAccFigyel->setChecked(r.AccFigyel);
    chkImpMod->setChecked(r.ImpMod);
    edtImpDij->setText(qs(numberFieldText(r.DefImpDij)));
    // remembered_ is the name under which the store holds this record. Saves and renames use it as
    // the key.
    remembered_ = r.SysName;
    loading_ = false;
    // These are called directly because their signals do not fire when a value did not change.
    cmbComPortChange();
    updateSwitches();
}

// Starts from loaded_, so the fields the dialog does not edit carry over, SysName included, which
// edtSysNameExit keeps current. A number field that does not parse keeps its loaded value and
// clears valid: V24 typed as "abc" stays at its stored value. ONLINE, ComPort and ComSpeed keep
// their loaded text when nothing is chosen, so an unknown stored value survives a save.
SysRecord TSysName::shownRecord(bool& valid)
{
    valid = true;
    auto number = [&valid](QLineEdit* field, double fallback) {
        const auto v = numberFieldValue(field->text().toStdString());
        if (!v)
            valid = false;
        return v.value_or(fallback);
    };
    SysRecord r = loaded_;
    r.TIPUS = cmbTipus->currentText().toStdString();
    r.Nod = edtNod->text().toStdString();
    r.ROUTE = edtRoute->text().toStdString();
    // The folder is trimmed the same way SaveSite checked it.
    r.Dir = std::string(trimBlanks(edtDir->text().toStdString()));
    r.V24 = number(edtV24, r.V24);
    r.Telszam = edtTelszam->text().toStdString();
    r.Tel2 = edtTel2->text().toStdString();
    r.ONLINE = rgOnline->checkedId() >= 0 ? std::to_string(rgOnline->checkedId()) : loaded_.ONLINE;
    r.Pinfigyel = chkPinfigyel->isChecked();
    r.AccFigyel = chkAccFigyel->isChecked();
    r.DefMelImpd = number(edtMelImpd, r.DefMelImpd);
    r.DefPinImpd = number(edtPinImpd, r.DefPinImpd);
    r.DefAccImpd = number(edtAccImpd, r.DefAccImpd);
    r.DefMelFizm = PayModeLetter(cmbMelFizm->currentIndex());
    r.DefPinFizm = PayModeLetter(cmbPinFizm->currentIndex());
    r.DefAccFizm = PayModeLetter(cmbAccFizm->currentIndex());
    // The time text is converted without any validity check.
    r.DefCoMint = TimeStrToSec(edtCoMint->text().toStdString());
    r.DefCoMaxt = TimeStrToSec(edtCoMaxt->text().toStdString());
    r.DefCoMod = cmbCoMod->currentIndex() == 0;
    r.DefImpDij = number(edtImpDij, r.DefImpDij);
    r.ExtWatch = static_cast<int>(number(edtExtWatch, r.ExtWatch));
    r.ImpMod = chkImpMod->isChecked();
    r.ComPort = cmbComPort->currentIndex() >= 0 ? std::to_string(cmbComPort->currentIndex()) : loaded_.ComPort;
    r.ComSpeed = cmbComSpeed->currentIndex() >= 0 ? cmbComSpeed->currentText().toStdString() : loaded_.ComSpeed;
    r.Manualis = chkManualis->isChecked();
    r.DefCOElof = number(edtCoElof, r.DefCOElof);
    r.DefMelElof = number(edtMelElof, r.DefMelElof);
    r.DefCoLevon = TimeStrToSec(edtCoLevon->text().toStdString());
    return r;
}

// Stops at the first field that does not parse, which checkNumber reports and focuses.
bool TSysName::numbersValid()
{
    for (QLineEdit* field : numberFields())
        if (!numberFieldValue(field->text().toStdString())) {
            checkNumber(field);
            return false;
        }
    return true;
}

bool TSysName::SaveSite()
{
    // With no site loaded there is nothing to save, so switching and OK go on.
    if (remembered_.empty())
        return true;
    // A field that holds no number is never written as some other value.
    if (!numbersValid())
        return false;
    // The site's tables and collection folder lie in a folder of that name: one folder, no path.
    const std::string dir = std::string(trimBlanks(edtDir->text().toStdString()));
    // A site that has a folder keeps one: without it the site's tables would be looked for in
    // the data folder itself. Only the first site, which lives there, has none to begin with.
    if (dir.empty() && !std::string(trimBlanks(loaded_.Dir)).empty()) {
        notify(msg("@cEmptyDir"), MsgType::Error, MsgButton::Ok, MsgButton::Ok, msg("@cError"));
        focusField(edtDir);
        return false;
    }
    // A non-empty folder must be one plain folder name. An empty one is accepted only when the
    // loaded record had none.
    if (!dir.empty() && !isPlainFolderName(dir)) {
        notify(msg("@cBadDir") + dir, MsgType::Error, MsgButton::Ok, MsgButton::Ok, msg("@cError"));
        focusField(edtDir);
        return false;
    }
    // valid is not checked again because numbersValid has already passed.
    bool valid = true;
    const SysRecord r = shownRecord(valid);
    // The record is stored under remembered_, which after a rename is already the new name.
    SiteStore(s_.SharedDataPath).saveSettings(right_, remembered_, r);
    // loaded_ now matches the store, so later saves build on it.
    loaded_ = r;
    return true;
}

void TSysName::checkNumber(QLineEdit* field)
{
    // Stays silent while fields are filled and when the text parses.
    if (loading_ || numberFieldValue(field->text().toStdString()))
        return;
    notify(msg("@cNumError") + field->text().toStdString(), MsgType::Error, MsgButton::Ok, MsgButton::Ok,
           msg("@cError"));
    focusField(field);
}

void TSysName::focusField(QLineEdit* field)
{
    // The page first, then the field: the field can take the focus only on a shown page.
    QTimer::singleShot(0, this, [this, field] {
        // Shows the page that contains the field. The outer delay lets the current handler return
        // first.
        for (int i = 0; i < pcSite->count(); ++i)
            if (pcSite->widget(i)->isAncestorOf(field))
                pcSite->setCurrentIndex(i);
        // The second delay lets the page switch take effect before the field asks for focus.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
    });
}

void TSysName::cmbSitesChange(int index)
{
    // Choosing the site already shown does nothing.
    if (index == shownSite_)
        return;
    if (!SaveSite()) {
        // A failed save puts the chooser back on the shown site, without a signal, and the user
        // stays on the field that SaveSite focused.
        cmbSites->setCurrentIndex(shownSite_);
        return;
    }
    shownSite_ = index;
    LoadSite(cmbSites->itemText(index).toStdString());
}

void TSysName::edtSysNameExit()
{
    // The trimmed name is the one compared, checked and stored.
    const std::string name = std::string(trimBlanks(edtSysName->text().toStdString()));
    // Nothing happens while loading, with no site loaded, or when the name is unchanged.
    if (loading_ || remembered_.empty() || name == remembered_)
        return;
    SiteStore store(s_.SharedDataPath);
    // A name of blanks only was trimmed to empty, and this test catches that.
    const bool empty = name.find_first_not_of(' ') == std::string::npos;
    if (empty || store.nameExists(name)) {
        notify(empty ? msg("@cEmptySys") : msg("@cFileExists") + name, MsgType::Error, MsgButton::Ok, MsgButton::Ok,
               msg("@cError"));
        // The stored name is put back and focus returns to the field after the message.
        edtSysName->setText(qs(remembered_));
        QTimer::singleShot(0, edtSysName, [this] { edtSysName->setFocus(); });
        return;
    }
    // The rename goes to the store and to the download schedule in the root folder at once,
    // without waiting for OK.
    store.rename(right_, remembered_, name);
    renameInDownloadSchedule(right_, withSlash(edtRoute->text().toStdString()), remembered_, name);
    // The settings follow the rename only when the renamed site is the current one.
    if (s_.CurSysName == remembered_)
        s_.CurSysName = name;
    // The chooser's text changes too, because LoadSite later looks sites up by that text.
    const int index = cmbSites->findText(qs(remembered_), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        cmbSites->setItemText(index, qs(name));
    remembered_ = name;
    // shownRecord starts from loaded_, so the next save carries the new name.
    loaded_.SysName = name;
}

void TSysName::btnOKClick()
{
    // Any pending rename runs first, so SaveSite stores the record under the current name. A
    // failed save keeps the dialog open.
    edtSysNameExit();
    if (!SaveSite())
        return;
    s_.SysTipus = cmbTipus->currentText().toStdString();
    s_.CurSysName = edtSysName->text().toStdString();
    const std::string route = withSlash(edtRoute->text().toStdString());
    // The sites are copied only to a set root that is not the shared data folder itself.
    if (!route.empty() && !sameFolderNoCase(route, s_.SharedDataPath)) {
        try {
            copySitesTo(right_, SiteStore(s_.SharedDataPath), route);
        } catch (const std::exception& e) {
            // A copy failure is reported, but the dialog still closes with the saved settings.
            notify(msg("@cCopyError") + "\n" + e.what(), MsgType::Error, MsgButton::Ok, MsgButton::Ok, msg("@cError"));
        }
    }
    accept();
}

void TSysName::cmbComPortChange()
{
    // Index 0 means TCP/IP: the two fields become IP address and TCP port, and speed and manual
    // dialling are hidden. No port chosen (-1) counts as a serial port.
    const bool tcp = cmbComPort->currentIndex() == 0;
    lblTelszam->setText(qs(msg(tcp ? "@cIPAddrText" : "@cTelszText")));
    lblTel2->setText(qs(msg(tcp ? "@cTCPortText" : "@cTel2Text")));
    lblComSpeed->setVisible(!tcp);
    cmbComSpeed->setVisible(!tcp);
    chkManualis->setVisible(!tcp);
}

void TSysName::updateSwitches()
{
    // Only the first kind (id 0) disables the phone and device fields. No kind chosen (-1) enables
    // them.
    const bool collecting = rgOnline->checkedId() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{edtTelszam, edtTel2, cmbComPort, cmbComSpeed})
        w->setEnabled(collecting);
    // Each price field is editable only while its own checkbox is ticked.
    edtPinImpd->setEnabled(chkPinfigyel->isChecked());
    edtAccImpd->setEnabled(chkAccFigyel->isChecked());
    edtImpDij->setEnabled(chkImpMod->isChecked());
}

}  // namespace klv
