// The plug-in loaded by its path as the desktop program loads it: DeptStr opens the structure
// window of the site modally and returns when it is closed; only DeptStr leaves the library.

#include "deptfixture.h"

#include "platform/gui/messagewindows.h"
#include "platform/plugin/pluginlibrary.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>

namespace {

using DeptStrProc = void (*)(int32_t, int32_t);

class DeptStrHost : public depttest::DeptFixture {
protected:
    klv::PluginLibrary lib_{std::string(KLV_BIN_DIR) + "/libklvdept.so"};
};

TEST_F(DeptStrHost, TheWindowOfTheSiteOpensModallyAndTheCallReturnsWhenItCloses)
{
    ASSERT_TRUE(lib_.isLoaded()) << lib_.errorText();
    auto deptStr = lib_.symbol<DeptStrProc>("DeptStr");
    ASSERT_NE(deptStr, nullptr);
    addGroup("A", "", "Sales");
    addGroup("A1", "A", "North");

    std::string title;
    int nodes = 0;
    bool modal = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (window && window->objectName() == "frmCsoportMain" && window->isVisible()) {
            title = window->windowTitle().toStdString();
            modal = window->isModal();
            auto* tree = window->findChild<QTreeWidget*>("TV");
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                ++nodes;
            window->reject();
        } else if (clock.elapsed() > 20000 && window) {
            ADD_FAILURE() << "the structure window did not show within 20 s";
            window->reject();
        }
    });
    poll.start();
    deptStr(1, kSiteId);
    poll.stop();
    EXPECT_EQ(title, "Departments / Extensions");
    EXPECT_TRUE(modal);
    EXPECT_EQ(nodes, 3);
    EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
    // The window stored its layout beside the host program.
    EXPECT_TRUE(klv::paths::fileExists(bin + "Kalvora.ini"));
}

TEST_F(DeptStrHost, AnUnreadableDataFolderIsReportedNotThrown)
{
    auto deptStr = lib_.symbol<DeptStrProc>("DeptStr");
    ASSERT_NE(deptStr, nullptr);
    klv::paths::setProgramFolder(tmp.sub("elsewhere/bin"));
    deptStr(0, kSiteId);
    ASSERT_EQ(notifier.texts().size(), 1u);
}

TEST_F(DeptStrHost, NothingButDeptStrIsExported)
{
    EXPECT_EQ(lib_.rawSymbol("_ZN3klv4dept14buildGroupTreeERNS_8DatabaseENS0_8UnitKindE"), nullptr);
    EXPECT_EQ(lib_.rawSymbol("_ZN3klv4dept8relocateERKNS0_17RelocationRequestERKNS0_15RelocationHooksE"), nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the desktop program does at its start; the plug-in then uses the host's windows.
    klv::installMessageWindows();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
