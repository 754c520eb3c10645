/*
 * Builds the login dialog and runs one login attempt against the users kept in the shared data
 * folder. The result is written into the UserSession the caller passes in. execLogin first clears
 * the session. It then grants full access at once when LoginChecker reports no users; otherwise it
 * shows the modal dialog, whose Ok button runs Checkpass and closes the dialog whatever the
 * outcome. The access level left in the session is what execLogin returns.
 */
#include "main/ui/users/logindialog.h"

#include "main/core/settings/mainsettings.h"
#include "main/ui/common/programicon.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdio>

namespace klv {

// Each row is a key followed by one text per language column. The widget keys match the object
// names given in the constructor; the @ keys are messages read through msg.
const WordTable& passwordWords()
{
    static const WordTable table{
        {"%Form%", "Kalvora belépés", "Kalvora login", ""},
        {"lblUser", "Felhasználó:", "User:", ""},
        {"lblPassword", "Jelszó:", "Password:", ""},
        {"OKBtn", "&Ok", "&Ok", ""},
        {"@cWrongPass", "Hibás jelszó !", "Wrong password !", ""},
        {"@cLogEnter", "Belépés.", "Login.", ""},
        {"@cLogMaster", "Belépés mesterkóddal.", "Login with the master code.", ""},
    };
    return table;
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the default window
// buttons.
TPasswordDlg::TPasswordDlg(const MainSettings& settings, MasterCode masterCode, UserSession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      session_(session),
      checker_(settings.SharedDataPath, std::move(masterCode))
{
    setObjectName("PasswordDlg");
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* lblUser = new QLabel(this);
    lblUser->setObjectName("lblUser");
    UserName = new QLineEdit(this);
    UserName->setObjectName("UserName");
    UserName->setMaxLength(40);
    lblUser->setBuddy(UserName);
    auto* lblPassword = new QLabel(this);
    lblPassword->setObjectName("lblPassword");
    Password = new QLineEdit(this);
    Password->setObjectName("Password");
    Password->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(Password);
    form->addRow(lblUser, UserName);
    form->addRow(lblPassword, Password);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    fields->addWidget(icon);
    fields->addLayout(form, 1);

    auto* buttons = new QDialogButtonBox(this);
    // The text is left empty here; setLanguage fills it from the OKBtn row.
    OKBtn = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    // The dialog closes after a single check even when the password is wrong, so one failed
    // attempt ends the login at kNoAccess.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Checkpass();
        accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(14);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    setMinimumWidth(360);

    // This runs after every widget has its object name, so the word table can reach them all.
    setLanguage(settings.LanguageIndex);
    try {
        EventLog::trim(settings.SharedDataPath);
    } catch (const std::exception& e) {
        // Trimming is upkeep: a locked or damaged log is no reason to stop the start.
        std::fprintf(stderr, "log.db: %s\n", e.what());
    }
    UserName->setText(QString::fromStdString(settings.LoginName));
}

void TPasswordDlg::setLanguage(int languageIndex)
{
    language_ = languageIndex;
    passwordWords().apply(this, languageIndex);
}

std::string TPasswordDlg::msg(std::string_view key) const { return passwordWords().text(key, language_); }

void TPasswordDlg::FormActivate()
{
    session_.LoggedUser.clear();
    session_.AccessLevel = kNoAccess;
}

int TPasswordDlg::execLogin()
{
    // The reset means that closing the dialog without Ok, or a failed check, returns kNoAccess
    // rather than a level left over from an earlier login.
    FormActivate();
    if (!checker_.hasUsers()) {
        session_.AccessLevel = kFullAccess;
        return session_.AccessLevel;
    }
    // The password field is cleared on every call. The focus goes to it when a user name is
    // already preset.
    Password->clear();
    if (UserName->text().isEmpty())
        UserName->setFocus();
    else
        Password->setFocus();
    exec();
    return session_.AccessLevel;
}

void TPasswordDlg::Checkpass()
{
    LoginResult result;
    try {
        result = checker_.check(UserName->text().toStdString(), Password->text().toStdString());
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    session_.AccessLevel = result.level;
    // A master-code login keeps no user name, so its log row is written with an empty logged user.
    if (result.byMasterCode) {
        session_.LoggedUser.clear();
        Writelog(msg("@cLogMaster"));
        return;
    }
    if (session_.AccessLevel != kNoAccess) {
        session_.LoggedUser = result.user;
        Writelog(msg("@cLogEnter"));
    } else {
        showError(msg("@cWrongPass"));
    }
}

}  // namespace klv
