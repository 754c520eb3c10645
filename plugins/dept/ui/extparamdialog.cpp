#include "plugins/dept/ui/extparamdialog.h"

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
    : UnitParamDialog(UnitKind::Extensions, std::move(ctx), words(), parent)
{
    setObjectName("frmExtParam");
    auto* form = new QFormLayout;
    fieldsLayout()->addLayout(form);
    edUnit_ = lineEdit(this, "ed_unit", 12);
    edNev_ = lineEdit(this, "ed_nev", 30);
    edMusta_ = lineEdit(this, "ed_musta", 10);
    edMuend_ = lineEdit(this, "ed_muend", 10);
    edCim1_ = lineEdit(this, "ed_cim1", 20);
    edCim2_ = lineEdit(this, "ed_cim2", 20);
    edRoom_ = lineEdit(this, "ed_room", 6);
    edDijsz_ = numEdit(this, "ed_dijsz");
    edElof_ = numEdit(this, "ed_elof");
    rgFizmod_ = new PayModeBox(this);
    cbCsop_ = new QComboBox(this);
    cbCsop_->setObjectName("cbCsop");
    cbSystem_ = new QComboBox(this);
    cbSystem_->setObjectName("cbSystem");

    addRow(form, "lbl_unit", edUnit_);
    addRow(form, "lbl_nev", edNev_);
    addRow(form, "lbl_munka", fieldPair(this, edMusta_, edMuend_));
    addRow(form, "lbl_cim", edCim1_);
    form->addRow(QString(), edCim2_);
    addRow(form, "lbl_room", edRoom_);
    addRow(form, "lbl_dijsz", edDijsz_);
    addRow(form, "lbl_elof", edElof_);
    form->addRow(rgFizmod_);
    addRow(form, "lbl_csop", cbCsop_);
    addRow(form, "lbl_system", cbSystem_);

    fillGroups(cbCsop_);
    fillExchanges(cbSystem_);

    for (QLineEdit* e : {edNev_, edCim1_, edCim2_})
        connect(e, &QLineEdit::textEdited, this, [this] { markEdited(); });
    connect(edDijsz_, &TNumEdit::changed, this, [this] { markEdited(); });
    connect(edElof_, &TNumEdit::changed, this, [this] { markEdited(); });
    connect(rgFizmod_, &PayModeBox::changed, this, [this] { markEdited(); });
    connect(cbCsop_, &QComboBox::currentIndexChanged, this, [this] { markEdited(); });
    finishLayout("tcExtParam");
}

void TfrmExtParam::showFields(const UnitFields& f)
{
    edUnit_->setText(QString::fromStdString(f.key));
    edNev_->setText(QString::fromStdString(f.name));
    showSeconds(edMusta_, f.workStart);
    showSeconds(edMuend_, f.workEnd);
    edCim1_->setText(QString::fromStdString(f.cim1));
    edCim2_->setText(QString::fromStdString(f.cim2));
    edRoom_->setText(QString::fromStdString(f.room));
    showNumber(edDijsz_, f.impdij);
    showNumber(edElof_, f.elof);
    rgFizmod_->setLetter(f.fizmod);
    selectCode(cbCsop_, f.group);
    selectCode(cbSystem_, std::to_string(f.nod));
}

UnitFields TfrmExtParam::shownFields() const
{
    UnitFields f;
    f.key = textOf(edUnit_);
    f.name = textOf(edNev_);
    f.workStart = secondsOf(edMusta_);
    f.workEnd = secondsOf(edMuend_);
    f.cim1 = textOf(edCim1_);
    f.cim2 = textOf(edCim2_);
    f.room = textOf(edRoom_);
    f.impdij = edDijsz_->Value();
    f.elof = edElof_->Value();
    f.fizmod = rgFizmod_->letter();
    f.group = chosenCode(cbCsop_).value_or("");
    f.nod = std::stoi(chosenCode(cbSystem_).value_or("-1"));
    return f;
}

UnitFields TfrmExtParam::newFields() const
{
    UnitFields f;
    f.group = keys().empty() ? std::string() : keys().front();
    f.nod = context().nodeFilter;
    return f;
}

void TfrmExtParam::emptyForSeveral()
{
    for (QLineEdit* e : {edUnit_, edNev_, edCim1_, edCim2_}) {
        e->clear();
        e->setEnabled(false);
    }
}

}  // namespace klv::dept
