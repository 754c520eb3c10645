#include "common/numtext.h"
#include "platform/gui/numedit.h"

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

    void type(const char* keys) { QTest::keyClicks(edit.get(), QString::fromUtf8(keys)); }

    std::unique_ptr<TNumEdit> edit;
};

TEST_F(NumEditTest, DigitsAndOneDecimalCharacter)
{
    EXPECT_EQ(edit->decimalChar(), QLatin1Char(','));
    type(",12,5,");  // a leading decimal and the second one are refused
    EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);

    type(".x ");  // a point is no decimal character here
    EXPECT_EQ(edit->text(), QStringLiteral("12,5"));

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
    edit->setText(QStringLiteral("1.5"));
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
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

}  // namespace
}  // namespace klv

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
