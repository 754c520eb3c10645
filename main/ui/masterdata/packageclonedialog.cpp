/*
 * Lets the user pick the package whose data a new package, target_, starts from. The first entry,
 * "no cloning", carries id -1, and each package entry carries its id. OK reads the chosen id, runs
 * clonePackage from it into target_ while moving the gauge, and accepts the dialog. For the -1
 * entry it only accepts.
 */
#include "main/ui/masterdata/packageclonedialog.h"

#include "main/core/masterdata/packageclone.h"
#include "main/core/masterdata/servicepackages.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/gui/busycursor.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& clonCsomWords()
{
    static const WordTable table{
        {"%Form%", "Csomag klónozása", "Clone package", ""},
        {"lblcbClon", "Klónozandó csomag:", "Package to clone", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"@cNoClone", "Nincs klónozás", "No cloning", ""},
    };
    return table;
}

TfrmClonCsom::TfrmClonCsom(MainSettings& settings, int target, RightProof<rights::Szolg> right, QWidget* parent)
    : QDialog(parent), s_(settings), target_(target), right_(right)
{
    setObjectName("frmClonCsom");
    setModal(true);
    cbClon = makeNamed<QComboBox>(this, "cbClon");
    Gauge1 = makeNamed<QProgressBar>(this, "Gauge1");
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    btnOk->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelFor(cbClon));
    layout->addWidget(cbClon);
    layout->addWidget(Gauge1);
    layout->addWidget(btnOk, 0, Qt::AlignRight);
    setMinimumWidth(320);
    clonCsomWords().apply(this, s_.LanguageIndex);

    // -1 marks "no cloning" and is the default choice set below.
    cbClon->addItem(clonCsomWords().qtext("@cNoClone", s_.LanguageIndex), -1);
    runGuarded(clonCsomWords(), s_.LanguageIndex, [this] {
        for (const ServicePackage& p : ServicePackages(s_.SharedDataPath).packages())
            cbClon->addItem(qstr(p.name), p.id);
    });
    cbClon->setCurrentIndex(0);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TfrmClonCsom::btnOkClick()
{
    const int source = cbClon->currentData().toInt();
    // Disabled while the clone runs so that a second click cannot start another.
    btnOk->setEnabled(false);
    runGuarded(clonCsomWords(), s_.LanguageIndex, [this, source] {
        // The -1 entry skips cloning, and the dialog is still accepted below.
        if (source < 0)
            return;
        BusyCursor cursor;
        clonePackage(right_, s_.SharedDataPath, source, target_,
                     [this](int, int percent) { Gauge1->setValue(percent); });
    });
    btnOk->setEnabled(true);
    // Reached after runGuarded returns, whatever the guarded part did.
    accept();
}

}  // namespace klv
