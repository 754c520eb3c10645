// Qt's own texts and the calendars speak the language the program chose: Hungarian from Qt's
// translation file, Romanian from our own table (Qt has none), English as Qt writes it; a
// plug-in's language lasts as long as its window.
#include "platform/gui/uilanguage.h"

#include "platform/words/language.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct Texts {
    QString cancel;
    QString lookIn;
    QString computer;
    QString folder;
    QString april;
};

Texts textsOfNewWindows()
{
    Texts t;
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    t.cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* label = files.findChild<QLabel*>("lookInLabel"))
        t.lookIn = label->text();
    t.computer = QFileSystemModel().myComputer().toString();
    t.folder = QFileIconProvider().type(QFileInfo(QDir::tempPath()));
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2024, 4, 10));
    if (auto* month = calendar.findChild<QToolButton*>("qt_calendar_monthbutton"))
        t.april = month->text();
    return t;
}

TEST(UiLanguage, QtsOwnTextsAndCalendarsFollowTheLanguage)
{
    struct Case {
        int language;
        Texts expected;
    };
    const Case cases[] = {
        // "Mégsem", not Qt's "Mégse": the system's messages name the button so.
        {klv::kHungarian, {"Mégsem", "Keresés itt:", "Számítógép", "Mappa", "április"}},
        {klv::kEnglish, {"Cancel", "Look in:", "Computer", "Folder", "April"}},
        {klv::kRomanian, {"Anulare", "Caută în:", "Calculator", "Dosar", "aprilie"}},
    };
    for (const Case& c : cases) {
        klv::setUiLanguage(c.language);
        const Texts seen = textsOfNewWindows();
        EXPECT_EQ(seen.cancel, c.expected.cancel) << "language " << c.language;
        EXPECT_EQ(seen.lookIn, c.expected.lookIn) << "language " << c.language;
        EXPECT_EQ(seen.computer, c.expected.computer) << "language " << c.language;
        EXPECT_EQ(seen.folder, c.expected.folder) << "language " << c.language;
        EXPECT_EQ(seen.april, c.expected.april) << "language " << c.language;
    }
}

// A Hungarian-only plug-in window in an English host: Hungarian inside, English again after.
TEST(UiLanguage, APlugInsLanguageEndsWithItsScope)
{
    klv::setUiLanguage(klv::kEnglish);
    {
        const klv::UiLanguageScope plugIn(klv::kHungarian);
        EXPECT_EQ(textsOfNewWindows().cancel, "Mégsem");
        EXPECT_EQ(QLocale().language(), QLocale::Hungarian);
        EXPECT_EQ(klv::currentLanguage(), klv::kHungarian);
    }
    EXPECT_EQ(textsOfNewWindows().cancel, "Cancel");
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(klv::currentLanguage(), klv::kEnglish);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
