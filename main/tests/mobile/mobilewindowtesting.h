#pragma once
// The mobile windows under test: the mobile site with its tables, the settings the windows read,
// scripted messages, and a QApplication of the offscreen platform.

#include "main/tests/mobile/mobiletesting.h"

#include "main/core/settings/mainsettings.h"
#include "platform/notify/scriptednotifier.h"

#include "main/ui/mobile/billimportwindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace mobiletest {

class MobileWindowTest : public MobileSite {
protected:
    klv::MainSettings settings;
    klv::ScriptedNotifier notifier;

    MobileWindowTest()
    {
        settings.ExeDir = tmp.sub("bin");
        settings.SharedDataPath = shared;
        settings.SiteDataPath = site;
    }

    // Runs an import window as its user does: it asks for its file at once; once the import has
    // ended (its report shown), atEnd looks at it and "Bezárás" closes it. Fails after ten
    // seconds without an end.
    static int runImport(klv::BillImportWindow& window, const std::function<void()>& atEnd = {})
    {
        QDeadlineTimer deadline(10000);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!window.isVisible())
                return;
            if (window.lblResult->isVisible()) {
                poll.stop();
                if (atEnd)
                    atEnd();
                window.btnCancel->click();
            } else if (deadline.hasExpired()) {
                poll.stop();
                ADD_FAILURE() << "the import did not end";
                window.reject();
            }
        });
        poll.start(20);
        return window.exec();
    }

    void item(const std::string& device, const klv::DateTime& time, const std::string& called, double net,
              const std::string& service = "Hívás")
    {
        klv::Database(site).execute(
            "INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, HIVASTIPUS, IDOPONT, SZ_EGYS, M_EGYS, HIVOTT_SZ, ORSZAG, SZOLGALTAT, "
            "NETTO_DIJ, HIVOTT_TIP) VALUES (:d, 'Hang', :t, '1:00', 'p:mp', :c, 'Magyarország', :s, :n, 'I')",
            {{"d", device}, {"t", time.dayNumber()}, {"c", called}, {"s", service}, {"n", net}});
    }
    void device(const std::string& number, const std::string& owner, bool pin = false)
    {
        klv::Database(site).execute("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO) VALUES "
                                    "(NULLIF(:o, ''), :d, :r, 'I')",
                                    {{"o", owner}, {"d", number}, {"r", pin ? "P" : "M"}});
    }
    void extension(const std::string& code, const std::string& name)
    {
        klv::Database(site).execute("INSERT INTO \"mellek.dbf\" (MELLEK, NEV, Valid) VALUES (:c, :n, '2200-12-31')",
                                    {{"c", code}, {"n", name}});
    }
    void pin(const std::string& code, const std::string& name)
    {
        klv::Database(site).execute("INSERT INTO \"pinkod.dbf\" (KOD, NEV) VALUES (:c, :n)",
                                    {{"c", code}, {"n", name}});
    }
};

}  // namespace mobiletest
