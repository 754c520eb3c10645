#include "common/numtext.h"
#include "platform/gui/numedit.h"
#include "platform/notify/scriptednotifier.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

namespace klv {
namespace {

class NumEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        setDecimalSeparator(',');
        edit = std::make_unique<TNumEdit>();
        edit->show();
    }
    void TearDown() override { setDecimalSeparator('.'); }

    ScriptedNotifier notifier;

    void type(const char* keys) { QTest::keyClicks(edit.get(), QString::fromUtf8(keys)); }

    // Types the keys or pastes the text over the whole field, whichever a case gives.
    void enter(const char* typed, const char* pasted)
    {
        if (typed)
            type(typed);
        if (pasted) {
            QApplication::clipboard()->setText(QString::fromUtf8(pasted));
            edit->selectAll();
            QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
        }
        QApplication::processEvents();
    }

    void expectField(const std::string& text, double value, const std::string& message)
    {
        EXPECT_EQ(edit->text().toStdString(), text);
        EXPECT_DOUBLE_EQ(edit->Value(), value);
        if (message.empty())
            EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
        else
            EXPECT_EQ(notifier.texts(), std::vector<std::string>{message});
    }

    std::unique_ptr<TNumEdit> edit;
};

TEST_F(NumEditTest, DigitsAndOneDecimalCharacter)
{
    EXPECT_EQ(edit->decimalChar(), QLatin1Char(','));
    type(",12,5,");  // a leading decimal and the second one are refused, and told
    EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);

    type(".x ");  // a point is a second decimal character here
    EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
    QApplication::processEvents();
    ASSERT_FALSE(notifier.texts().empty());
    EXPECT_EQ(notifier.texts().back(), "A tizedesjel egy számban egyszer, számjegy után állhat: 12,5.");

    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    type(",75");  // the decimal character is free again
    EXPECT_EQ(edit->text(), QStringLiteral("12,75"));
    EXPECT_DOUBLE_EQ(edit->Value(), 12.75);
}

