// The rights hold on every path to a window or a command: for each rights entry of the main menu
// in turn, a level-3 user whose menu.db row forbids it tries every path of the program's table
// that answers to it as a person would (a click, a key) and then once more with the control
// enabled, as a control left enabled by mistake would let them: nothing opens, nothing runs and
// the event log gains no line. With every right, the same tries open what each path opens, so
// that the tries above are known to reach their paths.
#include "shelltesting.h"

#include "main/core/lists/listinfo.h"
#include "main/core/lists/savedlists.h"
#include "main/core/users/commandpaths.h"
#include "main/core/users/mainmenu.h"
#include "main/core/users/menurights.h"
#include "main/tests/menurightstesting.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/viewercommands.h"
#include "main/ui/masterdata/customerregisterwindow.h"
#include "platform/fs/paths.h"
#include "platform/gui/messagewindows.h"
#include "testsupport/gui/screenshot.h"

#include "dbstru/klvdbstru.h"
#include "testsupport/rights.h"

#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;
using klv::CommandPath;
using klv::Database;
using klv::PathKind;
using shelltest::ShellTest;

constexpr const char* kSavedList = "jogok";

// What shows that a path ran, as the test sees it: the window it opens, a plug-in's entry by the
// window it shows or by its call, a deletion by the list gone.
std::vector<std::string> signsOf(const CommandPath& p)
{
    static const std::map<std::string_view, std::vector<std::string>> signs = {
        {"klvchart:Stat", {"frmStat"}},
        {"klvdept:DeptStr", {"frmCsoportMain"}},
        {"impZARK:ImportZARK", {"ImportZARK"}},
        {"klvlookup:Tudakozo", {"Tudakozo"}},
        // The bill imports ask for their file as they open.
        {"frmTMobilImp", {"frmTMobilImp", "QFileDialog"}},
        {"frmPGSMImp", {"frmPGSMImp", "QFileDialog"}},
        {"", {"deleted"}},
    };
    const auto it = signs.find(p.opens);
    return it != signs.end() ? it->second : std::vector<std::string>{std::string(p.opens)};
}

// Every window that opens while it watches, by object name: modal ones are closed as they come,
// unless the test keeps them to work in them (hosts); windows shown beside the others are found
// by what() and closed there.
class OpenedWindows : public QObject {
public:
    OpenedWindows()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
        before_ = visibleWindows();
    }

    // A modal window of that name is handed to the work when it opens, and closed after it.
    void host(const QString& name, std::function<void(QWidget*)> work) { hosts_[name] = std::move(work); }

    // The windows opened since the watch began (or since the last call), then closed.
    std::vector<std::string> what()
    {
        poll();
        for (const QPointer<QWidget>& w : shown_)
            if (w && w->isVisible())
                w->close();
        shown_.clear();
        QApplication::processEvents();
        before_ = visibleWindows();
        std::vector<std::string> out;
        out.swap(opened_);
        return out;
    }

    // A sign of a plug-in entry called without a window of ours (the stand-ins, the look-up hook).
    void called(const std::string& name) { opened_.push_back(name); }

private:
    static std::set<QWidget*> visibleWindows()
    {
        std::set<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
                out.insert(w);
        return out;
    }

    void poll()
    {
        for (QWidget* w : visibleWindows())
            if (!before_.count(w) && !handled_.count(w) && !w->isModal()) {
                before_.insert(w);
                shown_.push_back(w);
                opened_.push_back(w->objectName().toStdString());
            }
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || handled_.count(window))
            return;
        handled_.insert(window);
        QObject::connect(window, &QObject::destroyed, this, [this, window] { handled_.erase(window); });
        if (auto* dialog = qobject_cast<QDialog*>(window))
            QObject::connect(dialog, &QDialog::finished, this, [this, window] { handled_.erase(window); });
        const QString name = window->objectName();
        QTimer::singleShot(0, this, [this, name, w = QPointer<QWidget>(window)] {
            if (!w)
                return;
            const auto host = hosts_.find(name);
            if (host != hosts_.end()) {
                auto work = host->second;
                hosts_.erase(host);
                work(w);
            } else {
                opened_.push_back(name.toStdString());
            }
            if (w && w->isVisible()) {
                if (auto* dialog = qobject_cast<QDialog*>(w.data()))
                    dialog->reject();
                else
                    w->close();
            }
            if (w)
                handled_.erase(w.data());
        });
    }

    QTimer timer_;
    std::set<QWidget*> handled_;
    std::map<QString, std::function<void(QWidget*)>> hosts_;
    std::vector<std::string> opened_;
    std::set<QWidget*> before_;
    std::vector<QPointer<QWidget>> shown_;
};

