/*
 * Builds a dialog over the profiles kept in the shared data folder's database. It shows a list of
 * profile names, a name field, and buttons to edit a profile's column view, create a profile from
 * defaults or as a clone, and delete one. Each list item keeps its profile id in an item role, so
 * the handlers work by id and not by name. Every handler opens its own Database on the shared
 * folder for that one action. Clicking a profile enables editing and deletion. Typing a name
 * enables creation only while no profile of that name exists.
 */
#include "main/ui/lists/profilemanager.h"

#include "main/core/lists/filterprofiles.h"
#include "main/ui/lists/fieldchooser.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

namespace {
// Role under which each list item keeps its profile id; selectedId reads it back.
constexpr int kIdRole = Qt::UserRole + 1;
}

const WordTable& profileManagerWords()
{
    // Built once, on the first call, and shared after that. run looks up the keys of Refused
    // errors in this same table through msg.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Profil kezelő", "Profile management", ""},
        {"lblProfiles", "&Profilok", "&Profiles", ""},
        {"lblName", "&Neve:", "Descri&ption", ""},
        {"btnColumns", "&Oszlopok", "&Columns", ""},
        {"btnNewDefault", "Új (&alap)", "&New (default)", ""},
        {"btnNewClone", "Új (&klónozva)", "New (&create from)", ""},
        {"btnDelete", "Profil &eltávolítása", "&Delete profile", ""},
        {"btnOk", "&Ok", "&Ok", "&Ok"},
    });
    return table;
}

