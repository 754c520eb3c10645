#pragma once
// Window tests of the call lists: a site with its tables (ListSite), the settings and session the
// windows receive, saved lists written straight into the LST folder, and waits with deadlines.

#include "main/core/lists/listinfo.h"
#include "main/core/lists/savedlists.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/usersession.h"
#include "main/tests/liststesting.h"

#include "platform/notify/scriptednotifier.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace liststest {

// Waits on the event loop until the condition holds; false when 10 seconds pass first.
inline bool waitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The information row of a saved list of March 2024: its type letter, unit, net total and
// number of calls.
inline klv::lists::ListInfo marchListInfo(const char* lt, const std::string& unit, double ne, int rs)
{
    klv::lists::ListInfo i;
    i.lt = lt;
    i.unit = unit;
    i.ki = klv::DateTime{klv::Date{2024, 3, 1}, {}};
    i.vi = klv::DateTime{klv::Date{2024, 3, 31}, klv::Time::fromHms(23, 59, 0)};
    i.ne = ne;
    i.rs = rs;
    return i;
}

// Runs work on the event loop as soon as the modal dialog of that object name is up.
inline void whenModal(const char* name, std::function<void(QWidget*)> work)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(timer, &QTimer::timeout, [timer, name, work, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            work(modal);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog " << name << " never came up";
            if (modal)
                modal->close();
        }
    });
    timer->start();
}

class ListWindowTest : public ListSite {
protected:
    klv::ScriptedNotifier notifier;
    std::string bin = tmp.sub("bin");
    klv::MainSettings settings;
    klv::UserSession session{shared};
    int reporterCount = 0;

    ListWindowTest()
    {
        // The windows' own paths to other windows answer to the user's rights: all of them here.
        session.AccessLevel = klv::kFullAccess;
        settings.ExeDir = bin;
        settings.SharedDataPath = shared;
        settings.SiteDataPath = site;
        settings.CurSysName = "Site one";
        settings.VatPercent = 27;
        CHKDB_LOGDB(shared.c_str());
        CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", true);
        CHKDB_INFO(site.c_str(), "gyujto.db");
    }

    // A saved list in the LST folder: its calls, information row and units file.
    void savedList(const std::string& name, const std::vector<Call>& calls, const klv::lists::ListInfo& info,
                   const std::string& units = "[100] Anna\r\n")
    {
        {
            klv::Database db(site);
            klv::lists::SavedListWriter writer(db, lst, klv::lists::ListReplace::Yes);
            writer.begin(name);
            writer.writeInfo(info);
            writer.publishText(units.empty() ? std::nullopt : std::optional(units));
        }
        klv::Database list = klv::Database::openFile(lst + klv::lists::listStoreFile(name));
        klv::Transaction tx(list);
        for (const Call& c : calls)
            insertCall(list, klv::lists::kListTable, c, true);
        tx.commit();
    }
};

}  // namespace liststest

#define LISTS_GUI_MAIN()                                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        ::testing::InitGoogleTest(&argc, argv);                                                                        \
        return RUN_ALL_TESTS();                                                                                        \
    }
