// Qt's print dialog speaks the program's language to its last word: the printer part, the copies
// and options tabs and the printer properties with their tabs. Every text the dialog asks Qt's
// translation for has one in Hungarian and Romanian (none falls through to Qt's English), and
// the words that Qt 6.4's Hungarian file lacks show as they should.
#include "platform/gui/standardtexts.h"
#include "platform/gui/uilanguage.h"
#include "platform/words/language.h"
#include "testsupport/gui/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

// Asked before every other translation, answers none: what the windows ask for is written down.
class AskedTexts : public QTranslator {
public:
    using Key = std::tuple<std::string, std::string, std::string>;  // context, source, disambiguation
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        asked_.insert({context ? context : "", source ? source : "", disambiguation ? disambiguation : ""});
        return {};
    }
    const std::set<Key>& asked() const { return asked_; }

private:
    mutable std::set<Key> asked_;
};

QPushButton* optionsButton(QPrintDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>{})
        if (box->buttonRole(b) == QDialogButtonBox::ResetRole)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// The print dialog opened with its options shown, each of its tabs in turn, then the printer
// properties opened from it and each of their tabs; `look` sees every window on every tab.
void walkThePrintDialog(const std::function<void(QWidget&, const QString&)>& look)
{
    // The new language reaches the windows before the dialog opens, as it does in a program.
    QApplication::processEvents();
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QPushButton* options = optionsButton(dialog);
    ASSERT_NE(options, nullptr) << "the print dialog shows no options button";
    options->click();
    QApplication::processEvents();
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            look(dialog, tabs->widget(i)->objectName());
        }

    auto* properties = dialog.findChild<QPushButton*>("properties");
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(properties->isEnabled());
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window) {
            ADD_FAILURE() << "the printer properties did not open";
            return;
        }
        seen = true;
        if (auto* tabs = window->findChild<QTabWidget*>("tabs"))
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                look(*window, tabs->widget(i)->objectName());
            }
        window->reject();
    });
    properties->click();
    EXPECT_TRUE(seen);
    dialog.reject();
}

std::set<AskedTexts::Key> textsAskedByThePrintDialog()
{
    AskedTexts asked;
    QCoreApplication::installTranslator(&asked);
    walkThePrintDialog([](QWidget&, const QString&) {});
    QCoreApplication::removeTranslator(&asked);
    return asked.asked();
}

TEST(PrintDialog, EveryTextItAsksForHasOneInHungarianAndRomanian)
{
    for (const int language : {klv::kHungarian, klv::kRomanian}) {
        klv::setUiLanguage(language);
        const std::set<AskedTexts::Key> asked = textsAskedByThePrintDialog();
        ASSERT_GT(asked.size(), 50u) << "the dialog asked for hardly any text";
        std::string missing;
        for (const auto& [context, source, disambiguation] : asked)
            if (klv::standardText(context.c_str(), source.c_str(),
                                  disambiguation.empty() ? nullptr : disambiguation.c_str())
                    .isEmpty())
                missing += "\n  " + context + ": \"" + source + "\"";
        EXPECT_TRUE(missing.empty()) << "language " << language << ", English still shows:" << missing;
    }
    klv::setUiLanguage(klv::kHungarian);
}

// The words of Qt 6.4's dialog that its Hungarian file lacks, as the dialog shows them.
TEST(PrintDialog, ShowsTheWordsOfThisQtVersion)
{
    struct Case {
        int language;
        std::map<std::string, QString> texts;  // objectName -> text or title
    };
    const Case cases[] = {
        {klv::kHungarian,
         {{"pagesRadioButton", "Oldalak"},
          {"duplex", "Kétoldalas nyomtatás"},
          {"noDuplex", "Ki"},
          {"duplexLong", "Kötés a hosszú oldalon"},
          {"duplexShort", "Kötés a rövid oldalon"},
          {"cupsPropertiesPage", "Speciális"},
          {"tabPage", "Oldal"}}},
        {klv::kRomanian,
         {{"pagesRadioButton", "Pagini"},
          {"duplex", "Imprimare față-verso"},
          {"noDuplex", "Dezactivată"},
          {"duplexLong", "Legare pe latura lungă"},
          {"duplexShort", "Legare pe latura scurtă"},
          {"cupsPropertiesPage", "Avansat"},
          {"tabPage", "Pagină"}}},
    };
    for (const Case& c : cases) {
        klv::setUiLanguage(c.language);
        std::map<std::string, QString> seen;
        walkThePrintDialog([&](QWidget& window, const QString&) {
            for (QWidget* w : window.findChildren<QWidget*>()) {
                const std::string name = w->objectName().toStdString();
                if (!c.texts.count(name))
                    continue;
                if (auto* b = qobject_cast<QAbstractButton*>(w))
                    seen[name] = b->text();
                else if (auto* g = qobject_cast<QGroupBox*>(w))
                    seen[name] = g->title();
            }
            for (QTabWidget* tabs : window.findChildren<QTabWidget*>())
                for (int i = 0; i < tabs->count(); ++i)
                    if (c.texts.count(tabs->widget(i)->objectName().toStdString()))
                        seen[tabs->widget(i)->objectName().toStdString()] = tabs->tabText(i);
        });
        for (const auto& [name, text] : c.texts)
            EXPECT_EQ(seen[name], text) << "language " << c.language << ": " << name;
    }
    klv::setUiLanguage(klv::kHungarian);
}

// Pictures of the whole dialog, tab by tab, in Hungarian and Romanian.
TEST(PrintDialog, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    for (const auto& [language, code] : {std::pair{klv::kHungarian, "hu"}, std::pair{klv::kRomanian, "ro"}}) {
        klv::setUiLanguage(language);
        walkThePrintDialog([code = QString(code)](QWidget& window, const QString& tab) {
            klv::testing::saveScreenshot(window, "printdialog_" + code + "_" + tab + ".png");
        });
    }
    klv::setUiLanguage(klv::kHungarian);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
