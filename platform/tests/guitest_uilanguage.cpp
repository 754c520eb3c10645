// Qt's own texts, the calendars and the file dialogs' lists speak the language the program chose:
// Hungarian from Qt's translation file, Romanian from our own table (Qt has none), English as Qt
// writes it; a plug-in's language lasts as long as its window. The test runs as on a system
// without LANG, whose own locale names no language.
#include "platform/gui/uilanguage.h"

#include "platform/words/language.h"
#include "testsupport/gui/cuttexts.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>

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

// A file's size and date in the detailed list of a file dialog (as the static dialogs make them
// too), whether the date's column shows it whole, as the list draws it (a margin on either
// side), and the column titles, sizes and types that the list cuts.
struct ListedFile {
    QString size;
    QString date;
    bool wholeDate = false;
    std::vector<std::string> cut;
};

ListedFile fileListedIn(const QString& folder, const QString& file)
{
    QFileDialog dialog(nullptr, {}, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (!view) {
        ADD_FAILURE() << "the file dialog has no detailed list";
        return {};
    }
    QModelIndex row;  // its first column
    const bool listed = QTest::qWaitFor(
        [&] {
            const QAbstractItemModel* model = view->model();
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                if (model->index(r, 0, view->rootIndex()).data().toString() == file)
                    row = model->index(r, 0, view->rootIndex());
            return row.isValid();
        },
        10'000);
    if (!listed) {
        ADD_FAILURE() << "the file dialog did not list " << file.toStdString() << " within 10 s";
        return {};
    }
    ListedFile seen;
    seen.size = row.siblingAtColumn(1).data().toString();
    seen.date = row.siblingAtColumn(3).data().toString();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = view->header()->sectionSize(3) - 2 * margin;
    seen.wholeDate = view->fontMetrics().elidedText(seen.date, Qt::ElideRight, room) == seen.date;
    seen.cut = input::cutCaptions(*view->header());
    if (view->header()->length() > view->viewport()->width())
        seen.cut.push_back("the columns beyond the list's width");
    for (const std::string& cell :
         input::cutCells(*view, 50, [](const QModelIndex& i) { return i.column() == 1 || i.column() == 2; }))
        seen.cut.push_back(cell);
    return seen;
}

TEST(UiLanguage, FileDialogsWriteSizesDatesAndTypesInTheProgramsLanguageWhole)
{
    const klv::testing::TempFolder temp;
    const QString folder = QString::fromStdString(temp.path());
    QFile file(folder + "hivasok.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(1500, 'x')), 1500);
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 12, 15), QTime(10, 7)), QFileDevice::FileModificationTime));
    file.close();
    // A spreadsheet's type is among the longest the lists of the program are saved as.
    QFile sheet(folder + "Export_december.xls");
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.close();

    struct Case {
        int language;
        QString size, date;
    };
    const Case cases[] = {
        {klv::kHungarian, "1,46 KiB", "2024. 12. 15. 10:07"},
        {klv::kEnglish, "1.46 KiB", "15/12/2024 10:07"},
        {klv::kRomanian, "1,46 KiB", "15.12.2024 10:07"},
    };
    for (const Case& c : cases) {
        klv::setUiLanguage(c.language);
        const ListedFile seen = fileListedIn(folder, "hivasok.txt");
        EXPECT_EQ(seen.size.toStdString(), c.size.toStdString()) << "language " << c.language;
        EXPECT_EQ(seen.date.toStdString(), c.date.toStdString()) << "language " << c.language;
        EXPECT_TRUE(seen.wholeDate) << "language " << c.language << ": the column cuts " << seen.date.toStdString();
        EXPECT_EQ(seen.cut, std::vector<std::string>{}) << "language " << c.language;
    }
    klv::setUiLanguage(klv::kHungarian);
}

// The type column follows the files of a folder the user enters by a double click.
TEST(UiLanguage, FileDialogsShowTheTypesOfAFolderEnteredWhole)
{
    const klv::testing::TempFolder temp;
    const QString folder = QString::fromStdString(temp.path());
    ASSERT_TRUE(QDir(folder).mkdir("listak"));
    QFile sheet(folder + "listak/Export_december.xls");
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    klv::setUiLanguage(klv::kRomanian);
    {
        QFileDialog dialog(nullptr, {}, folder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto* view = dialog.findChild<QTreeView*>("treeView");
        ASSERT_TRUE(view);
        const auto rowOf = [&](const QString& name) {
            QModelIndex found;
            (void)QTest::qWaitFor(  // an invalid index tells that it did not come
                [&] {
                    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                        if (view->model()->index(r, 0, view->rootIndex()).data().toString() == name)
                            found = view->model()->index(r, 0, view->rootIndex());
                    return found.isValid();
                },
                10'000);
            return found;
        };
        const QModelIndex sub = rowOf("listak");
        ASSERT_TRUE(sub.isValid()) << "the folder is not listed within 10 s";
        const QPoint at = view->visualRect(sub).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        const QModelIndex xls = rowOf("Export_december.xls");
        ASSERT_TRUE(xls.isValid()) << "the file is not listed within 10 s";
        const QModelIndex type = xls.siblingAtColumn(2);
        const bool whole = QTest::qWaitFor(
            [&] { return view->sizeHintForIndex(type).width() <= view->visualRect(type).width(); }, 5'000);
        EXPECT_TRUE(whole) << type.data().toString().toStdString() << " is cut";
    }
    klv::setUiLanguage(klv::kHungarian);
}

// Pictures of a file dialog's detailed list in Hungarian and Romanian.
TEST(UiLanguage, DISABLED_ScreenshotFileDialog)
{
    KLV_SCREENSHOTS_ONLY();
    const klv::testing::TempFolder temp;
    const QString folder = QString::fromStdString(temp.path());
    for (const char* name : {"hivasok.txt", "Export_december.xls"}) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(QDateTime(QDate(2024, 12, 15), QTime(10, 7)), QFileDevice::FileModificationTime);
    }
    for (const auto& [language, code] : {std::pair{klv::kHungarian, "hu"}, std::pair{klv::kRomanian, "ro"}}) {
        klv::setUiLanguage(language);
        QApplication::processEvents();
        QFileDialog dialog(nullptr, {}, folder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        fileListedIn(folder, "hivasok.txt");  // waits until the list holds the files
        klv::testing::saveScreenshot(dialog, QString("filedialog_%1.png").arg(code));
    }
    klv::setUiLanguage(klv::kHungarian);
}

}  // namespace

int main(int argc, char** argv)
{
    // A system without LANG: its own locale names neither months nor a language. And a user who
    // never opened a file dialog, which would remember its columns' widths.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANG");
    unsetenv("LC_TIME");
    const klv::testing::TempFolder config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
