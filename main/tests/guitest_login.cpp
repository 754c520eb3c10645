// The login: a right and a wrong password, an installation without users, the master code, and
// the event log the login dialog writes and trims.
#include "shelltesting.h"

#include "dbstru/klvdbstru.h"
#include "platform/ini/inifile.h"
#include "platform/security/password.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using klv::Database;
using shelltest::ShellTest;

// Fixture for the login tests. It prepares the data folder and its tables, then fixes the clock at
// 8:00 on 2 May 2024, so log timestamps and trimming depend only on the rows a test inserts.
class Login : public ShellTest {
protected:
    Login()
    {
        klv::paths::ensureFolder(data);
        CHKDB_PPPDSCR(data.c_str());
        CHKDB_LOGDB(data.c_str());
        klv::Clock::setNow(klv::DateTime{klv::Date{2024, 5, 2}, klv::Time::fromHms(8, 0, 0)});
    }

    // The level goes to Q2 and the name to Q3. The password is stored only as klv::hashPassword's
    // result, so a login matches only when what is typed hashes the same.
    void addUser(int level, const std::string& name, const std::string& password)
    {
        Database db(data);
        db.execute(R"(INSERT INTO "ppp.db" (Q2, Q3, PASS) VALUES (:l, :n, :p))",
                   {{"l", level}, {"n", name}, {"p", klv::hashPassword(password)}});
    }

    // Opens the login as the start-up does and types into it.
    int login(const std::string& user, const std::string& password)
    {
        // The script's callback runs when execLogin opens its modal window: it fills the name and
        // password and clicks OK. If no window opens, the callback never runs.
        klv::TPasswordDlg& dlg = *loginDialog;
        shelltest::ModalScript modals;
        modals.then([&](QDialog*) {
            dlg.UserName->setText(QString::fromStdString(user));
            dlg.Password->setText(QString::fromStdString(password));
            dlg.OKBtn->click();
        });
        const int level = dlg.execLogin();
        // This holds the object names of the modal windows shown during this call only, replacing
        // the previous login's list.
        seen = modals.seen();
        return level;
    }

    std::vector<std::string> logRows()
    {
        std::vector<std::string> rows;
        Database db(data);
        // A NULL user becomes an empty string, so a row reads like "|Program indítás". Ordering by
        // rowid keeps the order in which the rows were written.
        klv::Statement q = db.prepare(R"(SELECT ifnull(USR, '') || '|' || EVT FROM "log.db" ORDER BY rowid)");
        while (q.next())
            rows.push_back(q.field(0).text());
        return rows;
    }

    std::vector<std::string> seen;
};

TEST_F(Login, RightAndWrongPasswords)
{
    addUser(3, "Kovács Éva", "titok 1");
    addUser(0, "Nulla", "zero");
    createWindows();
    klv::TPasswordDlg& dlg = *loginDialog;
    EXPECT_EQ(dlg.windowTitle(), "Kalvora belépés");

    // The name is trimmed before lookup, and the returned level is the row's Q2 value, 3.
    EXPECT_EQ(login("  Kovács Éva ", "titok 1"), 3) << "blanks around the name do not count";
    EXPECT_EQ(seen, std::vector<std::string>{"PasswordDlg"});
    EXPECT_EQ(mainForm->session().LoggedUser, "Kovács Éva");
    EXPECT_TRUE(notifier.messages().empty());

    struct Case {
        const char* user;
        const char* password;
    };
    // Each case must return kNoAccess, leave no logged user and show exactly one error. Only the
    // successful login writes a log line, so one row remains at the end.
    const Case refused[] = {
        {"Kovács Éva", "titok 2"},
        {"Kovács Éva", " titok 1"},  // the password is compared as typed
        {"Kovács", "titok 1"},
        {"Nulla", "zero"},  // a level-0 row cannot log in
        {"", ""},
    };
    for (const Case& c : refused) {
        notifier.clear();
        EXPECT_EQ(login(c.user, c.password), klv::kNoAccess) << c.user << "/" << c.password;
        EXPECT_EQ(mainForm->session().LoggedUser, "");
        EXPECT_EQ(notifier.texts(), std::vector<std::string>{"Hibás jelszó !"});
    }
    EXPECT_EQ(logRows(), std::vector<std::string>{"Kovács Éva|Belépés."});
}

