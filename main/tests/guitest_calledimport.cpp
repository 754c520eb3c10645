// The customer-number file offered for import at each activation of the main window.
#include "shelltesting.h"

#include "main/core/masterdata/customernumbers.h"
#include "platform/fs/filecontent.h"
#include "platform/gui/messagewindows.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QApplication>
#include <QTimer>

namespace {

using shelltest::ShellTest;

class CalledImport : public ShellTest {
protected:
    CalledImport()
    {
        startAtFirstSite();
        // Cleared after startAtFirstSite, so the messages each test counts are only those raised
        // by its own FormActivate calls.
        notifier.clear();
    }
};

TEST_F(CalledImport, OfferedWhileTheFileExists)
{
    klv::TMainForm& main = *mainForm;
    // The file is named but not yet written, so this first activation must ask nothing.
    main.settings().UgyfImpFile = tmp.path() + "telefonszamok.csv";
    main.FormActivate();
    EXPECT_TRUE(notifier.messages().empty()) << "no file, no question";

    ASSERT_TRUE(klv::writeFileAtomic(main.settings().UgyfImpFile, "3611111;Partners-A\r\n4422222;-\r\n").ok());
    // No is queued before the activation that asks. The file stays in place, as checked below, so
    // the next activation offers it again.
    notifier.queueButton(klv::MsgButton::No);
    main.FormActivate();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].text, "Szeretné most importálni az ügyfélszámokat?");
    EXPECT_EQ(notifier.messages()[0].caption, "Auto Import");
    EXPECT_TRUE(klv::paths::fileExists(main.settings().UgyfImpFile));

    notifier.queueButton(klv::MsgButton::Yes);
    main.FormActivate();
    // Three messages by now: the first question, the second one answered Yes, and the report at
    // index 2.
    ASSERT_EQ(notifier.messages().size(), 3u);
    EXPECT_EQ(notifier.messages()[2].text, "2 új szám importálva.");
    // 3611111 is stored as 0611111 and 4422222 as 004422222. The inner ORDER BY fixes the order
    // that group_concat joins them in.
    EXPECT_EQ(one(main.settings().SiteDataPath,
                  R"(SELECT group_concat("telszam", ',') FROM (SELECT "telszam" FROM "ugyfel.dbf" ORDER BY 1))"),
              "004422222,0611111");
    // The imported file is removed, which is why the last activation asks nothing.
    EXPECT_FALSE(klv::paths::fileExists(main.settings().UgyfImpFile));
    main.FormActivate();
    EXPECT_EQ(notifier.messages().size(), 3u) << "imported once";
}

// A file with lines the register cannot hold: once the register has its unique index (as its
// window's text import leaves it), the good lines are still filed, each refused line is named in
// the program's words, and the file is not offered again.
TEST_F(CalledImport, RefusedLinesAreNamedAndTheRestIsFiled)
{
    klv::TMainForm& main = *mainForm;
    const std::string site = main.settings().SiteDataPath;
    main.settings().UgyfImpFile = tmp.path() + "telefonszamok.csv";
    klv::CustomerRegister(site).addImportIndexes(klvtest::granted<klv::rights::Numbers>());
    // 45 characters, more than the 40 that the refusal names for the group field.
    const std::string group45(45, 'G');
    ASSERT_TRUE(klv::writeFileAtomic(main.settings().UgyfImpFile,
                                     "3611111;Partners-A\r\n"
                                     "4412345678901234567;-Egy\r\n"
                                     "4412345678901234568;-Kettő\r\n"
                                     "3622;"
                                         + group45 + "-B\r\n3611111;Partners-A2\r\n")
                    .ok());
    notifier.queueButton(klv::MsgButton::Yes);
    main.FormActivate();
    ASSERT_EQ(notifier.messages().size(), 2u);
    // Refused lines turn the report into a warning, not a plain message.
    EXPECT_EQ(notifier.messages()[1].type, klv::MsgType::Warning);
    EXPECT_EQ(notifier.messages()[1].text,
              "1 új szám importálva.\n"
              "1 szám már megvolt: a neve és a kategóriája a fájlé lett.\n"
              "3 sor elutasítva:\n"
              "Sor 2: Túl hosszú szöveg; a mező legfeljebb ennyi karakteres: 16: 004412345678901234567\n"
              "Sor 3: Túl hosszú szöveg; a mező legfeljebb ennyi karakteres: 16: 004412345678901234568\n"
              "Sor 4: Túl hosszú szöveg; a mező legfeljebb ennyi karakteres: 40: "
                  + group45);
    EXPECT_EQ(one(site, R"(SELECT group_concat("telszam" || '/' || "nev", ',') FROM "ugyfel.dbf")"), "0611111/A2");
    EXPECT_EQ(one(site, R"(SELECT group_concat("nev", ',') FROM "tszcs.dbf")"), "Partners");
    main.FormActivate();
    EXPECT_EQ(notifier.messages().size(), 2u) << "imported once";
}

TEST_F(CalledImport, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    klv::TMainForm& main = *mainForm;
    main.settings().UgyfImpFile = tmp.path() + "telefonszamok.csv";
    ASSERT_TRUE(klv::writeFileAtomic(main.settings().UgyfImpFile,
                                     "3611111;Partners-A\r\n"
                                     "4412345678901234567;-Egy\r\n"
                                     "3622;"
                                         + std::string(45, 'G') + "-B\r\n")
                    .ok());
    klv::installMessageWindows();
    // The notifier now shows real message boxes, so the timers can find them as the active modal
    // widget; this is switched off again at the end.
    notifier.passToWindows(true);
    // The question first, then the report.
    QTimer::singleShot(300, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Return);
        QTimer::singleShot(300, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                klv::testing::saveScreenshot(*box, "calleddirectory-refused-lines.png");
                box->close();
            }
        });
    });
    // FormActivate stays inside the modal boxes while the timers work on them.
    main.FormActivate();
    notifier.passToWindows(false);
}

}  // namespace

SHELLTEST_MAIN()
