// Every window of the desktop program and its plug-ins, opened from the main menu in each
// language as a person would, and the windows those open in turn: none shows a label's "&".
#include "shelltesting.h"

#include "common/clock.h"
#include "platform/words/language.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/windowwalk.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

#include <gmock/gmock.h>

#include <filesystem>
#include <set>

namespace {

using shelltest::ShellTest;

// The desktop program on an installation: its main window walked in a language.
class WindowWalkTest : public ShellTest {
protected:
    // Opens the main window in a language and walks every command of its menu.
    void walk(int language, const input::WindowWalk::Visit& visit)
    {
        folder.ini("MAIN", "Language", std::to_string(language));
        klv::TMainForm& main = createWindows();
        main.session().AccessLevel = klv::kFullAccess;
        showAndActivate();
        visit(&main, 0);
        input::WindowWalk walk(visit);
        // The help pages open in a browser; pricing opens no window of ours.
        walk.skip("mnuHelpCnt");
        walk.skip("mnuCalc");
        walk.explore(main);
        seen = walk.seen();
        closeWindows();
    }

    // The plug-ins and programs are found beside the program, as an installation has them.
    void install(std::initializer_list<const char*> files)
    {
        for (const char* file : files)
            std::filesystem::copy_file(std::string(KLV_BIN_DIR "/") + file, bin + file);
    }

    std::vector<std::string> seen;
};

class EveryWindow : public WindowWalkTest {
protected:
    EveryWindow()
    {
        startAtFirstSite();
        closeWindows();
        install({"libklvchart.so", "libklvdept.so"});
    }
};

TEST_F(EveryWindow, NoLabelShowsItsAmpersand)
{
    for (int language : {klv::kHungarian, klv::kEnglish, klv::kRomanian}) {
        std::vector<std::string> faults;
        walk(language, [&](QWidget* w, int) {
            for (const std::string& label : input::labelsShowingAmpersand(*w))
                faults.push_back(w->objectName().toStdString() + " / " + label);
        });
        EXPECT_THAT(faults, ::testing::IsEmpty()) << "language " << language;
        // The walk reached the windows a person reaches: some from the menu, some from those.
        EXPECT_GT(seen.size(), 40u) << ::testing::PrintToString(seen);
    }
}

// Pictures of every window in Hungarian and in English, on the sample installation priced by the
// batch program as the run command lays it down, with the calls of the last forty days collected.
class EveryWindowShots : public WindowWalkTest {
protected:
    EveryWindowShots() { install({"klvmain", "klvbatch", "libklvchart.so", "libklvdept.so"}); }

    void runProgram(const char* program, const QStringList& arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(tmp.sub("config")));
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(bin + program), arguments);
        ASSERT_TRUE(p.waitForFinished(180'000)) << program << " did not end within three minutes";
        ASSERT_EQ(p.exitCode(), 0) << program << ": " << p.readAllStandardError().toStdString();
    }

    // The listing period window collects the last forty days, as a person asks it to.
    static void collectPeriod(QWidget* window)
    {
        const QDate start = QDate::currentDate().addDays(-40);
        auto* calendar = window->findChild<QCalendarWidget*>("Kezdonap");
        auto* year = window->findChild<QSpinBox*>("kezdoev");
        auto* month = window->findChild<QComboBox*>("kezdoho");
        auto* query = window->findChild<QPushButton*>("btnQuery");
        ASSERT_TRUE(calendar && year && month && query);
        calendar->setSelectedDate(QDate(start.year(), start.month(), 1));
        year->setValue(start.year());
        month->setCurrentIndex(start.month() - 1);
        calendar->setSelectedDate(start);
        query->click();
    }
};

TEST_F(EveryWindowShots, DISABLED_ScreenshotEveryWindow)
{
    KLV_SCREENSHOTS_ONLY();
    runProgram("klvmain", {"--install-sample", KLV_SOURCE_DIR "/sample"});
    runProgram("klvbatch", {"/closeafter"});
    for (const auto& [language, code] : {std::pair{klv::kHungarian, "hu"}, std::pair{klv::kEnglish, "en"}}) {
        std::set<QString> shot;
        walk(language, [&, code = QString::fromLatin1(code)](QWidget* w, int) {
            QString name =
                w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
            if (shot.insert(name).second)
                klv::testing::saveScreenshot(*w, "window_" + code + "_" + name + ".png");
            if (w->objectName() == "Kerdez")
                collectPeriod(w);
        });
    }
}

}  // namespace

SHELLTEST_MAIN()
