/*
 * Shows the PIN code property dialog. It adds a personal-number field to the shared person-unit
 * fields and lays the form out row by row under captions taken from its own word table. Each
 * override calls the base version first and then handles only the personal number, so the base's
 * field handling stays in one place.
 */
#include "plugins/dept/ui/pinparamdialog.h"

#include "plugins/dept/ui/fieldrows.h"
#include "plugins/dept/ui/paymodebox.h"
#include "plugins/dept/ui/unitdialogwords.h"

#include "platform/gui/numedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace klv::dept {

namespace {

const WordTable& pinParamWords()
{
    // The table is built once, on the first call, and every later call returns the same object.
    static const WordTable table = [] {
        WordTable t{
            {"%Form%", "Személyi kódok beállítása", "Personal code settings", "Setari coduri personale"},
            {"lbl_unit", "&Kód:", "&Code:", "&Cod:"},
            {"lbl_nev", "&Név:", "&Name:", "&Nume:"},
            {"lbl_munka", "Munkaidő:", "Work time:", "Work time:"},
            {"lbl_torzs", "&Törzsszám:", "I&D:", "&Numar ID:"},
            {"lbl_cim", "&Cím:", "&Address:", "&Adresa:"},
            {"lbl_dijsz", "&Díjszorzó:", "&Price multipl.:", "&Multiplicator tarif:"},
            {"rgFizmod", "&Fizetési mód", "&Pay mode", "Mod de &Plata:"},
            {"lbl_system", "&Hely:", "&Location:", "&Location:"},
            {"lbl_csop", "&Költséghely:", "&Department:", "&Departament:"},
        };
        // The shared unit-dialog rows follow the dialog's own rows. The cash and cheque buttons
        // then get rows of their own, while the transfer button's caption comes only from the
        // shared rows.
        t.add(unitDialogWords());
        t.add({"rbFizmodK", "&Készpénz", "&Cash", "&Lichid"});
        t.add({"rbFizmodC", "&Csekk", "C&heck", "&Cec"});
        return t;
    }();
    return table;
}

}  // namespace

TfrmPinParam::TfrmPinParam(UnitDialogContext ctx, QWidget* parent)
    : PersonUnitDialog(UnitKind::Pins, std::move(ctx), pinParamWords(), parent)
{
    setObjectName("frmPinParam");
    edTorzs_ = lineEdit(this, "ed_torzs", 8);
    auto* form = new QFormLayout;
    fieldsLayout()->addLayout(form);
    addRow(form, "lbl_unit", edUnit_);
    addRow(form, "lbl_nev", edNev_);
    // Start and end of work time sit side by side in one row under a single label.
    addRow(form, "lbl_munka", fieldPair(this, edMusta_, edMuend_));
    addRow(form, "lbl_torzs", edTorzs_);
    addRow(form, "lbl_cim", edCim1_);
    // The second address line gets an unlabelled row directly under the first, which carries the
    // address label.
    form->addRow(QString(), edCim2_);
    addRow(form, "lbl_dijsz", edDijsz_);
    // The pay-mode box carries its own title, so it spans a full row without a label.
    form->addRow(rgFizmod_);
    addRow(form, "lbl_system", cbSystem_);
    addRow(form, "lbl_csop", cbCsop_);
    finishLayout("tcPinParam");
}

void TfrmPinParam::showFields(const UnitFields& f)
{
    PersonUnitDialog::showFields(f);
    // The personal number is set after the base fields, because the base knows nothing of
    // edTorzs_.
    edTorzs_->setText(QString::fromStdString(f.personalNo));
}

UnitFields TfrmPinParam::shownFields() const
{
    UnitFields f = PersonUnitDialog::shownFields();
    // Starts from the base record and fills in only the personal number.
    f.personalNo = textOf(edTorzs_);
    return f;
}

void TfrmPinParam::emptyForSeveral()
{
    PersonUnitDialog::emptyForSeveral();
    // The personal number belongs to one PIN, so it is blanked and locked like the key and name
    // when several units are edited.
    edTorzs_->clear();
    edTorzs_->setEnabled(false);
}

}  // namespace klv::dept
