#pragma once
// TfrmUsers: the web users ("Felhasználók"): new, rename, delete, password and rights.

#include "web/core/webusers.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace klv::web {

class SessionList;

class TfrmUsers : public QDialog {
    Q_OBJECT

public:
    // sessions: the live sessions, which end with their user (none while the server stops).
    TfrmUsers(std::string dataPath, SessionList* sessions, QWidget* parent = nullptr);

    void FormActivate();
    void lstUsersClick();
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPasswordClick();
    void btnRightsClick();

    QListWidget* lstUsers = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edLogin = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnPassword = nullptr;
    QPushButton* btnRights = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnLoadPins = nullptr;

private:
    void editsChanged();
    bool nameListed() const;
    int selectedUser() const;
    void selectUser(int userId);
    template <class Fn>
    void guarded(Fn fn);

    std::string dataPath_;
    SessionList* sessions_;
};

}  // namespace klv::web