template <class T>
T* named(QObject* in, std::string_view name)
{
    for (T* o : in->findChildren<T*>())
        if (o->objectName() == QString::fromUtf8(name))
            return o;
    return nullptr;
}

// The menus an action stands in, and theirs, up to the menu bar.
std::vector<QAction*> menuChain(QAction* a)
{
    std::vector<QAction*> chain;
    for (QObject* o : a->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            chain.push_back(menu->menuAction());
            for (QAction* up : menuChain(menu->menuAction()))
                chain.push_back(up);
        }
    return chain;
}

class CommandRights : public ShellTest {
protected:
    CommandRights()
    {
        // The plug-ins and the outside import beside the program, as an installation has them.
        for (const char* file : {"libklvchart.so", "libklvdept.so", "libklvlookup.so"})
            fs::copy_file(std::string(KLV_BIN_DIR "/") + file, bin + file);
        fs::copy_file(KLV_TEST_BIN_DIR "/standins/libimpZARK.so", bin + "libimpZARK.so");
        startAtFirstSite();
        site = mainForm->settings().SiteDataPath;
        closeWindows();
        notifier.clear();
        // A collected call for the viewer, a register number for the look-up.
        Database s(site);
        s.execute(R"(INSERT INTO "gyujto.dbf" (EXT, DDATE, START, DUR, CALLED, N_VAL, OFFICIAL, OO)
                     VALUES ('100', '2026-11-02', 36000, 60, '0612345678', 12.5, 'H', 'I'))");
        s.execute(R"(INSERT INTO "UGYFEL.DBF" (TELSZAM, NEV, TIP) VALUES ('0687654321', 'Ügyfél', 1))");
        klv::lists::ListInfo collected;
        collected.ki = {klv::Date{2026, 11, 1}, klv::Time{}};
        collected.vi = {klv::Date{2026, 11, 30}, klv::Time::fromHms(23, 59, 59)};
        collected.rs = 1;
        klv::lists::writeListInfo(s, "gyujto.db", collected);
    }

    // menu.db with every right, the entry's taken from level 3.
    void forbid(std::string_view entry) { menutest::forbidEntry(data, entry); }

    klv::TMainForm& open(int level)
    {
        closeWindows();
        mainForm = klv::createMainForm(checks, pricing);
        klv::createDataModule(*mainForm);
        loginDialog = klv::createLoginDialog(*mainForm);
        mainForm->session().AccessLevel = level;
        mainForm->session().LoggedUser = "Éva";
        showAndActivate();
        mainForm->activateWindow();
        QApplication::setActiveWindow(mainForm.get());
        return *mainForm;
    }

    std::string lst() const { return klv::lists::listFolder(site); }

