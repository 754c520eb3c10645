/*
 * Builds the trunk-line property dialog on UnitParamDialog. The constructor lays out the port,
 * call number, duration, mode, subscription, cost-centre and trunk-group fields, fills both combos
 * and ties the editable widgets to markEdited. showFields puts a stored version into the widgets
 * and shownFields reads them back into UnitFields, with durations passing through showSeconds and
 * secondsOf, and combo choices through their item codes. newFields seeds a new line from the first
 * key and the site's trunk defaults, and emptyForSeveral blanks and disables the per-line fields
 * when several lines are edited at once.
 */
#include "plugins/dept/ui/coparamdialog.h"

#include "plugins/dept/ui/codedcombo.h"
#include "plugins/dept/ui/fieldrows.h"
#include "plugins/dept/ui/unitdialogwords.h"

#include "platform/gui/numedit.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace klv::dept {

namespace {

// Each row pairs a widget's object name with its Hungarian, English and Romanian texts. The shared
// unit-dialog words are added after these rows, and the lambda runs once, on the first call.
const WordTable& trunkParamWords()
{
    static const WordTable table = [] {
        WordTable t{
            {"%Form%", "Fővonalak paraméterei", "CO line parameters", "Parametri Trunchiuri"},
            {"lbl_telsz", "&Telefonszám:", "&Call number:", "Numar de apel:"},
            {"lbl_mint", "Minimum &idő:", "&Min. duration:", "&Durata minima:"},
            {"lbl_levt", "Idő &levonás:", "Duration &discount:", "&Scadere durata:"},
            {"lbl_maxt", "&Maximum idő:", "Ma&x. duration:", "&Durata maxima:"},
            {"rgMod", "&Üzemmód", "&Mode", "&Mod de lucru"},
            {"rbBecsult", "&Becsült", "&Calculated", "&Calculat"},
            {"rbMert", "&Mért", "&Received", "&Masurat"},
            {"lbl_elof", "&Előfizetés:", "&Subscription:", "&Abonament:"},
            {"lbl_ktgh", "&Költséghely", "&Department:", "&Departament:"},
            {"lbl_csop", "&Co csoport:", "Co &group:", "&Grup de trunciuri:"},
        };
        t.add(unitDialogWords());
        return t;
    }();
    return table;
}

}  // namespace

TfrmCoParam::TfrmCoParam(UnitDialogContext ctx, QWidget* parent)
    : UnitParamDialog(UnitKind::Trunks, std::move(ctx), trunkParamWords(), parent)
{
    setObjectName("frmCoParam");
    auto* form = new QFormLayout;
    fieldsLayout()->addLayout(form);
    edPort_ = lineEdit(this, "ed_port", 12);
    edTelsz_ = lineEdit(this, "ed_telsz", 30);
    edMint_ = lineEdit(this, "ed_mint", 12);
    edLevt_ = lineEdit(this, "ed_levt", 12);
    edMaxt_ = lineEdit(this, "ed_maxt", 12);
    rgMod_ = new QGroupBox(this);
    rgMod_->setObjectName("rgMod");
    auto* modes = new QVBoxLayout(rgMod_);
    estimated_ = new QRadioButton(rgMod_);
    estimated_->setObjectName("rbBecsult");
    measured_ = new QRadioButton(rgMod_);
    measured_->setObjectName("rbMert");
    modes->addWidget(estimated_);
    modes->addWidget(measured_);
    estimated_->setChecked(true);
    edElof_ = numEdit(this, "ed_elof");
    cbKtgh_ = new QComboBox(this);
    cbKtgh_->setObjectName("cbKtgh");
    cbCsop_ = new QComboBox(this);
    cbCsop_->setObjectName("cbCsop");

    // The port label is given its text here rather than through a row of the table above.
    addRow(form, "lbl_port", edPort_)->setText("&Port:");
    addRow(form, "lbl_telsz", edTelsz_);
    addRow(form, "lbl_mint", edMint_);
    addRow(form, "lbl_levt", edLevt_);
    addRow(form, "lbl_maxt", edMaxt_);
    form->addRow(rgMod_);
    addRow(form, "lbl_elof", edElof_);
    addRow(form, "lbl_ktgh", cbKtgh_);
    addRow(form, "lbl_csop", cbCsop_);

    fillGroups(cbKtgh_);
    // If opening the site or reading the trunk groups throws, the error is shown and cbCsop_ keeps
    // no items, so selectCode finds nothing and shownFields stores trunk group 0.
    try {
        Database site(context().siteFolder);
        // The "---" item carries code 0, the same value shownFields stores when nothing is chosen,
        // so both read back as trunk group 0.
        std::vector<CodedItem> groups{{"---", "0"}};
        for (const CodedItem& i : trunkGroupItems(site))
            groups.push_back(i);
        fillCoded(cbCsop_, groups);
    } catch (const std::exception& e) {
        showError(e.what());
    }

    // textEdited fires only for typing, not for the setText calls in showFields, so showing a
    // version does not mark these edits.
    for (QLineEdit* e : {edTelsz_, edMint_, edLevt_, edMaxt_})
        connect(e, &QLineEdit::textEdited, this, [this] { markEdited(); });
    // Only the measured button is watched: the two buttons are exclusive within one group box, so
    // switching either way toggles it.
    connect(measured_, &QRadioButton::toggled, this, [this] { markEdited(); });
    connect(edElof_, &TNumEdit::changed, this, [this] { markEdited(); });
    connect(cbKtgh_, &QComboBox::currentIndexChanged, this, [this] { markEdited(); });
    connect(cbCsop_, &QComboBox::currentIndexChanged, this, [this] { markEdited(); });
    finishLayout("tcCoParam");
}

