/*
 * Creates the person-unit widgets that the PIN and extension dialogs share, and copies a
 * UnitFields record into them and back. It also gives a new unit its default group and exchange,
 * and blanks the per-unit fields when several units are edited at once. Subclasses create their
 * own fields and lay out the form after this constructor has built these widgets.
 */
#include "plugins/dept/ui/personunitdialog.h"

#include "plugins/dept/ui/codedcombo.h"
#include "plugins/dept/ui/fieldrows.h"
#include "plugins/dept/ui/paymodebox.h"

#include "platform/gui/numedit.h"

#include <QComboBox>
#include <QLineEdit>

namespace klv::dept {

PersonUnitDialog::PersonUnitDialog(UnitKind kind, UnitDialogContext ctx, const WordTable& words, QWidget* parent)
    : UnitParamDialog(kind, std::move(ctx), words, parent)
{
    edUnit_ = lineEdit(this, "ed_unit", 12);
    edNev_ = lineEdit(this, "ed_nev", 30);
    edMusta_ = lineEdit(this, "ed_musta", 10);
    edMuend_ = lineEdit(this, "ed_muend", 10);
    edCim1_ = lineEdit(this, "ed_cim1", 20);
    edCim2_ = lineEdit(this, "ed_cim2", 20);
    edDijsz_ = numEdit(this, "ed_dijsz");
    rgFizmod_ = new PayModeBox(this);
    cbCsop_ = new QComboBox(this);
    cbCsop_->setObjectName("cbCsop");
    cbSystem_ = new QComboBox(this);
    cbSystem_->setObjectName("cbSystem");
    // Both combos are filled here, before any showFields call, so selectCode can find the stored
    // codes.
    fillGroups(cbCsop_);
    fillExchanges(cbSystem_);
    // Only typing in the name calls markEdited here; no other field is connected in this
    // constructor.
    connect(edNev_, &QLineEdit::textEdited, this, [this] { markEdited(); });
}

void PersonUnitDialog::showFields(const UnitFields& f)
{
    edUnit_->setText(QString::fromStdString(f.key));
    edNev_->setText(QString::fromStdString(f.name));
    showSeconds(edMusta_, f.workStart);
    showSeconds(edMuend_, f.workEnd);
    edCim1_->setText(QString::fromStdString(f.cim1));
    edCim2_->setText(QString::fromStdString(f.cim2));
    showNumber(edDijsz_, f.impdij);
    rgFizmod_->setLetter(f.fizmod);
    selectCode(cbCsop_, f.group);
    // The exchange combo is keyed by the decimal text of nod, so nod 3 selects the entry with code
    // "3".
    selectCode(cbSystem_, std::to_string(f.nod));
}

UnitFields PersonUnitDialog::shownFields() const
{
    UnitFields f;
    f.key = textOf(edUnit_);
    f.name = textOf(edNev_);
    f.workStart = secondsOf(edMusta_);
    f.workEnd = secondsOf(edMuend_);
    f.cim1 = textOf(edCim1_);
    f.cim2 = textOf(edCim2_);
    f.impdij = edDijsz_->Value();
    f.fizmod = rgFizmod_->letter();
    f.group = chosenCode(cbCsop_).value_or("");
    // With no exchange chosen, or a code that is not a whole number, nod becomes -1.
    f.nod = wholeNumber(chosenCode(cbSystem_).value_or("-1")).value_or(-1);
    return f;
}

UnitFields PersonUnitDialog::newFields() const
{
    UnitFields f;
    // A new unit goes into the first of keys(), or gets an empty group code when keys() is empty.
    f.group = keys().empty() ? std::string() : keys().front();
    f.nod = context().nodeFilter;
    return f;
}

void PersonUnitDialog::emptyForSeveral()
{
    // Key, name and both address lines belong to a single unit, so they are cleared and disabled.
    // Work time, multiplier, pay mode, group and exchange keep what they show.
    for (QLineEdit* e : {edUnit_, edNev_, edCim1_, edCim2_}) {
        e->clear();
        e->setEnabled(false);
    }
}

}  // namespace klv::dept
