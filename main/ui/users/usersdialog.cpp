/*
 * Manages the login users and the descriptions of the access levels through a user store in the
 * shared data folder. The store is built with the session's access level and the login name.
 * Opening logs the visit, makes sure the store's tables exist and lists the users. Choosing a user
 * in the list keeps its name in remembered_ and loads its level. edUserChange and edPassChange
 * then enable New, Delete, Change and the level-save button from the typed name, the remembered
 * name and whether a password was typed. Each button writes through the store with the PasswSet
 * proof, then keeps the list, remembered_ and the logged-in name in step.
 */
#include "main/ui/users/usersdialog.h"

#include "main/core/settings/mainsettings.h"
#include "main/core/users/logincheck.h"
#include "main/core/users/usersession.h"
#include "main/ui/users/menurightsdialog.h"
#include "platform/notify/notifier.h"
#include "platform/text/trim.h"
#include "platform/words/wordtable.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace klv {

const WordTable& setPassWords()
{
    static const WordTable table{
        {"%Form%", "Felhasználók", "Users", ""},
        {"lblUsers", "Felhasználók:", "Users:", ""},
        {"lblUser", "Felhasználónév:", "User name:", ""},
        {"lblPass", "Jelszó:", "Password:", ""},
        {"lblPass2", "Újra:", "Again:", ""},
        {"lblLevel", "Jogosultság:", "Rights:", ""},
        {"lblDescr", "Leírás:", "Description:", ""},
        {"btnNew", "Új &felhasználó", "New &User", ""},
        {"btnDelete", "&Törlés", "&Erase", ""},
        {"btnChange", "&Jelszó csere", "&Change password", ""},
        {"btnRights", "&Menüpontok engedélyezése", "Define rights", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"btnLevel.Hint", "Jogosultság, név és leírás mentése", "Save rights, name and description", ""},
        {"@cPassDifer", "A kétszer beírt jelszó nem egyezik !", "Passwords does not match !", ""},
        {"@cAdmin", "Admin", "Admin", ""},
        {"@cNormal", "Normal", "Normal", ""},
    };
    return table;
}

