/*
 * Lists the service providers and keeps them in step with the store: each add, rename or delete
 * goes through a fresh ServicePackages on the shared data path with the provider right, and the
 * list item is then changed to match. Choosing a row copies the provider's name into the edit and
 * opens delete only for a provider without packages. edNameChange decides from the typed name
 * whether add and rename are open. The packages button opens the packages window with the user's
 * rights and re-reads the current provider afterwards.
 */
#include "main/ui/masterdata/providerwindow.h"

#include "main/core/masterdata/servicepackages.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/packagewindow.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& szolgNWords()
{
    // The refusal words sit under these rows, so a refusal key raised by the store finds its text
    // here too.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Szolgáltatók", "Service providers", ""},
        {"lbllbSzolg", "&Szolgáltatók", "&Service providers", ""},
        {"lbledName", "Neve:", "Name:", ""},
        {"btnNew", "&Felvesz", "&Add", ""},
        {"btnMod", "Át&nevez", "&Modify", ""},
        {"btnDel", "&Töröl", "&Delete", ""},
        {"btnCsom", "Szolgáltatói &csomagok", "&Provider packages", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"@cProviderExists", "Ilyen nevű szolgáltató már van", "A provider of this name exists already",
         "Există deja un furnizor cu acest nume"},
        {"@cProviderInUse", "A szolgáltatónak csomagjai vannak, nem törölhető !",
         "The provider has packages and can not be deleted !", ""},
    });
    return table;
}

TfrmSzolgN::TfrmSzolgN(MainSettings& settings, CommandRights rights, RightProof<rights::Szolg> right, QWidget* parent)
    : QDialog(parent), s_(settings), rights_(std::move(rights)), right_(right)
{
    setObjectName("frmSzolgN");
    setModal(true);
    lbSzolg = makeNamed<QListWidget>(this, "lbSzolg");
    edName = makeNamed<QLineEdit>(this, "edName");
    edName->setMaxLength(40);
    btnNew = makeNamed<QPushButton>(this, "btnNew");
    btnMod = makeNamed<QPushButton>(this, "btnMod");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    btnCsom = makeNamed<QPushButton>(this, "btnCsom");
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    // All three stay off until lbSzolgClick or edNameChange opens them for a selected provider or
    // a new name.
    for (QPushButton* b : {btnNew, btnMod, btnDel})
        b->setEnabled(false);
    auto* buttons = new QGridLayout;
    buttons->addWidget(btnNew, 0, 0);
    buttons->addWidget(btnMod, 0, 1);
    buttons->addWidget(btnDel, 0, 2);
    buttons->addWidget(btnCsom, 1, 0, 1, 2);
    buttons->addWidget(btnOk, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelFor(lbSzolg));
    layout->addWidget(lbSzolg, 1);
    layout->addWidget(labelFor(edName));
    layout->addWidget(edName);
    layout->addLayout(buttons);
    resize(380, 420);
    szolgNWords().apply(this, s_.LanguageIndex);

    // Most handlers are passed through run to runGuarded with this window's words. edName's
    // handler is connected directly, and textEdited fires on typing only, never on setText.
    connect(lbSzolg, &QListWidget::currentRowChanged, this, [this] { run([this] { lbSzolgClick(); }); });
    connect(edName, &QLineEdit::textEdited, this, [this] { edNameChange(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnMod, &QPushButton::clicked, this, [this] { run([this] { btnModClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(btnCsom, &QPushButton::clicked, this, [this] { run([this] { btnCsomClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    run([this] { FormCreate(); });
}

void TfrmSzolgN::run(const std::function<void()>& handler) { runGuarded(szolgNWords(), s_.LanguageIndex, handler); }

void TfrmSzolgN::FormCreate()
{
    {
        // Signals are held while the list is filled, so no handler sees a half-built list; the
        // first row is made current afterwards.
        const QSignalBlocker block(lbSzolg);
        for (const Provider& p : ServicePackages(s_.SharedDataPath).providers()) {
            auto* item = new QListWidgetItem(qstr(p.name), lbSzolg);
            item->setData(Qt::UserRole, p.id);
        }
    }
    if (lbSzolg->count())
        lbSzolg->setCurrentRow(0);
}

void TfrmSzolgN::lbSzolgClick()
{
    const QListWidgetItem* item = lbSzolg->currentItem();
    if (!item)
        return;
    edName->setText(item->text());
    // The id in UserRole is the store's key for the provider. Delete stays open only while the
    // provider has no packages.
    btnDel->setEnabled(!ServicePackages(s_.SharedDataPath).providerHasPackages(item->data(Qt::UserRole).toInt()));
    edNameChange();
}

void TfrmSzolgN::edNameChange()
{
    const QListWidgetItem* item = lbSzolg->currentItem();
    // A provider has a name no other provider has; without any provider yet, the first one is
    // added by its name alone.
    const QString name = typedKey(edName->text());
    // Example: providers A and B, with A current. Typing B gives differs, but B is another listed
    // item, so neither button opens. Typing C opens both. With an empty list and C typed, only add
    // opens, since rename needs a current item.
    const bool differs = !name.isEmpty() && (!item || name != item->text());
    bool listed = false;
    for (const QListWidgetItem* same : lbSzolg->findItems(name, Qt::MatchExactly))
        listed = listed || same != item;
    btnNew->setEnabled(differs && !listed);
    btnMod->setEnabled(item && differs && !listed);
}

void TfrmSzolgN::btnNewClick()
{
    const QString name = typedKey(edName->text());
    const int id = ServicePackages(s_.SharedDataPath).addProvider(right_, text(name));
    auto* item = new QListWidgetItem(name, lbSzolg);
    item->setData(Qt::UserRole, id);
    // The typed name is now a listed provider, so both buttons stay closed until the name is
    // changed again.
    btnNew->setEnabled(false);
    btnMod->setEnabled(false);
    lbSzolg->setFocus();
}

void TfrmSzolgN::btnModClick()
{
    QListWidgetItem* item = lbSzolg->currentItem();
    if (!item)
        return;
    const QString name = typedKey(edName->text());
    ServicePackages(s_.SharedDataPath).renameProvider(right_, item->data(Qt::UserRole).toInt(), text(name));
    item->setText(name);
    btnNew->setEnabled(false);
    btnMod->setEnabled(false);
    lbSzolg->setFocus();
}

void TfrmSzolgN::btnDelClick()
{
    QListWidgetItem* item = lbSzolg->currentItem();
    if (!item)
        return;
    ServicePackages(s_.SharedDataPath).deleteProvider(right_, item->data(Qt::UserRole).toInt());
    // takeItem hands the item over, so it is deleted here after the store has dropped the
    // provider.
    delete lbSzolg->takeItem(lbSzolg->row(item));
    lbSzolg->setFocus();
}

void TfrmSzolgN::btnCsomClick()
{
    {
        // The packages window is closed and destroyed before the current provider is re-read, so
        // the delete button reflects packages added or removed there.
        TfrmSzolg window(s_, rights_, right_, this);
        window.exec();
    }
    lbSzolgClick();
}

}  // namespace klv