void TfrmCoParam::showFields(const UnitFields& f)
{
    edPort_->setText(QString::fromStdString(f.key));
    edTelsz_->setText(QString::fromStdString(f.name));
    showSeconds(edMint_, f.tmin);
    showSeconds(edLevt_, f.levon);
    showSeconds(edMaxt_, f.tmax);
    (f.measured ? measured_ : estimated_)->setChecked(true);
    showNumber(edElof_, f.elof);
    selectCode(cbKtgh_, f.group);
    // The trunk group is matched as its decimal text against the item codes; a number with no item
    // leaves the previous selection in place.
    selectCode(cbCsop_, std::to_string(f.trunkGroup));
}

UnitFields TfrmCoParam::shownFields() const
{
    UnitFields f;
    f.key = textOf(edPort_);
    f.name = textOf(edTelsz_);
    f.tmin = secondsOf(edMint_);
    f.levon = secondsOf(edLevt_);
    f.tmax = secondsOf(edMaxt_);
    f.measured = measured_->isChecked();
    f.elof = edElof_->Value();
    // With no cost centre chosen the group is empty.
    f.group = chosenCode(cbKtgh_).value_or("");
    // An unchosen combo, or a code that wholeNumber rejects, gives trunk group 0.
    f.trunkGroup = wholeNumber(chosenCode(cbCsop_).value_or("0")).value_or(0);
    return f;
}

UnitFields TfrmCoParam::newFields() const
{
    UnitFields f;
    // The first of keys() is used, or an empty string when there are none. In cost-centre mode it
    // becomes the group; otherwise it is read as a trunk-group number, with 0 when it is not a
    // whole number.
    const std::string first = keys().empty() ? std::string() : keys().front();
    if (context().costCentreMode)
        f.group = first;
    else
        f.trunkGroup = wholeNumber(first).value_or(0);
    f.tmin = context().site.defCoMint;
    f.levon = context().site.defCoLevon;
    f.tmax = context().site.defCoMaxt;
    f.measured = context().site.impMod;
    f.elof = context().site.defCoElof;
    return f;
}

void TfrmCoParam::emptyForSeveral()
{
    // Port and call number are per-line values, so both are cleared and locked when several lines
    // are edited.
    for (QLineEdit* e : {edPort_, edTelsz_}) {
        e->clear();
        e->setEnabled(false);
    }
    // In cost-centre mode the trunk-group combo is locked as well.
    if (context().costCentreMode)
        cbCsop_->setEnabled(false);
}

}  // namespace klv::dept