TSetPass::TSetPass(MainSettings& settings, UserSession& session, MenuShape shape, RightProof<rights::PasswSet> proof,
                   QWidget* parent)
    : QDialog(parent),
      s_(settings),
      session_(session),
      store_(settings.SharedDataPath, session.AccessLevel, settings.LoginName),
      shape_(std::move(shape)),
      right_(proof)
{
    setObjectName("SetPass");
    setModal(true);

    auto* lblUsers = new QLabel(this);
    lblUsers->setObjectName("lblUsers");
    lbUsers = new QListWidget(this);
    lbUsers->setObjectName("lbUsers");
    lbUsers->setSortingEnabled(true);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    edUser = new QLineEdit(this);
    edUser->setObjectName("edUser");
    edUser->setMaxLength(40);
    edPass = new QLineEdit(this);
    edPass->setObjectName("edPass");
    edPass->setEchoMode(QLineEdit::Password);
    edPass2 = new QLineEdit(this);
    edPass2->setObjectName("edPass2");
    edPass2->setEchoMode(QLineEdit::Password);
    seLevel = new QSpinBox(this);
    seLevel->setObjectName("seLevel");
    // Levels run from 1 to kAdminLevel, and the spin box starts at the administrator's level.
    seLevel->setRange(1, kAdminLevel);
    seLevel->setValue(kAdminLevel);
    lblLevelKind = new QLabel(this);
    lblLevelKind->setObjectName("lblLevelKind");
    edDescr = new QLineEdit(this);
    edDescr->setObjectName("edDescr");
    edDescr->setMaxLength(255);
    // The level-save button stays off until the description is edited, the user changes the level,
    // or edUserChange finds a typed rename.
    btnLevel = new QPushButton("...", this);
    btnLevel->setObjectName("btnLevel");
    btnLevel->setEnabled(false);
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        return b;
    };
    btnNew = button("btnNew");
    btnDelete = button("btnDelete");
    btnChange = button("btnChange");
    btnRights = button("btnRights");
    btnOk = button("btnOk");
    btnOk->setDefault(true);
    // New, Delete and Change wait for a choice in the list or a typed name.
    for (QPushButton* b : {btnNew, btnDelete, btnChange})
        b->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(label("lblUser"), edUser);
    form->addRow(label("lblPass"), edPass);
    form->addRow(label("lblPass2"), edPass2);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(seLevel);
    levelRow->addWidget(lblLevelKind, 1);
    form->addRow(label("lblLevel"), levelRow);
    auto* descrRow = new QHBoxLayout;
    descrRow->addWidget(edDescr, 1);
    descrRow->addWidget(btnLevel);
    form->addRow(label("lblDescr"), descrRow);
    auto* left = new QVBoxLayout;
    left->addWidget(lblUsers);
    left->addWidget(lbUsers, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(14);
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnNew, btnDelete, btnChange, btnRights})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    resize(640, 340);

    // Every handler runs through run, so an exception from the store is shown as a message.
    connect(lbUsers, &QListWidget::currentItemChanged, this, [this] { run([this] { lbUsersClick(); }); });
    // loading_ marks a level set by the code. Only a change made by the user enables the
    // level-save button.
    connect(seLevel, &QSpinBox::valueChanged, this, [this] { run([this] { seLevelChange(!loading_); }); });
    connect(edDescr, &QLineEdit::textEdited, this, [this] { btnLevel->setEnabled(true); });
    // textChanged also fires when the code sets the name, so the buttons follow every change of
    // it.
    connect(edUser, &QLineEdit::textChanged, this, [this] { run([this] { edUserChange(); }); });
    // textEdited fires only on typing, so passwordTyped_ is never set when the code clears the
    // fields.
    connect(edPass, &QLineEdit::textEdited, this, [this] {
        passwordTyped_ = true;
        run([this] { edPassChange(); });
    });
    connect(edPass2, &QLineEdit::textEdited, this, [this] {
        passwordTyped_ = true;
        run([this] { edPassChange(); });
    });
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { run([this] { btnDeleteClick(); }); });
    connect(btnChange, &QPushButton::clicked, this, [this] { run([this] { btnChangeClick(); }); });
    connect(btnLevel, &QPushButton::clicked, this, [this] { run([this] { btnLevelClick(); }); });
    connect(btnRights, &QPushButton::clicked, this, [this] { run([this] { btnRightsClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    setPassWords().apply(this, s_.LanguageIndex);

    // Opening.
    session_.Writelog("Jelszó beállítások");
    // The tables must exist before fillUsers reads them.
    store_.ensureTables(right_);
    // A user who is not an administrator cannot change a level or open the menu rights.
    if (!store_.isAdmin()) {
        seLevel->setEnabled(false);
        btnRights->setEnabled(false);
    }
    fillUsers();
    // The starting level's description is loaded without enabling the level-save button.
    loading_ = true;
    seLevelChange(false);
    loading_ = false;
}

std::string TSetPass::msg(std::string_view key) const { return setPassWords().text(key, s_.LanguageIndex); }

void TSetPass::run(const std::function<void()>& handler) { runShowingErrors(handler); }

void TSetPass::fillUsers()
{
    // Without the blocker, clearing the list would emit currentItemChanged and run lbUsersClick.
    const QSignalBlocker block(lbUsers);
    lbUsers->clear();
    for (const UserRow& u : store_.users())
        lbUsers->addItem(QString::fromStdString(u.name));
}

void TSetPass::lbUsersClick()
{
    QListWidgetItem* item = lbUsers->currentItem();
    if (!item)
        return;
    remembered_ = item->text().toStdString();
    const auto row = store_.user(remembered_);
    loading_ = true;
    // When no row is found the level stays unchanged. clamp keeps a stored 0 at 1 and any level
    // above the administrator's at kAdminLevel.
    if (row)
        seLevel->setValue(std::clamp(row->level, 1, kAdminLevel));
    // setText already triggers edUserChange through textChanged, while passwordTyped_ may still be
    // true. The call at the end recomputes the buttons from the final state.
    edUser->setText(QString::fromStdString(remembered_));
    // The stored password is never shown: the edits start empty.
    edPass->clear();
    edPass2->clear();
    passwordTyped_ = false;
    seLevelChange(false);
    loading_ = false;
    edUserChange();
}

void TSetPass::seLevelChange(bool byUser)
{
    edDescr->setText(QString::fromStdString(store_.description(seLevel->value())));
    if (byUser)
        btnLevel->setEnabled(true);
    lblLevelKind->setText(QString::fromStdString(msg(seLevel->value() == kAdminLevel ? "@cAdmin" : "@cNormal")));
}

void TSetPass::edUserChange()
{
    const std::string name(trimBlanks(edUser->text().toStdString()));
    const int n = store_.countNamed(name);
    const bool same = name == remembered_ && !remembered_.empty();
    // For example, with "anna" remembered and "anna" typed, same is true and n is 1: Delete is on,
    // Change is on only after a password is typed, and New and the level button are off. Typing an
    // unused name "bob" gives n = 0: New turns on for an administrator, and Change (with a typed
    // password) and the level button turn on as a rename. Typing another existing name turns all
    // of them off except Delete, which follows same.
    btnNew->setEnabled(store_.isAdmin() && n == 0 && !same && !name.empty());
    btnDelete->setEnabled(same);
    btnChange->setEnabled(passwordTyped_ && !remembered_.empty() && (n == 0 || same));
    btnLevel->setEnabled(!remembered_.empty() && n == 0 && !same);
}

void TSetPass::edPassChange()
{
    const std::string name(trimBlanks(edUser->text().toStdString()));
    // Typing a password only allows Change when the name field still holds the remembered user.
    btnChange->setEnabled(passwordTyped_ && !remembered_.empty() && name == remembered_);
}

void TSetPass::btnNewClick()
{
    const std::string name(trimBlanks(edUser->text().toStdString()));
    edUser->setText(QString::fromStdString(name));
    if (name.empty())
        return;
    // When the two passwords differ, the error is shown and the fields are kept for correction.
    if (edPass->text() != edPass2->text()) {
        showError(msg("@cPassDifer"));
    } else {
        // The list gains an item only when createOrReplace reports true. Sorting is on, so the new
        // name takes its place in order.
        if (store_.createOrReplace(right_, name, edPass->text().toStdString(), seLevel->value()))
            lbUsers->addItem(QString::fromStdString(name));
        // The description belongs to the level, not to the user, so it is saved for the chosen
        // level.
        store_.setDescription(right_, seLevel->value(), std::string(trimBlanks(edDescr->text().toStdString())));
        // Going back to level 1 under loading_ loads that level's description without enabling the
        // level-save button.
        loading_ = true;
        seLevel->setValue(1);
        loading_ = false;
        edUser->clear();
        edPass->clear();
        edPass2->clear();
        passwordTyped_ = false;
    }
    edUser->setFocus();
    // After either outcome the buttons stay off until the next typing.
    for (QPushButton* b : {btnNew, btnDelete, btnChange})
        b->setEnabled(false);
}

void TSetPass::btnDeleteClick()
{
    if (remembered_.empty())
        return;
    store_.remove(right_, remembered_);
    const auto items = lbUsers->findItems(QString::fromStdString(remembered_), Qt::MatchExactly);
    // Every exact match is removed from the list. takeItem hands the item over, and delete frees
    // it.
    for (QListWidgetItem* item : items)
        delete lbUsers->takeItem(lbUsers->row(item));
    remembered_.clear();
    // The blocker keeps the cleared name from running edUserChange; the buttons are switched off
    // directly below.
    const QSignalBlocker block(edUser);
    edUser->clear();
    edPass->clear();
    edPass2->clear();
    passwordTyped_ = false;
    for (QPushButton* b : {btnNew, btnDelete, btnChange})
        b->setEnabled(false);
}

void TSetPass::btnChangeClick()
{
    if (remembered_.empty())
        return;
    if (edPass->text() != edPass2->text()) {
        showError(msg("@cPassDifer"));
        return;
    }
    const std::string name(trimBlanks(edUser->text().toStdString()));
    // Only a typed password replaces the stored one.
    std::optional<std::string> password;
    // Without a typed password, nullopt keeps the stored one while the name and level change.
    if (passwordTyped_)
        password = edPass->text().toStdString();
    const std::string old = remembered_;
    // The remembered name is the key, so typing a different name renames that user.
    store_.update(right_, old, name, seLevel->value(), password);
    store_.setDescription(right_, seLevel->value(), std::string(trimBlanks(edDescr->text().toStdString())));
    followRename(old, name);
    replaceInList(old, name);
    passwordTyped_ = false;
    edPass->clear();
    edPass2->clear();
    btnNew->setEnabled(false);
    btnChange->setEnabled(false);
}

void TSetPass::btnLevelClick()
{
    if (remembered_.empty())
        return;
    const std::string name(trimBlanks(edUser->text().toStdString()));
    const std::string old = remembered_;
    // The password is left as stored; only the name, level and description change.
    store_.update(right_, old, name, seLevel->value(), std::nullopt);
    store_.setDescription(right_, seLevel->value(), std::string(trimBlanks(edDescr->text().toStdString())));
    replaceInList(old, name);
    followRename(old, name);
    btnLevel->setEnabled(false);
}

void TSetPass::btnRightsClick()
{
    // The menu rights are the administrator's, whatever the button shows.
    if (!store_.isAdmin())
        return;
    // The menu rights dialog gets the same menu shape, folder, language and proof, and runs
    // modally over this one.
    TSetMenu rights(shape_, s_.SharedDataPath, s_.LanguageIndex, right_, this);
    rights.exec();
}

void TSetPass::followRename(const std::string& oldName, const std::string& newName)
{
    remembered_ = newName;
    // Renaming the login name also changes the settings' LoginName, and the session's user when it
    // is the one renamed.
    if (oldName == s_.LoginName) {
        s_.LoginName = newName;
        // The log and the next activation take the logged-in name from the login.
        if (session_.LoggedUser == oldName)
            session_.LoggedUser = newName;
    }
}

void TSetPass::replaceInList(const std::string& oldName, const std::string& newName)
{
    // The blocker stops the rename and the re-sort from emitting currentItemChanged. sortItems
    // puts a renamed user back in order.
    const QSignalBlocker block(lbUsers);
    for (QListWidgetItem* item : lbUsers->findItems(QString::fromStdString(oldName), Qt::MatchExactly))
        item->setText(QString::fromStdString(newName));
    lbUsers->sortItems();
}

}  // namespace klv
