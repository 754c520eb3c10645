// A message that tells which button to press ("Back [Cancel]") names the buttons as the message
// box shows them, in every language: the words in brackets are the texts of its buttons.
#include "main/app/mainwindowwords.h"
#include "main/ui/masterdata/exchangelayouteditor.h"
#include "platform/gui/uilanguage.h"
#include "platform/words/language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

// The texts of a message box's buttons as a person reads them (no "&"), in upper case.
std::set<QString> buttonTexts(QMessageBox::StandardButtons buttons)
{
    QMessageBox box;
    box.setStandardButtons(buttons);
    std::set<QString> texts;
    for (QAbstractButton* b : box.buttons())
        texts.insert(b->text().remove('&').toUpper());
    return texts;
}

std::set<QString> bracketedWords(const std::string& message)
{
    std::set<QString> words;
    static const QRegularExpression bracketed(R"(\[([^\]]+)\])");
    for (auto m = bracketed.globalMatch(QString::fromStdString(message)); m.hasNext();)
        words.insert(m.next().captured(1).toUpper());
    return words;
}

TEST(ButtonWords, MessagesNameTheButtonsAsTheyRead)
{
    struct Case {
        const klv::WordTable& words;
        const char* key;
        QMessageBox::StandardButtons buttons;  // as the program asks the notifier for them
    };
    const Case cases[] = {
        {klv::mainWords(), "@cWarnNewSys", QMessageBox::Ok | QMessageBox::Cancel},
        {klv::kpLeirWords(), "@cStrNewRec", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    for (const int language : {klv::kHungarian, klv::kEnglish, klv::kRomanian}) {
        klv::setUiLanguage(language);
        for (const Case& c : cases) {
            const std::set<QString> named = bracketedWords(c.words.text(c.key, language));
            const std::set<QString> shown = buttonTexts(c.buttons);
            EXPECT_EQ(named, shown) << c.key << " in language " << language << " names "
                                    << QStringList(named.begin(), named.end()).join(", ").toStdString()
                                    << ", its buttons read "
                                    << QStringList(shown.begin(), shown.end()).join(", ").toStdString();
        }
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
