// Every save dialog of the desktop program as a person answers it: a name with a double quote is
// refused with the reason and the dialog stays open, the name then typed gets the ending of the
// format chosen (whatever ending it had), the file of that name exists already and is replaced
// only after a question, and what the window writes is the format chosen.
#include "main/tests/cumulative/cumulativetesting.h"

#include "main/core/settings/mainsettings.h"
#include "main/core/users/usersession.h"
#include "main/ui/calledstats/calledwindow.h"
#include "main/ui/cumulative/cumulativelistwindow.h"
#include "main/ui/eventlog/eventlogwindow.h"
#include "main/ui/masterdata/accountcodewindow.h"
#include "main/ui/masterdata/codewindow.h"
#include "main/ui/mobile/mobilelistwindow.h"
#include "main/ui/statistics/statisticswindow.h"
#include "main/ui/tables/tabletransfer.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/files.h"
#include "testsupport/gui/filedialog.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using cumulativetest::Call;

class SaveDialogs : public cumulativetest::CumulativeSite {
protected:
    klv::ScriptedNotifier notifier;
    klv::MainSettings settings;
    klv::UserSession session{shared};

    SaveDialogs()
    {
        settings.ExeDir = tmp.sub("bin");
        settings.SharedDataPath = shared;
        settings.SiteDataPath = site;
        settings.VatPercent = 27;
        settings.CurSysName = "Központ";
        for (auto check : {CHKDB_LOGDB, CHKDB_KODOKDB, CHKDB_HELYNEVDB, CHKDB_UGYFEL})
            check(shared.c_str());
        CHKDB_UGYFEL(site.c_str());
        klv::Database(shared).execute("INSERT INTO \"sys.dbf\" (Sysname, Nod) VALUES ('Központ', '1')");
        addExtension("101", "Anna", "", 0);
        addCall(Call("101", {2024, 3, 10}, 100).withDur(600));
        setPeriod({{2024, 3, 1}, {}}, {{2024, 3, 31}, klv::Time::fromHms(23, 59, 59)});
        addAccount("7", "Projekt");
        addDevice("", "30 111 1111", "M");
        addMobileBill("30 111 1111", {{2024, 3, 10}, klv::Time::fromHms(10, 0, 0)}, 12.5);
        session.Writelog("Belépés");
    }
};