TEST_F(Login, WithoutUsersNobodyIsAsked)
{
    createWindows();
    // With no users, execLogin grants full access without showing any window and leaves the user
    // empty.
    EXPECT_EQ(login("whoever", "x"), klv::kFullAccess);
    EXPECT_TRUE(seen.empty()) << "no window was shown";
    EXPECT_EQ(mainForm->session().LoggedUser, "");
    loginDialog->Writelog("Program indítás");
    EXPECT_EQ(logRows(), std::vector<std::string>{"|Program indítás"});

    // The same without any users table at all.
    Database(data).dropTable("ppp.db");
    EXPECT_EQ(login("whoever", "x"), klv::kFullAccess);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Login, MasterCodeIsASaltedSettingAndItsUseIsLogged)
{
    addUser(2, "Ági", "pw");
    klv::storeMasterCode(bin + "Kalvora.ini", "135791");
    const std::string stored = klv::IniFile(bin + "Kalvora.ini").readString("MAIN", "MasterCode");
    EXPECT_TRUE(klv::isSaltedPassword(stored));
    EXPECT_EQ(stored.find("135791"), std::string::npos);
    // A five-digit code is refused with std::invalid_argument. The six-digit one was stored
    // salted, never as plain digits.
    EXPECT_THROW(klv::storeMasterCode(bin + "Kalvora.ini", "12345"), std::invalid_argument);

    createWindows();
    // The master code grants full access under any name and is logged without a user. A code one
    // digit off is only a wrong password.
    EXPECT_EQ(login("anybody", "135791"), klv::kFullAccess);
    EXPECT_EQ(mainForm->session().LoggedUser, "");
    EXPECT_EQ(login("Ági", "135790"), klv::kNoAccess);
    EXPECT_EQ(logRows(), std::vector<std::string>{"|Belépés mesterkóddal."});

    // Unset, the code is just a wrong password.
    klv::storeMasterCode(bin + "Kalvora.ini", "");
    // The windows are rebuilt so the dialog reads the cleared setting again.
    closeWindows();
    createWindows();
    EXPECT_EQ(login("anybody", "135791"), klv::kNoAccess);
    // A bare digest in the file is no master code.
    klv::IniFile(bin + "Kalvora.ini").writeString("MAIN", "MasterCode", klv::md5Hex("135791"));
    EXPECT_FALSE(klv::MasterCode::fromIni(bin + "Kalvora.ini").matches("135791"));
}

TEST_F(Login, LogKeepsItsLastThousandDays)
{
    struct Case {
        int spanDays;
        size_t rowsLeft;
    };
    // The last row is at 12:00 on 1 May and now is 8:00 on 2 May. With a span of 1200 days the
    // oldest row goes, leaving 2. A span of 1000 puts it 999 days and 20 hours before now, so it
    // is kept and 3 remain. A span of 1001 drops it again.
    for (const Case c : {Case{1200, 2}, Case{1000, 3}, Case{1001, 2}}) {
        {
            Database db(data);
            db.emptyTable("log.db");
            const klv::DateTime last{klv::Date{2024, 5, 1}, klv::Time::fromHms(12, 0, 0)};
            const klv::DateTime first = last.addSeconds(-int64_t{c.spanDays} * 86400);
            db.execute(R"(INSERT INTO "log.db" (DT, EVT) VALUES (:a, 'oldest'), (:b, 'middle'), (:c, 'last'))",
                       {{"a", first}, {"b", last.addSeconds(-500 * 86400)}, {"c", last}});
        }
        closeWindows();
        createWindows();  // the login dialog trims the log at its creation
        EXPECT_EQ(logRows().size(), c.rowsLeft) << c.spanDays;
    }
}

TEST_F(Login, FailedInsertTurnsTheWriterOff)
{
    createWindows();
    // Without its table the next insert fails and the writer turns logging off for the session.
    // Even after the table is made again, nothing more is written.
    Database(data).dropTable("log.db");
    loginDialog->Writelog("lost");
    EXPECT_TRUE(mainForm->session().LogDisabled());
    CHKDB_LOGDB(data.c_str());
    loginDialog->Writelog("not written either");
    EXPECT_TRUE(logRows().empty());
    EXPECT_TRUE(notifier.messages().empty()) << "the writer shows nothing";
}

}  // namespace

SHELLTEST_MAIN()
