/*
 * Manages the web users kept in the database at dataPath_. The list shows their names and stores
 * each user's id and login on the item; the edits hold a name and a login, and the buttons are
 * enabled according to the selection and the edits. Each action opens its own Database, calls the
 * user functions and then updates the list item in place instead of reloading the list. Deleting a
 * user also ends that user's live sessions when a session list was given.
 */
#include "web/ui/usersdialog.h"

#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "web/core/sessions.h"
#include "web/core/webtables.h"
#include "web/ui/namedbutton.h"
#include "web/ui/passworddialog.h"
#include "web/ui/rightsdialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv::web {

namespace {

constexpr int kUserIdRole = Qt::UserRole;
constexpr int kLoginRole = Qt::UserRole + 1;

}  // namespace

TfrmUsers::TfrmUsers(std::string dataPath, SessionList* sessions, QWidget* parent)
    : QDialog(parent), dataPath_(std::move(dataPath)), sessions_(sessions)
{
    setObjectName("frmUsers");
    setWindowTitle(QString::fromUtf8("Felhasználók"));
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName("lstUsers");
    edName = new QLineEdit(this);
    edName->setObjectName("edName");
    edName->setMaxLength(50);
    edLogin = new QLineEdit(this);
    edLogin->setObjectName("edLogin");
    edLogin->setMaxLength(kLoginNameWidth);
    btnAdd = namedButton(this, "btnAdd", "&Felvétel");
    btnModify = namedButton(this, "btnModify", "&Módosítás");
    btnDelete = namedButton(this, "btnDelete", "&Törlés");
    btnPassword = namedButton(this, "btnPassword", "Jelszó &váltás...");
    btnRights = namedButton(this, "btnRights", "&Jogosultságok beállítása...");
    btnOk = namedButton(this, "btnOk", "&Ok");
    btnLoadPins = namedButton(this, "btnLoadPins", "&Feltöltés pinkód táblából");
    btnLoadPins->hide();

    // itemClicked fires only on a click, not on setCurrentRow or setCurrentItem, so code that
    // selects a row and wants the edits filled calls lstUsersClick itself, as btnAddClick does.
    connect(lstUsers, &QListWidget::itemClicked, this, [this] { lstUsersClick(); });
    // textEdited fires only while the user types, not on setText, so filling the edits in
    // lstUsersClick does not run editsChanged.
    connect(edName, &QLineEdit::textEdited, this, [this] { editsChanged(); });
    connect(edLogin, &QLineEdit::textEdited, this, [this] { editsChanged(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { btnModifyClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnPassword, &QPushButton::clicked, this, [this] { btnPasswordClick(); });
    connect(btnRights, &QPushButton::clicked, this, [this] { btnRightsClick(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Felhasználó neve:"), edName);
    form->addRow(QString::fromUtf8("Login név:"), edLogin);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnModify, btnDelete, btnPassword, btnRights, btnLoadPins})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QString::fromUtf8("Felhasználók"), this), 0, 0);
    grid->addWidget(lstUsers, 1, 0);
    grid->addLayout(form, 2, 0);
    grid->addLayout(buttons, 1, 1, 2, 1);
    resize(520, 420);
    FormActivate();
}

// Runs fn and shows the message of any std::exception it throws; other exception types pass on,
// and steps done before the throw stay done.
template <class Fn>
void TfrmUsers::guarded(Fn fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmUsers::FormActivate()
{
    guarded([&] {
        lstUsers->clear();
        Database db(dataPath_);
        for (const WebUser& u : listUsers(db)) {
            auto* item = new QListWidgetItem(QString::fromStdString(u.name), lstUsers);
            item->setData(kUserIdRole, u.userId);
            item->setData(kLoginRole, QString::fromStdString(u.login));
        }
    });
    // Runs outside guarded, so the buttons are disabled and the edits cleared even when loading
    // the list failed.
    for (QPushButton* b : {btnAdd, btnModify, btnDelete, btnPassword, btnRights})
        b->setEnabled(false);
    edName->clear();
    edLogin->clear();
}

int TfrmUsers::selectedUser() const
{
    const QListWidgetItem* item = lstUsers->currentItem();
    return item ? item->data(kUserIdRole).toInt() : 0;
}

void TfrmUsers::selectUser(int userId)
{
    // Each matching row is made current in turn, so with duplicates the last one wins; if nothing
    // matches, the current row stays as it was.
    for (int i = 0; i < lstUsers->count(); ++i)
        if (lstUsers->item(i)->data(kUserIdRole).toInt() == userId)
            lstUsers->setCurrentRow(i);
}

// Compares the name edit with each item's text exactly: case-sensitive and without trimming.
bool TfrmUsers::nameListed() const
{
    for (int i = 0; i < lstUsers->count(); ++i)
        if (lstUsers->item(i)->text() == edName->text())
            return true;
    return false;
}

void TfrmUsers::lstUsersClick()
{
    const QListWidgetItem* item = lstUsers->currentItem();
    if (!item)
        return;
    edName->setText(item->text());
    edLogin->setText(item->data(kLoginRole).toString());
    btnDelete->setEnabled(true);
    btnPassword->setEnabled(true);
    btnRights->setEnabled(true);
    btnAdd->setEnabled(false);
    btnModify->setEnabled(false);
}

// Example: after clicking "Kiss Anna", editing only the login keeps the name listed, so Delete and
// Modify are on and Add is off. Typing a new name then makes it unlisted, so Add and Modify are on
// and Delete is off. Modify therefore needs both fields filled, a current user, and either a login
// edit on a listed name or a name edit that makes the name new; sender() tells which edit emitted
// the signal.
void TfrmUsers::editsChanged()
{
    const bool listed = nameListed();
    const bool both = !edName->text().isEmpty() && !edLogin->text().isEmpty();
    btnDelete->setEnabled(listed);
    btnAdd->setEnabled(!listed && both);
    btnModify->setEnabled(both && selectedUser() != 0 && (sender() == edLogin ? listed : !listed));
}

// The password is asked for first, and cancelling adds nothing. The new item is appended at the
// end with the id that addUser returns.
void TfrmUsers::btnAddClick()
{
    TfrmPass pass(this);
    if (pass.exec() != QDialog::Accepted)
        return;
    guarded([&] {
        Database db(dataPath_);
        const int id = addUser(db, edName->text().toStdString(), edLogin->text().toStdString(), pass.password());
        auto* item = new QListWidgetItem(edName->text(), lstUsers);
        item->setData(kUserIdRole, id);
        item->setData(kLoginRole, edLogin->text());
        lstUsers->setCurrentItem(item);
        lstUsersClick();
    });
}

void TfrmUsers::btnModifyClick()
{
    const int id = selectedUser();
    if (id == 0)
        return;
    guarded([&] {
        Database db(dataPath_);
        // The database is changed first, and the item is updated only when renameUser did not
        // throw.
        renameUser(db, id, edName->text().toStdString(), edLogin->text().toStdString());
        QListWidgetItem* item = lstUsers->currentItem();
        item->setText(edName->text());
        item->setData(kLoginRole, edLogin->text());
    });
}

void TfrmUsers::btnDeleteClick()
{
    // The row is taken before deletion so that the row above it, or row 0, can become current
    // afterwards. setCurrentRow does not emit itemClicked, so the edits and buttons keep their
    // previous state.
    const int row = lstUsers->currentRow();
    const int id = selectedUser();
    if (id == 0)
        return;
    guarded([&] {
        Database db(dataPath_);
        deleteUser(db, id);
        if (sessions_)
            sessions_->removeUser(id);
        delete lstUsers->takeItem(row);
        if (lstUsers->count() > 0)
            lstUsers->setCurrentRow(std::max(0, row - 1));
    });
}

void TfrmUsers::btnPasswordClick()
{
    const int id = selectedUser();
    if (id == 0)
        return;
    TfrmPass pass(this);
    if (pass.exec() != QDialog::Accepted)
        return;
    guarded([&] {
        Database db(dataPath_);
        setPassword(db, id, pass.password());
    });
}

void TfrmUsers::btnRightsClick()
{
    const int id = selectedUser();
    if (id == 0)
        return;
    TfrmRights rights(dataPath_, id, this);
    if (rights.found())
        rights.exec();
}

}  // namespace klv::web