TEST_F(NumEditTest, MinusOnlyIntoAnEmptyText)
{
    type("-");
    EXPECT_EQ(edit->text(), QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(edit->Value(), 0.0);  // a lone minus changes nothing
    type("3-,5");
    EXPECT_EQ(edit->text(), QStringLiteral("-3,5"));
    EXPECT_DOUBLE_EQ(edit->Value(), -3.5);

    edit->clear();
    type("7");
    QTest::keyClick(edit.get(), Qt::Key_Home);
    type("-");  // refused wherever the caret is
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
}

TEST_F(NumEditTest, EditingKeysPass)
{
    type("15");
    QTest::keyClick(edit.get(), Qt::Key_Left);
    type("2");
    EXPECT_EQ(edit->text(), QStringLiteral("125"));
    QTest::keyClick(edit.get(), Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(edit->Value(), 12.0);
}

TEST_F(NumEditTest, TextThatIsNoNumberBecomesZero)
{
    QSignalSpy changed(edit.get(), &TNumEdit::changed);
    type("42");
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(edit->Value(), 0.0);

    // Every change reached the caller only after it was checked.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));

    edit->setText(QStringLiteral("1,5,"));
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    edit->setText(QStringLiteral("2,"));  // a final decimal character is allowed
    EXPECT_DOUBLE_EQ(edit->Value(), 2.0);
    edit->setText(QString());
    EXPECT_DOUBLE_EQ(edit->Value(), 0.0);
    edit->setText(QStringLiteral("1.5.0"));
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
}

// "," where the decimal character is "." (a C locale) and the other way round: the decimal mark
// in a field that takes decimals, a message in a whole one; never a key dropped, which turned
// "12,5" into 125.
TEST_F(NumEditTest, TheOtherMarkIsTheDecimalMarkOrTold)
{
    struct Case {
        char decimal;
        bool whole;
        const char* typed;   // keys, or nullptr
        const char* pasted;  // pasted over the whole text, or nullptr
        const char* after;
        double value;
        std::string message;  // empty: none
    };
    const std::string wholeOnly = "Ez a mező csak egész számot fogad el: ";
    const Case cases[] = {
        {'.', true, "12,5", nullptr, "125", 125, wholeOnly + "12,"},  // told at the key
        {',', true, "12.5", nullptr, "125", 125, wholeOnly + "12."},
        {'.', false, "12,5", nullptr, "12.5", 12.5, ""},
        {',', false, "12.5", nullptr, "12,5", 12.5, ""},
        // A mark that cannot be taken, a second one or a leading one, is told as well.
        {'.', false, "1,5,2", nullptr, "1.52", 1.52, "A tizedesjel egy számban egyszer, számjegy után állhat: 1.5,"},
        {',', false, "1,5,2", nullptr, "1,52", 1.52, "A tizedesjel egy számban egyszer, számjegy után állhat: 1,5,"},
        {'.', false, ",5", nullptr, "5", 5, "A tizedesjel egy számban egyszer, számjegy után állhat: ,"},
        {'.', true, nullptr, "12,5", "", 0, wholeOnly + "12,5"},
        {',', false, nullptr, "12.5", "12,5", 12.5, ""},
        {'.', false, nullptr, "1,234.5", "0", 0, ""},  // both marks: no number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.decimal) + (c.whole ? " whole " : " decimals ") + (c.typed ? c.typed : c.pasted));
        notifier.clear();
        setDecimalSeparator(c.decimal);
        edit = std::make_unique<TNumEdit>();
        edit->setWhole(c.whole);
        edit->show();
        enter(c.typed, c.pasted);
        expectField(c.after, c.value, c.message);
    }
}

TEST_F(NumEditTest, ChangedSeesTheCheckedText)
{
    QStringList seen;
    QObject::connect(edit.get(), &TNumEdit::changed,
                     [&] { seen << edit->text() + '=' + QString::number(edit->Value()); });
    edit->insert(QStringLiteral("x1"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("0=0")});
    seen.clear();
    type("0,5");  // "00", "00,", "00,5"
    EXPECT_EQ(seen, (QStringList{QStringLiteral("00=0"), QStringLiteral("00,=0"), QStringLiteral("00,5=0.5")}));
}

// A number the field cannot hold is refused whether it is typed or pasted: the text stays as it
// was, Value with it, and one message says what the field takes and names what was refused.
TEST_F(NumEditTest, NumbersTheFieldCannotHoldAreRefusedWithAMessage)
{
    struct Case {
        const char* what;
        bool whole;
        double minimum, maximum;  // both 0: the field's default range
        const char* before;       // the text already there
        const char* typed;        // keys, or nullptr
        const char* pasted;       // pasted over the whole text, or nullptr
        const char* after;
        double value;
        std::string message;  // empty: none
    };
    const std::string intRange = "Ez a mező csak -2147483648 és 2147483647 közötti számot fogad el: ";
    const std::string smallRange = "Ez a mező csak -32768 és 32767 közötti számot fogad el: ";
    const std::string wholeOnly = "Ez a mező csak egész számot fogad el: ";
    const Case cases[] = {
        {"twenty nines typed", false, 0, 0, "", "99999999999999999999", nullptr, "999999999", 999999999,
         intRange + "9999999999"},
        {"twenty nines pasted", false, 0, 0, "5", nullptr, "99999999999999999999", "5", 5,
         intRange + "99999999999999999999"},
        {"the largest", false, 0, 0, "", "2147483647", nullptr, "2147483647", 2147483647.0, ""},
        {"the smallest", false, 0, 0, "", "-2147483648", nullptr, "-2147483648", -2147483648.0, ""},
        {"one below the smallest", false, 0, 0, "", nullptr, "-2147483649", "", 0, intRange + "-2147483649"},
        {"an exponent beyond", false, 0, 0, "", nullptr, "1e10", "", 0, intRange + "1e10"},
        {"decimals in a decimal field", false, 0, 0, "", "12,5", nullptr, "12,5", 12.5, ""},
        {"a decimal field's own limit", false, -100, 100, "", nullptr, "100,5", "", 0,
         "Ez a mező csak -100 és 100 közötti számot fogad el: 100,5"},
        {"decimals pasted into a whole field", true, 0, 0, "7", nullptr, "12,5", "7", 7, wholeOnly + "12,5"},
        {"the decimal character typed into a whole field", true, 0, 0, "", "1,5", nullptr, "15", 15, wholeOnly + "1,"},
        {"a whole number written with a decimal", true, 0, 0, "", nullptr, "12,0", "12,0", 12, ""},
        {"a small whole field at its limit", true, -32768, 32767, "", "32767", nullptr, "32767", 32767, ""},
        {"a small whole field past it", true, -32768, 32767, "", "32768", nullptr, "3276", 3276, smallRange + "32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notifier.clear();
        edit = std::make_unique<TNumEdit>();
        edit->setWhole(c.whole);
        if (c.minimum != 0 || c.maximum != 0)
            edit->setRange(c.minimum, c.maximum);
        edit->show();
        edit->setText(QString::fromUtf8(c.before));
        enter(c.typed, c.pasted);
        expectField(c.after, c.value, c.message);
    }
}

}  // namespace
}  // namespace klv

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