TEST_F(SaveDialogs, EveryDialogTakesTheChosenFormatRefusesOddNamesAndAsksBeforeReplacing)
{
    klv::TableTransfer transfer(settings, nullptr);
    klv::TLogDialog log(settings, session, transfer);
    klv::TAccParamSet accounts(settings, session, transfer, klvtest::granted<klv::rights::Account>());
    klv::TfrmKodMan codes(settings, klvtest::granted<klv::rights::TavKod>());
    klv::Tfrm_called called(settings, klvtest::granted<klv::rights::Called>());
    klv::TStatistic statistics(settings);
    klv::TfrmMobList mobile(settings, klvtest::granted<klv::rights::Outgo>());
    auto* cumulative = new klv::TfrmGongy(settings, klvtest::granted<klv::rights::TotalRep>());
    cumulative->show();
    // A window shown for its command alone: a modal one left open would stand in front of the
    // next window's dialog.
    const auto trigger = [](QWidget* w, const char* action) {
        return [w, action] {
            const bool shown = w->isVisible();
            w->show();
            QAction* a = w->findChild<QAction*>(action);
            ASSERT_NE(a, nullptr) << action;
            a->trigger();
            if (!shown)
                w->hide();
        };
    };
    trigger(cumulative, "mnuExt")();  // a list to save and export

    const std::string out = tmp.sub("out");
    const std::string xls = "\xD0\xCF\x11\xE0", dbase = "\x03";
    const struct {
        const char* what;
        const char* dialog;  // the dialog's name in its window
        std::function<void()> open;
        int typeRow;  // the format's row in the type list; -1: as the dialog offers it
        const char* typed;
        const char* file;  // what is written
        std::string starts;
    } cases[] = {
        {"event log", "SaveDialog1", trigger(&log, "mnuExport"), -1, "naplo.v1", "naplo.v1.txt", ""},
        {"table export", "ExportDialog", trigger(&accounts, "mnuExport"), -1, "temak.v1", "temak.v1.txt", ""},
        {"code file", "SaveDialog1", trigger(&codes, "mnuExport"), -1, "kodok.v1", "kodok.v1.csv", "KOD;HELY;HELY_ID"},
        {"called numbers as a workbook", "SaveDialog1", trigger(&called, "mnuExp"), 0, "hivott_excel",
         "hivott_excel.xls", xls},
        {"called numbers as text", "SaveDialog1", trigger(&called, "mnuExp"), 1, "hivott.v1", "hivott.v1.csv", "Költs"},
        // "All files" names no ending: a typed one stays, the writer is the text one.
        {"called numbers, all files", "SaveDialog1", trigger(&called, "mnuExp"), 2, "hivott.txt", "hivott.txt",
         "Költs"},
        {"statistics", "SaveDialog1", trigger(&statistics, "mnuExp"), 2, "forgalom.v1", "forgalom.v1.html", "<html>"},
        {"mobile list", "SaveDialog1", trigger(&mobile, "mnuExport"), 1, "fontos.v1", "fontos.v1.csv", ""},
        {"cumulative list saved", "GongySave", trigger(cumulative, "mnuSave"), -1, "nov.v2", "nov.v2.gnl", dbase},
        {"cumulative list exported", "GongySave", trigger(cumulative, "mnuExc"), 1, "riport.v2", "riport.v2.csv",
         "\"Egys"},
        {"cumulative list as a workbook", "GongySave", trigger(cumulative, "mnuExc"), 0, "riport.v3", "riport.v3.xls",
         xls},
        {"budget table saved", "GongySave", trigger(cumulative, "mnukkrtSave"), -1, "keret.v1", "keret.v1.dbf", dbase},
    };
    input::ModalScript dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notifier.clear();
        const std::string file = out + c.file;
        klv::testing::writeFile(file, "old");
        bool helper = false;
        dialogs.then([&](QDialog* d) {
            helper = dynamic_cast<klv::SaveFileDialog*>(d) != nullptr;
            EXPECT_EQ(d->objectName().toStdString(), c.dialog);
            input::answerSaveDialog(d, c.typeRow,
                                    {QString::fromStdString(out + "exp2/a\"b"), QString::fromStdString(out + c.typed)});
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open: " << ::testing::PrintToString(notifier.texts());
                d->reject();
            }
        });
        notifier.queueButton(klv::MsgButton::Ok);   // the quote's message
        notifier.queueButton(klv::MsgButton::Yes);  // replace the file
        c.open();
        QApplication::processEvents();
        EXPECT_EQ(dialogs.pending(), 0u);
        EXPECT_TRUE(helper) << "the programs' one save dialog";

        // The quote: refused with its reason, nothing written beside. The existing file: asked.
        const auto messages = notifier.messages();
        const auto told = [&](klv::MsgType type, const char* part) {
            return std::any_of(messages.begin(), messages.end(),
                               [&](const auto& m) { return m.type == type && m.text.find(part) != std::string::npos; });
        };
        EXPECT_TRUE(told(klv::MsgType::Warning, "idézőjelet")) << ::testing::PrintToString(notifier.texts());
        EXPECT_TRUE(told(klv::MsgType::Confirmation, "")) << ::testing::PrintToString(notifier.texts());
        std::vector<std::string> written;
        for (const auto& e : fs::directory_iterator(out))
            written.push_back(e.path().filename().string());
        EXPECT_EQ(written, std::vector<std::string>{c.file});

        const std::string content = klv::testing::readFile(file);
        EXPECT_NE(content, "old") << "replaced after Yes";
        EXPECT_EQ(content.substr(0, c.starts.size()), c.starts);
        fs::remove(file);
    }

    // No to the question keeps the file; the dialog stays open for another name or giving up.
    const std::string kept = out + "nov.gnl";
    klv::testing::writeFile(kept, "old");
    dialogs.then([&](QDialog* d) { input::answerSaveDialog(d, -1, {QString::fromStdString(kept), QString()}); });
    notifier.queueButton(klv::MsgButton::No);
    trigger(cumulative, "mnuSave")();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(klv::testing::readFile(kept), "old");
    cumulative->close();
    QApplication::processEvents();
}

TEST_F(SaveDialogs, DISABLED_ScreenshotMobileExport)
{
    KLV_SCREENSHOTS_ONLY();
    klv::TfrmMobList mobile(settings, klvtest::granted<klv::rights::Outgo>());
    mobile.show();
    input::ModalScript dialogs;
    dialogs.then([](QDialog* d) {
        input::chooseRow(d->findChild<QComboBox*>("fileTypeCombo"), 1);
        klv::testing::saveScreenshot(*d, "mobile_export_dialog.png");
        d->reject();
    });
    mobile.findChild<QAction*>("mnuExport")->trigger();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
