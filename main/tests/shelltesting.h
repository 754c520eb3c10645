// Test support for the windows of the desktop program: a program folder and data folder of
// their own, scripted messages, the real table checks, a pricing stand-in, and the modal
// dialogs a test answers.
#pragma once

#include "main/app/dbstrubinding.h"
#include "main/app/mainwindow.h"
#include "main/app/startup.h"
#include "main/core/calls/datamodule.h"
#include "main/ui/users/logindialog.h"
#include "testsupport/gui/widgetinput.h"

#include "common/clock.h"
#include "platform/fs/paths.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/registry/registry.h"
#include "platform/store/database.h"
#include "testsupport/datafolder.h"
#include "testsupport/tablerows.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace shelltest {

using input::ModalScript;

class PricingStandIn : public klv::Pricing {
public:
    struct Call {
        bool showForm;
        bool showCancel;
        bool newData;
        int32_t sysId;
        std::string workTable;
    };
    bool Calcit(bool showForm, bool showCancel, bool newData, klv::MonitorLineProc callback, int32_t sysId,
                const char* workTable) override
    {
        calls.push_back({showForm, showCancel, newData, sysId, workTable ? workTable : ""});
        for (const std::string& line : lines)
            if (callback)
                callback(line.c_str());
        return result;
    }
    std::vector<Call> calls;
    std::vector<std::string> lines;
    bool result = true;
};

// Waits on the event loop until the condition holds; the test fails when it does not within the
// deadline.
inline void waitUntil(const std::function<bool()>& condition, int deadlineMs = 30000)
{
    if (!QTest::qWaitFor(condition, deadlineMs))
        ADD_FAILURE() << "the awaited state did not come within " << deadlineMs << " ms";
}

class ShellTest : public ::testing::Test {
protected:
    klv::ScriptedNotifier notifier;
    // A first start makes the shared data folder itself.
    klv::testing::DataFolder folder{false};
    klv::testing::TempFolder& tmp = folder.temp;
    std::string bin = folder.bin;
    std::string data = folder.shared;
    klv::DbstruTableChecks checks;
    PricingStandIn pricing;
    std::unique_ptr<klv::TMainForm> mainForm;  // owns the data module and the login dialog
    klv::TPasswordDlg* loginDialog = nullptr;

    ShellTest() { folder.useAsProgram(); }

    ~ShellTest() override
    {
        closeWindows();
        klv::Clock::setNow(std::nullopt);
    }

    // The start-up windows without the splash and the login: the main window, the data module
    // and the login dialog, as the program makes them.
    klv::TMainForm& createWindows()
    {
        closeWindows();
        mainForm = std::make_unique<klv::TMainForm>(checks, pricing);
        klv::createDataModule(*mainForm);
        loginDialog = klv::createLoginDialog(*mainForm);
        return *mainForm;
    }

    void closeWindows()
    {
        loginDialog = nullptr;
        mainForm.reset();
    }

    // Shows the main window and waits for its first activation to end.
    void showAndActivate()
    {
        mainForm->show();
        waitUntil([this] { return !mainForm->FirstActivation; });
        QApplication::processEvents();
    }

    static std::string one(const std::string& folder, const std::string& sql) { return klv::testing::one(folder, sql); }
};

}  // namespace shelltest

// GUI tests share this main: a QApplication on the offscreen platform.
#define SHELLTEST_MAIN()                                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        ::testing::InitGoogleTest(&argc, argv);                                                                        \
        return RUN_ALL_TESTS();                                                                                        \
    }
