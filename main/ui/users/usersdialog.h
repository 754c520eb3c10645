// TSetPass: the users of the program and the descriptions of the access levels. Passwords are
// kept salted and never shown: a user's password edit starts empty, and a change that does not
// type a new password keeps the old one.
#pragma once

#include "main/core/users/menurights.h"
// moc cannot read the C++20 library headers that the value types bring in.
#ifndef Q_MOC_RUN
#include "main/core/users/userstore.h"
#include "platform/rights/rightproof.h"
#endif

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace klv {

struct MainSettings;
class UserSession;
class WordTable;

class TSetPass : public QDialog {
    Q_OBJECT

public:
    // session: the logged-in level and name, and the event log; shape: the main menu, for the
    // menu rights window.
    TSetPass(MainSettings& settings, UserSession& session, MenuShape shape, RightProof<rights::PasswSet> right,
             QWidget* parent = nullptr);

    void lbUsersClick();
    void seLevelChange(bool byUser);
    void edUserChange();
    void edPassChange();
    void btnNewClick();
    void btnDeleteClick();
    void btnChangeClick();
    void btnLevelClick();
    void btnRightsClick();
    std::string msg(std::string_view key) const;
    const std::string& rememberedName() const { return remembered_; }

    QListWidget* lbUsers = nullptr;
    QLineEdit* edUser = nullptr;
    QLineEdit* edPass = nullptr;
    QLineEdit* edPass2 = nullptr;
    QSpinBox* seLevel = nullptr;
    QLabel* lblLevelKind = nullptr;
    QLineEdit* edDescr = nullptr;
    QPushButton* btnLevel = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnRights = nullptr;
    QPushButton* btnOk = nullptr;

private:
    void fillUsers();
    void followRename(const std::string& oldName, const std::string& newName);
    void replaceInList(const std::string& oldName, const std::string& newName);
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    UserSession& session_;
    UserStore store_;
    MenuShape shape_;
    std::string remembered_;
    bool passwordTyped_ = false;
    bool loading_ = false;
    RightProof<rights::PasswSet> right_;
};

const WordTable& setPassWords();

}  // namespace klv
