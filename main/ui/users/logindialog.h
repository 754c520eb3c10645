// TPasswordDlg: the login dialog. It fills in the run's UserSession, whose event-log writer every
// window calls (Writelog).
#pragma once

#include "main/core/users/logincheck.h"
#include "main/core/users/usersession.h"

#include <QDialog>

#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TPasswordDlg : public QDialog {
    Q_OBJECT

public:
    // Creation: the language of the main window, the log trimmed (its errors ignored), the
    // user name preset with the last login.
    TPasswordDlg(const MainSettings& settings, MasterCode masterCode, UserSession& session, QWidget* parent = nullptr);

    // Appends one event row with the logged-in user's name.
    void Writelog(std::string_view text) { session_.Writelog(text); }
    // The login: full access at once where no users exist; otherwise the dialog, one attempt.
    // Returns the session's access level.
    int execLogin();
    // The check behind "&Ok".
    void Checkpass();
    void setLanguage(int languageIndex);
    std::string msg(std::string_view key) const;

    QLineEdit* UserName = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* OKBtn = nullptr;

private:
    void FormActivate();

    UserSession& session_;
    LoginChecker checker_;
    int language_ = 0;
};

const WordTable& passwordWords();

}  // namespace klv
