#pragma once
// TPasswordDlg: the login dialog and, for the whole run, the owner of the event-log writer that
// every window calls (Writelog).

#include "main/shell/eventlog.h"
#include "main/shell/logincheck.h"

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
    TPasswordDlg(const MainSettings& settings, MasterCode masterCode, QWidget* parent = nullptr);

    int AccessLevel = kNoAccess;  // 0 not logged in, 1..10 a user's level, 255 full access
    std::string LoggedUser;       // the trimmed name of the last successful login
    bool LogDisabled() const { return log_.disabled(); }

    // Appends one event row with the logged-in user's name.
    void Writelog(std::string_view text);
    // The login: full access at once where no users exist; otherwise the dialog, one attempt.
    // Returns AccessLevel.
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

    EventLog log_;
    LoginChecker checker_;
    int language_ = 0;
};

extern TPasswordDlg* PasswordDlg;

const WordTable& passwordWords();

}  // namespace klv