    void saveList()
    {
        Database db(site);
        klv::lists::ListInfo info;
        info.lt = "E";
        info.rs = 1;
        klv::lists::saveList(db, "main.\"gyujto.dbf\"", lst(), kSavedList, info, {"[100] Anna"},
                             klv::lists::ListReplace::Yes);
    }
    // The saved list of the test chosen in a window's list of saved lists.
    static void chooseSavedList(QWidget& window)
    {
        auto* lists = window.findChild<QTreeWidget*>("lvLists");
        ASSERT_TRUE(lists);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lists->topLevelItemCount() > 0; }, 5000)) << "no saved lists shown";
        const auto found = lists->findItems(kSavedList, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        lists->setCurrentItem(found.front());
    }
    bool listKept() { return klv::paths::fileExists(lst() + klv::lists::listStoreFile(kSavedList)); }

    int64_t logLines() { return std::stoll(one(data, R"(SELECT COUNT(*) FROM "log.db")")); }

    // Uses the control as a person does: clicks it, or presses its key, where it can be reached.
    // forced: enables it first, as a control left enabled would be.
    static void use(QWidget& window, const CommandPath& p, bool forced)
    {
        const QString control = QString::fromUtf8(p.control);
        if (p.kind == PathKind::Key) {
            auto* grid = window.findChild<QTableView*>("NVSGrid");
            ASSERT_TRUE(grid);
            grid->setFocus();
            grid->selectRow(0);
            QTest::keyClick(grid, Qt::Key_F9);
            return;
        }
        if (auto* button = named<QAbstractButton>(&window, p.control)) {
            if (forced)
                button->setEnabled(true);
            if (button->isEnabled() && button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        QAction* action = named<QAction>(&window, p.control);
        ASSERT_TRUE(action) << p.control;
        std::vector<QAction*> chain = menuChain(action);
        if (forced) {
            action->setEnabled(true);
            for (QAction* up : chain)
                up->setEnabled(true);
        }
        const bool reachable =
            action->isEnabled() && std::all_of(chain.begin(), chain.end(), [](QAction* up) { return up->isEnabled(); });
        if (p.kind == PathKind::Shortcut) {
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            QTest::keySequence(&window, QKeySequence(QString::fromUtf8(p.key)));
        } else if (p.kind == PathKind::ToolButton) {
            QWidget* button = nullptr;
            for (QToolBar* bar : window.findChildren<QToolBar*>())
                if (QWidget* w = bar->widgetForAction(action))
                    button = w;
            ASSERT_TRUE(button) << p.control;
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (reachable) {
            action->trigger();
        }
    }

    // Tries one path and says what it opened (the windows, by object name; a deleted saved list
    // as "deleted"), and how many event-log lines came with it.
    std::vector<std::string> attempt(const CommandPath& p, bool forced, int64_t& logged)
    {
        klv::TMainForm& main = *mainForm;
        OpenedWindows watch;
        notifier.clear();
        if (p.control == "sbDel" || p.control == "btnDel")
            notifier.queueButton(klv::MsgButton::Yes);  // a deletion that ran would be confirmed
        std::fstream(site + "standin-calls.txt", std::ios::out | std::ios::trunc);
        saveList();
        // The lines the path wrote, not those of the windows the tries go through.
        const int64_t atStart = logLines();
        std::optional<int64_t> pathLines;
        const auto inHost = [&](QWidget* host) {
            const int64_t before = logLines();
            use(*host, p, forced);
            pathLines = logLines() - before;
        };
        const std::string window(p.window);
        if (window == klv::kMainWindow) {
            use(main, p, forced);
        } else if (window == "SpeedOutLst") {
            watch.host("SpeedOutLst", inHost);
            main.btnOutGoClick();
        } else if (window == "frmPrintRep") {
            watch.host("frmPrintRep", [&](QWidget* host) {
                chooseSavedList(*host);
                inHost(host);
            });
            main.mnuPrintClick();
        } else if (window == "frmKodok") {
            watch.host("frmKodok", inHost);
            main.mnuTavKodClick();
        } else if (window == "frmSzolg") {
            watch.host("frmSzolgN", [&](QWidget* providers) {
                providers->findChild<QListWidget*>("lbSzolg")->setCurrentRow(0);
                named<QAbstractButton>(providers, "btnCsom")->click();
            });
            watch.host("frmSzolg", inHost);
            main.mnuSzolgClick();
        } else if (window == "SetPass") {
            watch.host("SetPass", inHost);
            main.mnuPasswSetClick();
        } else if (window == "UgyfelParamSet") {
            watch.host("UgyfelParamSet", [&](QWidget* host) {
                auto* reg = static_cast<klv::TUgyfelParamSet*>(host);
                reg->LookUp = [&watch](const std::string&, const std::string&) {
                    watch.called("Tudakozo");
                    return std::optional<std::string>();
                };
                reg->mnuSelAllClick();
                inHost(host);
            });
            main.mnuNumbersClick();
        } else if (window == "Reporter2") {
            // The viewer on the collected-period list, as the lists of units and the hotel rooms
            // show theirs (the viewer of the browse command needs the browse right itself).
            klv::TReporter2 viewer(main.settings(), main.session(), main.dataModule(), main.ReporterCount,
                                   main.session().rights().prove<klv::rights::LstDel>(), &main);
            viewer.ListPath = site + "gyujto.dbf";
            klv::offerListCommands(viewer, main.settings(), main.dataModule(),
                                   main.session().rights().prove<klv::rights::LstDel>(), &main.tableTransfer());
            watch.host("Reporter2", inHost);
            EXPECT_TRUE(viewer.hotelshow());
        } else if (window == "frmBrowser") {
            // The viewer of the menu comes up with its list browser, where the path is.
            bool chosen = false;
            watch.host("frmBrowser", [&](QWidget* browser) {
                chooseSavedList(*browser);
                inHost(browser);
                chosen = true;
            });
            main.mnuBrowseClick();
            EXPECT_TRUE(QTest::qWaitFor([&] { return chosen; }, 10000));
            QPointer<QWidget> viewer = named<QWidget>(&main, "Reporter2");
            QApplication::processEvents();
            if (viewer)
                viewer->close();
        } else {
            ADD_FAILURE() << "no way to the window " << window;
        }
        std::vector<std::string> opened = watch.what();
        EXPECT_TRUE(window == klv::kMainWindow || pathLines || !windowOpens(window))
            << "the try never reached the window " << window;
        logged = pathLines.value_or(logLines() - atStart);
        std::ifstream calls(site + "standin-calls.txt");
        std::string line;
        if (std::getline(calls, line) && line.rfind("ImportZARK", 0) == 0)
            opened.push_back("ImportZARK");
        if (!listKept())
            opened.push_back("deleted");
        // The windows the tries went through are not what the path opened.
        std::erase_if(opened, [&](const std::string& n) {
            return n == window || (window == "frmSzolg" && n == "frmSzolgN")
                || (window == "frmBrowser" && n == "Reporter2");
        });
        return opened;
    }

    // Whether a window opens for the level at all: one that refuses to open offers none of its
    // paths.
    bool windowOpens(std::string_view window) const
    {
        for (const CommandPath& q : klv::commandPaths())
            if (q.opens == window)
                return mainForm->session().rights().allowsWindow(window);
        return true;
    }

    std::string site;
};

// Every command the main window offers, in its menu and on its tool bar, has its row in the
// table, and every rights entry of the menu has a path.
TEST_F(CommandRights, EveryPathHasItsEntryAndEveryEntryAPath)
{
    klv::TMainForm& main = open(klv::kFullAccess);
    std::vector<std::string> missing;
    for (QAction* a : main.findChildren<QAction*>()) {
        if (a->menu() || a->isSeparator() || a->objectName().isEmpty() || !main.hasCommand(a))
            continue;
        try {
            const std::string_view entry = klv::rightsEntry(klv::kMainWindow, a->objectName().toStdString());
            EXPECT_TRUE(klv::menuEntryPosition(entry)) << entry;
        } catch (const std::logic_error&) {
            missing.push_back(a->objectName().toStdString());
        }
    }
    EXPECT_THAT(missing, ::testing::IsEmpty());
    std::set<std::string_view> entries;
    for (const CommandPath& p : klv::commandPaths())
        entries.insert(p.entry);
    for (const klv::MainMenuItem& item : klv::mainMenuItems()) {
        if (klv::menuEntryPosition(item.name)) {
            EXPECT_TRUE(entries.count(item.name)) << item.name << " has no path";
        }
    }
}

TEST_F(CommandRights, AForbiddenEntryOpensNothingOnAnyOfItsPaths)
{
    std::set<std::string_view> entries;
    for (const CommandPath& p : klv::commandPaths())
        entries.insert(p.entry);
    for (const std::string_view entry : entries) {
        SCOPED_TRACE(std::string(entry));
        forbid(entry);
        open(3);
        for (const CommandPath& p : klv::commandPaths()) {
            if (p.entry != entry)
                continue;
            SCOPED_TRACE(std::string(p.window) + " / " + std::string(p.control) + " " + std::string(p.key));
            for (const bool forced : {false, true}) {
                int64_t logged = 0;
                EXPECT_THAT(attempt(p, forced, logged), ::testing::IsEmpty()) << (forced ? "enabled" : "as shown");
                EXPECT_EQ(logged, 0);
            }
        }
        closeWindows();
    }
}

// The tries above reach their paths: with every right (an administrator's level), each opens what
// its path opens.
TEST_F(CommandRights, WithTheRightEachPathOpensItsWindow)
{
    forbid("");
    open(10);
    for (const CommandPath& p : klv::commandPaths()) {
        // Paths that open no window of their own: the program's end, the help pages in a browser,
        // the processing that has no command here.
        if (p.control == "mnuExit" || p.control == "mnuHelpCnt" || p.entry == "mnuCalc")
            continue;
        SCOPED_TRACE(std::string(p.window) + " / " + std::string(p.control) + " " + std::string(p.key));
        int64_t logged = 0;
        const std::vector<std::string> opened = attempt(p, false, logged);
        EXPECT_THAT(opened, ::testing::Contains(::testing::AnyOfArray(signsOf(p))));
    }
}

// Pictures: the main window of a level-3 user without the statistics (both items of the menu
// greyed out, and the tool bar's charts button with them), and the codes window of a user
// without the tariff tables.
TEST_F(CommandRights, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    forbid("mnuGraph");
    {
        Database db(data);
        const auto rows = klv::defaultMenuRows(klv::mainMenuShape());
        const auto called = klv::menuEntryPosition("mnuCalled");
        const auto tariffs = klv::menuEntryPosition("mnuDij");
        for (size_t r = 0; r < rows.size(); ++r)
            if ((rows[r].item == called->item && rows[r].subItem - 1 == called->sub)
                || (rows[r].item == tariffs->item && rows[r].subItem - 1 == tariffs->sub))
                klv::setMenuRight(klvtest::granted<klv::rights::PasswSet>(), db, static_cast<int>(r), 3, false);
    }
    klv::TMainForm& main = open(3);
    main.resize(1100, 500);
    main.mainMenu(klv::menuEntryPosition("mnuGraph")->item)->popup(main.mapToGlobal(QPoint(300, 30)));
    klv::testing::saveScreenshot(main, "rights_main_level3.png");
    QMenu* charts = main.mainMenu(klv::menuEntryPosition("mnuGraph")->item);
    klv::testing::saveScreenshot(*charts, "rights_charts_menu_level3.png");
    charts->hide();
    OpenedWindows watch;
    watch.host("frmKodok", [&watch](QWidget* w) {
        klv::testing::saveScreenshot(*w, "rights_codes_without_tariffs.png");
        // The tariff tables refuse to open all the same when their button is used.
        klv::installMessageWindows();
        klv::ScriptedNotifier shown;
        shown.passToWindows(true);
        watch.host("", [](QWidget* box) { klv::testing::saveScreenshot(*box, "rights_tariffs_refused.png"); });
        auto* tariffs = named<QAbstractButton>(w, "btnDij");
        tariffs->setEnabled(true);
        tariffs->click();
    });
    main.mnuTavKodClick();
}

}  // namespace

SHELLTEST_MAIN()
