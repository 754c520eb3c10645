#pragma once
// The windows of the master data under test: the program's start-up windows on a data folder of
// their own, a first site, full rights, and helpers that type as the user does and read tables.

#include "main/tests/masterdata/masterdatafixture.h"
#include "main/tests/shelltesting.h"

#include "main/core/settings/mainsettings.h"

#include <QLineEdit>

namespace mdtest {

class MasterDataWindowTest : public shelltest::ShellTest {
protected:
    MasterDataWindowTest()
    {
        notifier.queueText("Helyi");
        notifier.queueText("Teszt Kft.");
        shelltest::ModalScript modals;
        createWindows();
        mainForm->session().AccessLevel = klv::kFullAccess;
        showAndActivate();
        notifier.clear();
    }

    // Types a text into an edit as the user does, over what it held (the edit's change handlers
    // run at every key).
    static void type(QLineEdit* edit, const QString& text) { input::retype(edit, text); }

    std::vector<std::string> rows(const std::string& dir, const std::string& sql) { return rowsOf(dir, sql); }
    klv::MainSettings& settings() { return mainForm->settings(); }
    std::string site() { return settings().SiteDataPath; }
};

}  // namespace mdtest
