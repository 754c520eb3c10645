/*
 * A settings dialog for the cumulative lists that edits and stores named filter profiles. The
 * "Basic" tab holds call-type switches with minimum times, call classes, a low value limit, the
 * subscription-fee switches and the exchanges; the second tab splits the site's trunk groups into
 * an included list and an excluded list. Each time the dialog is shown, FormActivate refills the
 * profile box from "filter.db" in the shared database and loads the chosen profile. Switching
 * profiles first stores the one on screen, and FormClose stores the final one. The fee and
 * valued-call switches are not part of a profile; the caller sets and reads them through
 * setSwitches and the getters.
 */
#include "main/ui/cumulative/cumulativesetupdialog.h"

#include "common/clock.h"
#include "common/numtext.h"
#include "common/timetext.h"
#include "main/core/settings/mainsettings.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace klv {

using cumulative::CumulativeProfile;

namespace {

// Dialog texts per key, in Hungarian and then English, with a third column left empty; the keys
// repeat the widgets' object names, so renaming a widget breaks the link to its text.
const WordTable& setupWords()
{
    static const WordTable table{
        {"%Form%", "Beállítások", "Settings", ""},
        {"tabBasic", "&Alap", "&Basic", ""},
        {"tabTrunks", "&Fővonalak", "C&O lines", ""},
        {"chkInt", "&Nemzetközi", "&International", ""},
        {"chkMob", "&Mobil", "&Mobile", ""},
        {"chkNat", "&Belföldi", "&National", ""},
        {"chkLoc", "&Helyi", "&Local", ""},
        {"lblMinTime", "Minimum idő:", "Minimum time:", ""},
        {"chkHiv", "H&ivatalos", "O&fficial", ""},
        {"chkMag", "&Magán", "&Private", ""},
        {"chkIsm", "&Ismeretlen", "&Unknown", ""},
        {"chkPin", "&Pinkódos", "&PIN calls", ""},
        {"chkAcc", "&Témakódos", "&Account calls", ""},
        {"lblMinLim", "&Alsó értékhatár:", "Low price li&mit:", ""},
        {"chkMH", "Mobil &híváslista beszámítása", "Add mobile &bills", ""},
        {"chkVal", "Csak é&rtékes hívások", "Only &valued calls", ""},
        {"ChkElof", "&Előfizetés számítás", "&Subscription calculation", ""},
        {"RGrpElof", "&Számítási mód", "Calc &mode", ""},
        {"rbTrunk", "Fővonalról", "on CO lines", ""},
        {"rbExtension", "Mellékről", "on Extension", ""},
        {"cbKerekNetto", "Nettó &Kerekítése", "Price &rounding", ""},
        {"lblSystems", "Kö&zpontok:", "E&xchanges:", ""},
        {"btnSysSelAll", "Min&d kijelöl", "Select &all", ""},
        {"btnSysSelRev", "&Fordít", "&Invert", ""},
        {"lblDst", "Fővonalak", "CO lines", ""},
        {"lblSrc", "Kivéve", "Exceptions", ""},
        {"IncludeBtn.Hint", "Hozzáad", "Add", ""},
        {"ExcludeBtn.Hint", "Elvesz", "Remove", ""},
        {"IncAllBtn.Hint", "Mind hozzá", "Add all", ""},
        {"ExAllBtn.Hint", "Mind el", "Remove all", ""},
        {"lblProfil", "Pro&fil:", "Pro&file:", ""},
        {"btnOk", "&Ok", "&Ok", ""},
    };
    return table;
}

// Small factories that create a widget under its parent and give it the object name that
// setupWords looks up.
QCheckBox* check(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(name);
    return c;
}

QLineEdit* edit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    return b;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

// Builds both tabs and fills them from the databases. Profile values reach the widgets later, when
// the dialog is shown.
TGongySetup::TGongySetup(Database& shared, Database& site, const MainSettings& settings, QWidget* parent)
    : QDialog(parent), shared_(shared), site_(site)
{
    setObjectName("GongySetup");
    // Without the customize hint's other flags, the title bar carries no window buttons, so the
    // dialog is normally left through Ok.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    auto* basic = new QWidget(tabs);
    basic->setObjectName("tabBasic");
    auto* g = new QGridLayout(basic);
    chkInt = check(basic, "chkInt");
    chkMob = check(basic, "chkMob");
    chkNat = check(basic, "chkNat");
    chkLoc = check(basic, "chkLoc");
    ed_tint = edit(basic, "ed_tint", 8);
    ed_tmob = edit(basic, "ed_tmob", 8);
    ed_tnat = edit(basic, "ed_tnat", 8);
    ed_tloc = edit(basic, "ed_tloc", 8);
    g->addWidget(label(basic, "lblMinTime"), 0, 1);
    int r = 1;
    // Rows 1 to 4 pair each call-type switch in column 0 with its minimum-time field in column 1;
    // row 0 holds only the time heading.
    for (auto [c, e] : {std::pair{chkInt, ed_tint}, {chkMob, ed_tmob}, {chkNat, ed_tnat}, {chkLoc, ed_tloc}}) {
        g->addWidget(c, r, 0);
        g->addWidget(e, r++, 1);
    }
    chkHiv = check(basic, "chkHiv");
    chkMag = check(basic, "chkMag");
    chkIsm = check(basic, "chkIsm");
    chkPin = check(basic, "chkPin");
    chkAcc = check(basic, "chkAcc");
    // The call-class switches restart at row 1 in column 2, beside the call-type rows.
    r = 1;
    for (QCheckBox* c : {chkHiv, chkMag, chkIsm, chkPin, chkAcc})
        g->addWidget(c, r++, 2);
    ed_MinLim = edit(basic, "ed_MinLim", 12);
    QLabel* minLimit = label(basic, "lblMinLim");
    minLimit->setBuddy(ed_MinLim);
    g->addWidget(minLimit, 6, 0);
    g->addWidget(ed_MinLim, 6, 1);
    chkMH = check(basic, "chkMH");
    chkVal = check(basic, "chkVal");
    // Valued calls only and trunk-based fees start switched on until setSwitches overrides them.
    chkVal->setChecked(true);
    ChkElof = check(basic, "ChkElof");
    cbKerekNetto = check(basic, "cbKerekNetto");
    g->addWidget(chkMH, 7, 0, 1, 2);
    g->addWidget(chkVal, 8, 0, 1, 2);
    g->addWidget(ChkElof, 9, 0, 1, 2);
    auto* fees = new QGroupBox(basic);
    fees->setObjectName("RGrpElof");
    auto* feesLayout = new QVBoxLayout(fees);
    rbTrunk = new QRadioButton(fees);
    rbTrunk->setObjectName("rbTrunk");
    rbExtension = new QRadioButton(fees);
    rbExtension->setObjectName("rbExtension");
    feesLayout->addWidget(rbTrunk);
    feesLayout->addWidget(rbExtension);
    rbTrunk->setChecked(true);
    g->addWidget(fees, 7, 2, 3, 1);
    g->addWidget(cbKerekNetto, 10, 0, 1, 2);
    lbSystems = new QListWidget(basic);
    lbSystems->setObjectName("lbSystems");
    QLabel* systems = label(basic, "lblSystems");
    systems->setBuddy(lbSystems);
    g->addWidget(systems, 0, 3);
    // MultiSelection makes each click toggle one exchange without clearing the others.
    lbSystems->setSelectionMode(QAbstractItemView::MultiSelection);
    g->addWidget(lbSystems, 1, 3, 8, 1);
    auto* all = button(basic, "btnSysSelAll", "");
    auto* invert = button(basic, "btnSysSelRev", "");
    g->addWidget(all, 9, 3);
    g->addWidget(invert, 10, 3);
    tabs->addTab(basic, QString());

    auto* trunks = new QWidget(tabs);
    trunks->setObjectName("tabTrunks");
    auto* t = new QGridLayout(trunks);
    DstList = new QListWidget(trunks);
    DstList->setObjectName("DstList");
    SrcList = new QListWidget(trunks);
    SrcList->setObjectName("SrcList");
    // Both trunk lists sort by text, so an item that moves between them lands in alphabetical
    // place, not in id order.
    for (QListWidget* l : {DstList, SrcList}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setSortingEnabled(true);
    }
    t->addWidget(label(trunks, "lblDst"), 0, 0);
    t->addWidget(label(trunks, "lblSrc"), 0, 2);
    t->addWidget(DstList, 1, 0, 4, 1);
    t->addWidget(SrcList, 1, 2, 4, 1);
    auto* include = button(trunks, "IncludeBtn", "<");
    auto* exclude = button(trunks, "ExcludeBtn", ">");
    auto* incAll = button(trunks, "IncAllBtn", "<<");
    auto* exAll = button(trunks, "ExAllBtn", ">>");
    t->addWidget(include, 1, 1);
    t->addWidget(exclude, 2, 1);
    t->addWidget(incAll, 3, 1);
    t->addWidget(exAll, 4, 1);
    tabs->addTab(trunks, QString());

    auto* bottom = new QHBoxLayout;
    cbProfil = new QComboBox(this);
    cbProfil->setObjectName("cbProfil");
    QLabel* profile = label(this, "lblProfil");
    profile->setBuddy(cbProfil);
    bottom->addWidget(profile);
    cbProfil->setEditable(true);
    cbProfil->setMinimumWidth(200);
    bottom->addWidget(cbProfil);
    bottom->addStretch();
    auto* ok = button(this, "btnOk", "");
    ok->setDefault(true);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    // Texts are applied once all widgets exist; tab titles are set separately because the tab
    // pages are keyed by their own names.
    setupWords().apply(this);
    tabs->setTabText(0, setupWords().qtext("tabBasic"));
    tabs->setTabText(1, setupWords().qtext("tabTrunks"));

    // Trunk groups of the site, sites of the system by name.
    if (site_.tableExists("COGRP.DB")) {
        Statement st = site_.prepare("SELECT \"id\", \"name\" FROM \"COGRP.DB\" ORDER BY \"id\"");
        while (st.next()) {
            const QString name = QString::fromStdString(st.field(1).text());
            // A trunk group without a name is shown under the current system's name; its id rides
            // in UserRole for includedGroups and cbProfilChange.
            auto* item = new QListWidgetItem(name.isEmpty() ? QString::fromStdString(settings.CurSysName) : name);
            item->setData(Qt::UserRole, QVariant::fromValue(st.field(0).integer()));
            DstList->addItem(item);
        }
    }
    if (shared_.tableExists("SYS.DBF")) {
        Statement st = shared_.prepare("SELECT \"SysName\", \"Nod\" FROM \"SYS.DBF\" ORDER BY \"SysName\"");
        while (st.next()) {
            auto* item = new QListWidgetItem(QString::fromStdString(st.field(0).text()));
            const std::string nod = st.field(1).text();
            // A node field that is not an integer is stored as -1, so it never matches a real node
            // number in a profile.
            item->setData(Qt::UserRole, IsIntStr(nod) ? std::stoi(nod) : -1);
            lbSystems->addItem(item);
        }
    }
    connect(all, &QPushButton::clicked, this, [this] { lbSystems->selectAll(); });
    connect(invert, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lbSystems->count(); ++i)
            lbSystems->item(i)->setSelected(!lbSystems->item(i)->isSelected());
    });
    // The fee-mode group follows the fee switch; it starts disabled because the switch starts
    // unchecked and setChecked(false) would emit no toggle.
    connect(ChkElof, &QCheckBox::toggled, fees, &QWidget::setEnabled);
    fees->setEnabled(false);
    connect(include, &QPushButton::clicked, this, [this] { move(SrcList, DstList, false); });
    connect(exclude, &QPushButton::clicked, this, [this] { move(DstList, SrcList, false); });
    connect(incAll, &QPushButton::clicked, this, [this] { move(SrcList, DstList, true); });
    connect(exAll, &QPushButton::clicked, this, [this] { move(DstList, SrcList, true); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Only user activation triggers a profile switch; the programmatic fill in FormActivate runs
    // under a signal blocker.
    connect(cbProfil, &QComboBox::activated, this, [this] { cbProfilChange(); });
}

// Walks backwards so that takeItem, which shifts the later rows up, never skips an unvisited item.
void TGongySetup::move(QListWidget* from, QListWidget* to, bool all)
{
    for (int i = from->count() - 1; i >= 0; --i)
        if (all || from->item(i)->isSelected())
            to->addItem(from->takeItem(i));
}

// A source of 1 selects extension-based fees; any other value selects trunk-based ones, matching
// feeSource's 1 and 0.
void TGongySetup::setSwitches(bool fees, int source, bool round, bool valuedOnly)
{
    ChkElof->setChecked(fees);
    (source == 1 ? rbExtension : rbTrunk)->setChecked(true);
    cbKerekNetto->setChecked(round);
    chkVal->setChecked(valuedOnly);
}

bool TGongySetup::subscriptionFees() const { return ChkElof->isChecked(); }
int TGongySetup::feeSource() const { return rbExtension->isChecked() ? 1 : 0; }
bool TGongySetup::roundNet() const { return cbKerekNetto->isChecked(); }
bool TGongySetup::valuedCallsOnly() const { return chkVal->isChecked(); }

// Returns the ids of every included group, selected or not, in the list's alphabetical order.
std::vector<int> TGongySetup::includedGroups() const
{
    std::vector<int> out;
    for (int i = 0; i < DstList->count(); ++i)
        out.push_back(DstList->item(i)->data(Qt::UserRole).toInt());
    return out;
}

// FormActivate runs on every show, so profiles added or changed elsewhere appear each time the
// dialog opens.
void TGongySetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TGongySetup::FormActivate()
{
    // Clearing shownId_ first stops the cbProfilChange call below from saving the screen over a
    // stored profile.
    shownId_.reset();
    const QSignalBlocker block(cbProfil);
    cbProfil->clear();
    if (shared_.tableExists("filter.db")) {
        Statement st = shared_.prepare("SELECT \"Profile\" FROM \"filter.db\" ORDER BY rowid");
        while (st.next())
            cbProfil->addItem(QString::fromStdString(st.field(0).text()));
    }
    // With no stored profiles the box shows "Default" and the widgets keep their current values;
    // FormClose later stores them under that name.
    if (cbProfil->count() == 0) {
        cbProfil->setEditText("Default");
        return;
    }
    // Reselects the last profile named in FormClose, or the first row when that name is gone.
    const int at = cbProfil->findText(QString::fromStdString(ProfileName));
    cbProfil->setCurrentIndex(at >= 0 ? at : 0);
    cbProfilChange();
}

// Gathers the screen into a profile without an id. Time fields go through TimeStrToSec, exchanges
// come from the selected rows' node numbers, and trunk groups from the included list.
CumulativeProfile TGongySetup::onScreen() const
{
    CumulativeProfile p;
    p.name = cbProfil->currentText().toStdString();
    p.nemzetk = chkInt->isChecked();
    p.mobil = chkMob->isChecked();
    p.belfold = chkNat->isChecked();
    p.helyi = chkLoc->isChecked();
    p.nemzIdo = TimeStrToSec(ed_tint->text().toStdString());
    p.mobIdo = TimeStrToSec(ed_tmob->text().toStdString());
    p.belfIdo = TimeStrToSec(ed_tnat->text().toStdString());
    p.helyIdo = TimeStrToSec(ed_tloc->text().toStdString());
    p.hiv = chkHiv->isChecked();
    p.mag = chkMag->isChecked();
    p.ism = chkIsm->isChecked();
    p.pin = chkPin->isChecked();
    p.tema = chkAcc->isChecked();
    // A value limit that is not a number stores 0.
    p.ertekh = parseFloatStr(ed_MinLim->text().toStdString(), decimalSeparator()).value_or(0);
    p.tmob = chkMH->isChecked();
    // Only selected exchanges count; an exchange with node -1 adds -1 to the list.
    for (int i = 0; i < lbSystems->count(); ++i)
        if (lbSystems->item(i)->isSelected())
            p.nodes.push_back(lbSystems->item(i)->data(Qt::UserRole).toInt());
    p.trunkGroups = includedGroups();
    return p;
}

// Loads only the switches, times and limit; cbProfilChange sets the exchange and trunk selections,
// and the name stays as typed in the box.
void TGongySetup::show(const CumulativeProfile& p)
{
    chkInt->setChecked(p.nemzetk);
    chkMob->setChecked(p.mobil);
    chkNat->setChecked(p.belfold);
    chkLoc->setChecked(p.helyi);
    ed_tint->setText(QString::fromStdString(SecToTimeStr(p.nemzIdo)));
    ed_tmob->setText(QString::fromStdString(SecToTimeStr(p.mobIdo)));
    ed_tnat->setText(QString::fromStdString(SecToTimeStr(p.belfIdo)));
    ed_tloc->setText(QString::fromStdString(SecToTimeStr(p.helyIdo)));
    chkHiv->setChecked(p.hiv);
    chkMag->setChecked(p.mag);
    chkIsm->setChecked(p.ism);
    chkPin->setChecked(p.pin);
    chkAcc->setChecked(p.tema);
    ed_MinLim->setText(QString::number(p.ertekh));
    chkMH->setChecked(p.tmob);
}

// Stores the profile that was on screen, then loads the one now named in the box, or prepares a
// new profile when no stored profile has that name.
void TGongySetup::cbProfilChange()
{
    if (shownId_) {
        CumulativeProfile previous = onScreen();
        // By now the box already shows the new name, so the stored name of the previous id is put
        // back; otherwise the old settings would be saved under the new name.
        if (auto old = cumulative::readCumulativeProfile(shared_, *shownId_))
            previous.name = old->name;
        cumulative::saveCumulativeProfile(shared_, previous, Clock::now().date);
    }
    const std::optional<CumulativeProfile> p =
        cumulative::findCumulativeProfile(shared_, cbProfil->currentText().toStdString());
    // Every group returns to the included list first, so a new profile starts with all trunk
    // groups and all exchanges selected, while its other widgets keep the previous screen.
    move(SrcList, DstList, true);
    if (!p) {
        lbSystems->selectAll();
        shownId_.reset();
        return;
    }
    shownId_ = p->id;
    show(*p);
    // An exchange is selected only if its node number is in the profile, so node -1 is selected
    // only when the profile holds -1.
    for (int i = 0; i < lbSystems->count(); ++i) {
        const int nod = lbSystems->item(i)->data(Qt::UserRole).toInt();
        lbSystems->item(i)->setSelected(std::find(p->nodes.begin(), p->nodes.end(), nod) != p->nodes.end());
    }
    // Moves everything out and then brings back only the profile's ids; for groups 1, 2 and 3 with
    // a profile holding {2}, group 2 ends up included and 1 and 3 excluded. An empty list excludes
    // them all.
    move(DstList, SrcList, true);
    for (int i = SrcList->count() - 1; i >= 0; --i) {
        const int id = SrcList->item(i)->data(Qt::UserRole).toInt();
        if (std::find(p->trunkGroups.begin(), p->trunkGroups.end(), id) != p->trunkGroups.end())
            DstList->addItem(SrcList->takeItem(i));
    }
}

// Remembers the box's text as the profile to reselect next time, then stores the screen under that
// name with today's date.
void TGongySetup::FormClose()
{
    const std::string name = cbProfil->currentText().toStdString();
    // With an empty name, nothing is stored and ProfileName keeps its previous value.
    if (name.empty())
        return;
    ProfileName = name;
    cumulative::saveCumulativeProfile(shared_, onScreen(), Clock::now().date);
}

}  // namespace klv