TfrmProfile::TfrmProfile(std::string sharedFolder, int languageIndex, QWidget* parent)
    : QDialog(parent), sharedFolder_(std::move(sharedFolder)), language_(languageIndex)
{
    setObjectName("frmProfile");
    auto* lblProfiles = new QLabel(this);
    lblProfiles->setObjectName("lblProfiles");
    lbProfiles = new QListWidget(this);
    lbProfiles->setObjectName("lbProfiles");
    lblProfiles->setBuddy(lbProfiles);
    auto* lblName = new QLabel(this);
    lblName->setObjectName("lblName");
    edName = new QLineEdit(this);
    edName->setObjectName("edName");
    // Profile names are capped at 30 characters, the same cap the report window puts on its
    // profile box.
    edName->setMaxLength(30);
    lblName->setBuddy(edName);
    // Makes a command button that starts disabled. Its click runs the member handler through run,
    // so a Refused thrown inside is shown as an error and does not leave the slot.
    const auto button = [this](const char* name, void (TfrmProfile::*handler)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
        return b;
    };
    btnColumns = button("btnColumns", &TfrmProfile::btnColumnsClick);
    btnNewDefault = button("btnNewDefault", &TfrmProfile::btnNewDefaultClick);
    btnNewClone = button("btnNewClone", &TfrmProfile::btnNewCloneClick);
    btnDelete = button("btnDelete", &TfrmProfile::btnDeleteClick);
    auto* ok = new QPushButton(this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Goes straight to the handler without run, since lbProfilesClick only sets widgets.
    connect(lbProfiles, &QListWidget::itemClicked, this, [this] { lbProfilesClick(); });
    connect(edName, &QLineEdit::textEdited, this, [this] { run([this] { edNameChange(); }); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnColumns, btnNewDefault, btnNewClone, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* left = new QVBoxLayout;
    left->addWidget(lblProfiles);
    left->addWidget(lbProfiles, 1);
    left->addWidget(lblName);
    left->addWidget(edName);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(460, 360);
    // The word table's keys are the object names set above, so renaming a control means renaming
    // its row too.
    profileManagerWords().apply(this, language_);

    Database db(sharedFolder_);
    for (const lists::ProfileName& p : lists::profileNamesByName(db))
        addProfile(p.name, p.id);
    // Starts blank, so every command button stays disabled until a profile is clicked or a name is
    // typed.
    edName->clear();
}

std::string TfrmProfile::msg(std::string_view key) const { return profileManagerWords().text(key, language_); }

// A Refused carries a word key and a detail. The key is translated in this window's language and
// the detail is appended. Any other exception is left to runShowingErrors.
void TfrmProfile::run(const std::function<void()>& handler)
{
    runShowingErrors([&] {
        try {
            handler();
        } catch (const Refused& r) {
            showError(msg(r.key()) + r.detail());
        }
    });
}

void TfrmProfile::addProfile(const std::string& name, int id)
{
    auto* item = new QListWidgetItem(QString::fromStdString(name), lbProfiles);
    item->setData(kIdRole, id);
}

int TfrmProfile::selectedId() const
{
    const QListWidgetItem* item = lbProfiles->currentItem();
    // -1 when no row is current. Every handler that needs a profile returns early on it.
    return item ? item->data(kIdRole).toInt() : -1;
}

void TfrmProfile::lbProfilesClick()
{
    if (!lbProfiles->currentItem())
        return;
    edName->setText(lbProfiles->currentItem()->text());
    // Deletion is offered only while at least two profiles remain, so the last one cannot be
    // removed from here. The creation buttons go off because the shown name now belongs to an
    // existing profile.
    btnDelete->setEnabled(lbProfiles->count() > 1);
    btnColumns->setEnabled(true);
    btnNewDefault->setEnabled(false);
    btnNewClone->setEnabled(false);
}

// Decides by counting profiles with the typed name. A known name allows only column editing, and a
// new name allows only the two kinds of creation. The delete button keeps whatever the last click
// left it.
void TfrmProfile::edNameChange()
{
    Database db(sharedFolder_);
    const bool known = lists::profileCount(db, edName->text().toStdString()) > 0;
    btnColumns->setEnabled(known);
    btnNewDefault->setEnabled(!known);
    btnNewClone->setEnabled(!known);
}

// Loads the selected profile's column view, or the natural view when none is stored, into the
// field chooser. Column k goes in as item code "I"+k with caption key "@cF"+k, in index order. The
// row each item comes back in becomes that column's position.
void TfrmProfile::btnColumnsClick()
{
    const int id = selectedId();
    if (id < 0)
        return;
    Database db(sharedFolder_);
    const lists::ColumnView view = lists::readColumnView(db, id).value_or(lists::ColumnView::natural());
    TfrmSetField chooser(language_, this);
    for (int k = 0; k < lists::kListColumnCount; ++k)
        chooser.FillList(chooser.msg("@cF" + std::to_string(k)), "I" + std::to_string(k),
                         view.visible[static_cast<size_t>(k)]);
    chooser.chkExtn->setChecked(view.extn);
    chooser.chkPinn->setChecked(view.pinn);
    chooser.chkPinSz->setVisible(false);
    if (chooser.exec() != QDialog::Accepted)
        return;
    lists::ColumnView changed = view;
    for (int i = 0; i < chooser.count(); ++i) {
        std::string field;
        const bool visible = chooser.GetChkList(i, field);
        // Drops the leading "I" to get the column back. For example, "I12" returned in row 0 gives
        // column 12 position 0.
        const size_t k = static_cast<size_t>(std::stoi(field.substr(1)));
        changed.position[k] = i;
        changed.visible[k] = visible;
    }
    changed.extn = chooser.chkExtn->isChecked();
    changed.pinn = chooser.chkPinn->isChecked();
    // Only an accepted chooser reaches this; Cancel leaves the stored view untouched.
    lists::writeColumnView(db, id, changed, false);
}

// Lists the new profile under the id the database returns. edNameChange then finds the name known,
// which turns creation off and column editing on.
void TfrmProfile::btnNewDefaultClick()
{
    const std::string name = edName->text().toStdString();
    Database db(sharedFolder_);
    addProfile(name, lists::createDefaultProfile(db, name));
    edNameChange();
}

// Clones the currently selected profile under the typed name; with no current row nothing happens.
void TfrmProfile::btnNewCloneClick()
{
    const int source = selectedId();
    if (source < 0)
        return;
    const std::string name = edName->text().toStdString();
    Database db(sharedFolder_);
    addProfile(name, lists::cloneProfile(db, source, name));
    edNameChange();
}

// Checks again that more than one profile is left, then deletes the database row before the list
// item. Both buttons stay off until another profile is clicked.
void TfrmProfile::btnDeleteClick()
{
    const int id = selectedId();
    if (id < 0 || lbProfiles->count() <= 1)
        return;
    Database db(sharedFolder_);
    lists::deleteProfile(db, id);
    delete lbProfiles->takeItem(lbProfiles->currentRow());
    btnDelete->setEnabled(false);
    btnColumns->setEnabled(false);
}

}  // namespace klv
