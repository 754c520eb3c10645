/*
 * Builds the extension dialog on top of PersonUnitDialog, which supplies the shared fields, from
 * the unit number to the location, and their loading and storing. This class adds the room number
 * and subscription edits, lays every field out in one form, and extends showFields and shownFields
 * with its two extra fields. Its word table merges these labels with the common unit dialog words,
 * and the keys match the object names of the labels and widgets.
 */
#include "plugins/dept/ui/extparamdialog.h"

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

const WordTable& extensionParamWords()
{
    // The table is built once, on first use. Appending unitDialogWords lets a single table hold
    // the shared words as well as this dialog's own.
    static const WordTable table = [] {
        WordTable t{
            {"%Form%", "Mellék paraméterek", "Extension parameters", "Parametriile extensiilor"},
            {"lbl_unit", "&Mellékszám:", "&Extension:", "Numar &extensie:"},
            {"lbl_nev", "&Név:", "&Name:", "&Nume:"},
            {"lbl_munka", "Munkaidő:", "&Work time:", "&Work time:"},
            {"lbl_cim", "&Cím:", "&Address:", "&Adresa:"},
            {"lbl_room", "Szobaszám:", "Room number:", "Room number:"},
            {"lbl_dijsz", "&Díjszorzó:", "&Price multiplier:", "Multiplicator &tarif:"},
            {"lbl_elof", "&Előfizetés:", "&Subscription:", "A&bonament:"},
            {"rgFizmod", "&Fizetési mód", "&Pay mode:", "&Mod de Plata:"},
            {"lbl_csop", "&Költséghely:", "&Department:", "&Departamente:"},
            {"lbl_system", "&Hely:", "&Location:", "&Location:"},
        };
        t.add(unitDialogWords());
        return t;
    }();
    return table;
}

}  // namespace

TfrmExtParam::TfrmExtParam(UnitDialogContext ctx, QWidget* parent)
    : PersonUnitDialog(UnitKind::Extensions, std::move(ctx), extensionParamWords(), parent)
{
    setObjectName("frmExtParam");
    // A room number holds at most 6 characters.
    edRoom_ = lineEdit(this, "ed_room", 6);
    edElof_ = numEdit(this, "ed_elof");
    auto* form = new QFormLayout;
    fieldsLayout()->addLayout(form);
    addRow(form, "lbl_unit", edUnit_);
    addRow(form, "lbl_nev", edNev_);
    // The start and end of the work time share one labelled row.
    addRow(form, "lbl_munka", fieldPair(this, edMusta_, edMuend_));
    addRow(form, "lbl_cim", edCim1_);
    // The second address line gets an empty label so that it lines up under the first.
    form->addRow(QString(), edCim2_);
    addRow(form, "lbl_room", edRoom_);
    addRow(form, "lbl_dijsz", edDijsz_);
    addRow(form, "lbl_elof", edElof_);
    // The pay mode box spans the whole row without a label; its caption comes from its own
    // "rgFizmod" word.
    form->addRow(rgFizmod_);
    addRow(form, "lbl_csop", cbCsop_);
    addRow(form, "lbl_system", cbSystem_);

    // Besides the name: the address, the price, the pay mode and the cost centre count as edits.
    for (QLineEdit* e : {edCim1_, edCim2_})
        connect(e, &QLineEdit::textEdited, this, [this] { markEdited(); });
    connect(edDijsz_, &TNumEdit::changed, this, [this] { markEdited(); });
    connect(edElof_, &TNumEdit::changed, this, [this] { markEdited(); });
    connect(rgFizmod_, &PayModeBox::changed, this, [this] { markEdited(); });
    connect(cbCsop_, &QComboBox::currentIndexChanged, this, [this] { markEdited(); });
    // finishLayout is called last, once every row and connection exists.
    finishLayout("tcExtParam");
}

void TfrmExtParam::showFields(const UnitFields& f)
{
    // The base fills the shared fields first. showNumber then sets both the text and the value of
    // the subscription edit.
    PersonUnitDialog::showFields(f);
    edRoom_->setText(QString::fromStdString(f.room));
    showNumber(edElof_, f.elof);
}

UnitFields TfrmExtParam::shownFields() const
{
    // The room is stored without its surrounding spaces, and the subscription comes from the
    // edit's value rather than its text.
    UnitFields f = PersonUnitDialog::shownFields();
    f.room = textOf(edRoom_);
    f.elof = edElof_->Value();
    return f;
}

}  // namespace klv::dept
