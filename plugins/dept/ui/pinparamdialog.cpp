#include "plugins/dept/ui/pinparamdialog.h"

#include "plugins/dept/ui/codedcombo.h"
#include "plugins/dept/ui/fieldrows.h"
#include "plugins/dept/ui/paymodebox.h"
#include "plugins/dept/ui/unitdialogwords.h"

#include "common/numedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace klv::dept {

namespace {

const WordTable& words()
{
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
        t.add(unitDialogWords());
        t.add({"rbFizmodK", "&Készpénz", "&Cash", "&Lichid"});
        t.add({"rbFizmodC", "&Csekk", "C&heck", "&Cec"});
        return t;
    }();
    return table;
}

}  // namespace

TfrmPinParam::TfrmPinParam(UnitDialogContext ctx, QWidget* parent)
    : UnitParamDialog(UnitKind::Pins, std::move(ctx), words(), parent)
{
    setObjectName("frmPinParam");
    auto* form = new QFormLayout;
    fieldsLayout()->addLayout(form);
    edUnit_ = lineEdit(this, "ed_unit", 12);
    edNev_ = lineEdit(this, "ed_nev", 30);
    edMusta_ = lineEdit(this, "ed_musta", 10);
    edMuend_ = lineEdit(this, "ed_muend", 10);
    edTorzs_ = lineEdit(this, "ed_torzs", 8);
    edCim1_ = lineEdit(this, "ed_cim1", 20);
    edCim2_ = lineEdit(this, "ed_cim2", 20);
    edDijsz_ = numEdit(this, "ed_dijsz");
    rgFizmod_ = new PayModeBox(this);
    cbSystem_ = new QComboBox(this);
    cbSystem_->setObjectName("cbSystem");
    cbCsop_ = new QComboBox(this);
    cbCsop_->setObjectName("cbCsop");

    addRow(form, "lbl_unit", edUnit_);
    addRow(form, "lbl_nev", edNev_);
    addRow(form, "lbl_munka", fieldPair(this, edMusta_, edMuend_));
    addRow(form, "lbl_torzs", edTorzs_);
    addRow(form, "lbl_cim", edCim1_);
    form->addRow(QString(), edCim2_);
    addRow(form, "lbl_dijsz", edDijsz_);
    form->addRow(rgFizmod_);
    addRow(form, "lbl_system", cbSystem_);
    addRow(form, "lbl_csop", cbCsop_);

    fillGroups(cbCsop_);
    fillExchanges(cbSystem_);

    connect(edNev_, &QLineEdit::textEdited, this, [this] { markEdited(); });
    finishLayout("tcPinParam");
}

void TfrmPinParam::showFields(const UnitFields& f)
{
    edUnit_->setText(QString::fromStdString(f.key));
    edNev_->setText(QString::fromStdString(f.name));
    showSeconds(edMusta_, f.workStart);
    showSeconds(edMuend_, f.workEnd);
    edTorzs_->setText(QString::fromStdString(f.personalNo));
    edCim1_->setText(QString::fromStdString(f.cim1));
    edCim2_->setText(QString::fromStdString(f.cim2));
    showNumber(edDijsz_, f.impdij);
    rgFizmod_->setLetter(f.fizmod);
    selectCode(cbSystem_, std::to_string(f.nod));
    selectCode(cbCsop_, f.group);
}

UnitFields TfrmPinParam::shownFields() const
{
    UnitFields f;
    f.key = textOf(edUnit_);
    f.name = textOf(edNev_);
    f.workStart = secondsOf(edMusta_);
    f.workEnd = secondsOf(edMuend_);
    f.personalNo = textOf(edTorzs_);
    f.cim1 = textOf(edCim1_);
    f.cim2 = textOf(edCim2_);
    f.impdij = edDijsz_->Value();
    f.fizmod = rgFizmod_->letter();
    f.nod = std::stoi(chosenCode(cbSystem_).value_or("-1"));
    f.group = chosenCode(cbCsop_).value_or("");
    return f;
}

UnitFields TfrmPinParam::newFields() const
{
    UnitFields f;
    f.group = keys().empty() ? std::string() : keys().front();
    f.nod = context().nodeFilter;
    return f;
}

void TfrmPinParam::emptyForSeveral()
{
    for (QLineEdit* e : {edUnit_, edNev_, edCim1_, edCim2_, edTorzs_}) {
        e->clear();
        e->setEnabled(false);
    }
}

}  // namespace klv::dept
