// Delimited records, the text form of column values, and the grid model over the table store.
#include "platform/grid/columntext.h"
#include "platform/grid/storetablemodel.h"
#include "platform/store/database.h"
#include "platform/text/delimited.h"
#include "platform/words/language.h"
#include "testsupport/rights.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

namespace {

using klv::ColumnKind;
using klv::Value;
using Records = std::vector<std::vector<std::string>>;

// Each case's text is read with ';' as the separator: a lone CR or LF ends a record like CR LF, a
// blank line gives an empty record, and a line end inside quotes stays in the value. After the
// last record no empty record is added, as the "\"\";\"\"\r" case gives two values and no third
// record.
TEST(Delimited, QuotedValuesKeepSeparatorsQuotesAndLineBreaks)
{
    struct Case {
        const char* text;
        Records expected;
    } cases[] = {
        {"a;b;c\r\n1;2;3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"\"x;y\";z", {{"x;y", "z"}}},
        {"\"say \"\"hi\"\"\";2", {{"say \"hi\"", "2"}}},
        // Older files did not double their quotes: a quote inside is kept.
        {"\"He said \"hi\" twice\";x", {{"He said \"hi\" twice", "x"}}},
        {"\"two\r\nlines\";3\n4", {{"two\r\nlines", "3"}, {"4"}}},
        {"a;;\n\nb", {{"a", "", ""}, {}, {"b"}}},
        {"\"\";\"\"\r", {{"", ""}}},
        {"tab\there", {{"tab\there"}}},
    };
    // The input text goes with each failure, so a failing case can be told from the others.
    for (const Case& c : cases)
        EXPECT_EQ(klv::readDelimitedRecords(c.text, ';'), c.expected) << c.text;
    // The separator is a parameter: with a tab a tab splits values, where under ';' the
    // "tab\there" value kept its tab.
    EXPECT_EQ(klv::readDelimitedRecords("a\tb", '\t'), (Records{{"a", "b"}}));
}

TEST(Delimited, WrittenValuesReadBack)
{
    const std::vector<std::string> values = {"plain", "x;y", "quote \" in", "", "line\r\nbreak", "\"", " lead"};
    std::string line;
    // Values at even indexes are asked to be quoted whatever they hold; the odd ones, among them
    // "x;y", the empty value and a lone quote, are left to delimitedValue. Reading the joined line
    // back must give every value, blanks and line breaks included, as one record.
    for (size_t i = 0; i < values.size(); ++i)
        line += (i ? ";" : "") + klv::delimitedValue(values[i], ';', i % 2 == 0);
    EXPECT_EQ(klv::readDelimitedRecords(line, ';'), Records{values});
    // Without the quote request a plain number stays bare; with it even a plain text is quoted.
    EXPECT_EQ(klv::delimitedValue("12.5", ';', false), "12.5");
    EXPECT_EQ(klv::delimitedValue("a", ';', true), "\"a\"");
}

TEST(ColumnText, KindsTextsAndValues)
{
    EXPECT_EQ(klv::columnKind("CHAR(12)"), ColumnKind::Text);
    // DECIMAL with no scale is a whole number, with a scale of 4 a real number; "smallint" shows
    // the type name is taken in any case.
    EXPECT_EQ(klv::columnKind("DECIMAL(11)"), ColumnKind::Integer);
    EXPECT_EQ(klv::columnKind("DECIMAL(20,4)"), ColumnKind::Number);
    EXPECT_EQ(klv::columnKind("smallint"), ColumnKind::Integer);
    EXPECT_EQ(klv::columnKind("TIMESTAMP"), ColumnKind::DateTime);
    EXPECT_EQ(klv::columnKind("BOOLEAN"), ColumnKind::Boolean);

    // An integer 1 in a Boolean column shows as "True", a whole double such as 3.0 shows with no
    // decimals, dates change their dashes for dots and a null value shows as an empty text.
    EXPECT_EQ(klv::valueText(Value(int64_t{1}), ColumnKind::Boolean), "True");
    EXPECT_EQ(klv::valueText(Value(12.5), ColumnKind::Number), "12.5");
    EXPECT_EQ(klv::valueText(Value(0.1), ColumnKind::Number), "0.1");
    EXPECT_EQ(klv::valueText(Value(3.0), ColumnKind::Number), "3");
    EXPECT_EQ(klv::valueText(Value("2024-02-29"), ColumnKind::Date), "2024.02.29");
    EXPECT_EQ(klv::valueText(Value("2024-02-29 10:11:12"), ColumnKind::DateTime), "2024.02.29 10:11:12");
    EXPECT_EQ(klv::valueText(Value(), ColumnKind::Integer), "");

    // Surrounding blanks are dropped and a decimal comma is taken like a point; an empty text
    // gives a null value rather than an error.
    EXPECT_EQ(klv::textValue(" 12,5 ", ColumnKind::Number), Value(12.5));
    EXPECT_EQ(klv::textValue("7", ColumnKind::Integer), Value(int64_t{7}));
    EXPECT_EQ(klv::textValue("igen", ColumnKind::Boolean), Value(true));
    EXPECT_EQ(klv::textValue("False", ColumnKind::Boolean), Value(false));
    EXPECT_EQ(klv::textValue("2024.02.29", ColumnKind::Date), Value(klv::Date{2024, 2, 29}));
    EXPECT_EQ(klv::textValue("", ColumnKind::Date), Value());
    // A text that is no value of its kind is refused in the program's language.
    struct Refused {
        const char* text;
        ColumnKind kind;
        const char* hungarian;
        const char* english;
    };
    // Each text is tried under both languages, and the message must be the one of the language
    // just set. "2023.02.29" fails because 2023 has no 29 February, and "25:00:00" because the
    // hour is out of range.
    for (const Refused& r :
         {Refused{"1.5", ColumnKind::Integer, "'1.5' nem egész szám", "'1.5' is not a whole number"},
          Refused{"x", ColumnKind::Number, "'x' nem szám", "'x' is not a number"},
          Refused{"2023.02.29", ColumnKind::Date, "'2023.02.29' nem dátum", "'2023.02.29' is not a date"},
          Refused{"maybe", ColumnKind::Boolean, "'maybe' sem nem Igaz, sem nem Hamis", "'maybe' is not True or False"},
          Refused{"25:00:00", ColumnKind::Time, "'25:00:00' nem időpont", "'25:00:00' is not a time"}})
        for (const auto& [language, expected] :
             {std::pair{klv::kHungarian, r.hungarian}, std::pair{klv::kEnglish, r.english}}) {
            klv::setCurrentLanguage(language);
            try {
                klv::textValue(r.text, r.kind);
                ADD_FAILURE() << r.text << " taken";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), expected);
            }
        }
    // The language is global state: it is left Hungarian, as the refusal text checked in the grid
    // model test below expects.
    klv::setCurrentLanguage(klv::kHungarian);
}

// Each test gets its own folder and store with three rows of "t.dbf"; rowid 2 is 'two', and only
// the first row has a date.
class GridModel : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    klv::Database db{tmp.path()};
    GridModel()
    {
        db.exec(R"(CREATE TABLE "t.dbf" ("NAME" CHAR(8), "N" INTEGER, "D" DATE))");
        db.execute(R"(INSERT INTO "t.dbf" VALUES ('one', 1, '2024-01-02'), ('two', 2, NULL), ('three', 3, NULL))");
    }
    // The order of the list gives the model's column indexes: 0 is NAME, 1 is N, 2 is D.
    std::vector<klv::GridColumn> columns() { return {{"NAME", "Name"}, {"N", "Number"}, {"D", "Date"}}; }
};

TEST_F(GridModel, ShowsEditsAndDeletesTableRows)
{
    klv::StoreTableModel model;
    model.setTable(klvtest::granted<klv::rights::CallData>(), tmp.path(), "t.dbf", columns());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.displayText(0, 2), "2024.01.02");
    // The display width of 8 comes from the NAME column's CHAR(8).
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, klv::StoreTableModel::DisplayWidthRole).toInt(), 8);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, klv::StoreTableModel::FieldNameRole).toString(), "N");

    // Cells are editable only in the row opened for editing.
    EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable);
    model.edit(1);
    EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable);
    QString refused;
    QObject::connect(&model, &klv::StoreTableModel::editRefused, [&](const QString& r) { refused = r; });
    // "x" is no whole number for the N column: setData returns false and editRefused carries the
    // reason.
    EXPECT_FALSE(model.setData(model.index(1, 1), "x", Qt::EditRole));
    EXPECT_FALSE(refused.isEmpty());
    // A text longer than its CHAR column would be stored cut: refused with the column's width.
    refused.clear();
    EXPECT_FALSE(model.setData(model.index(1, 0), "a name too long", Qt::EditRole));
    EXPECT_EQ(refused.toStdString(), "'a name too long' hosszabb a mező 8 karakterénél");
    // Ten characters with two trailing blanks: once the blanks are dropped the text is eight
    // characters and fits CHAR(8).
    EXPECT_TRUE(model.setData(model.index(1, 0), "a name t  ", Qt::EditRole)) << "trailing blanks are no part of it";
    EXPECT_TRUE(model.setData(model.index(1, 1), "20", Qt::EditRole));
    EXPECT_TRUE(model.modified());
    model.post();
    // What is shown after the post is what the store kept.
    EXPECT_EQ(model.displayText(1, 0), "a name t");
    // A second Database on the same folder finds the row, so post wrote it to the store.
    EXPECT_EQ(klv::Database(tmp.path()).prepare(R"(SELECT "N" FROM "t.dbf" WHERE rowid = 2)").next(), true);
    {
        klv::Statement st = db.prepare(R"(SELECT "NAME", "N" FROM "t.dbf" WHERE rowid = 2)");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.field(0).text(), "a name t");
        EXPECT_EQ(st.field(1).integer(), 20);
    }
    // A cancelled edit writes nothing.
    model.edit(0);
    model.setData(model.index(0, 1), "99", Qt::EditRole);
    EXPECT_EQ(model.displayText(0, 1), "99");
    model.cancel();
    EXPECT_EQ(model.displayText(0, 1), "1");

    // Indexes may come in any order: rows 2 and 0 go, leaving the edited row with N of 20.
    model.deleteRows({2, 0});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.displayText(0, 1), "20");
    klv::Statement count = db.prepare(R"(SELECT COUNT(*) FROM "t.dbf")");
    count.next();
    EXPECT_EQ(count.field(0).integer(), 1);
}

TEST_F(GridModel, OrderedRowsAndNewRowsInsertedOnPost)
{
    klv::StoreTableModel model;
    // Ordered by NAME the rows are one, three, two, so row 2 is "two".
    model.setTable(klvtest::granted<klv::rights::CallData>(), tmp.path(), "t.dbf", columns(), {"NAME"});
    EXPECT_EQ(model.displayText(0, 0), "one");
    EXPECT_EQ(model.displayText(2, 0), "two");

    // appendRow adds a fourth row and opens it for editing; cancelling it removes the row.
    model.appendRow();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.editingNewRow());
    model.cancel();
    EXPECT_EQ(model.rowCount(), 3) << "a cancelled new row goes";

    model.appendRow();
    EXPECT_TRUE(model.setData(model.index(3, 0), "four  ", Qt::EditRole));
    EXPECT_TRUE(model.setData(model.index(3, 1), "4", Qt::EditRole));
    model.post();
    EXPECT_FALSE(model.editingNewRow());
    // After the post the new row has a rowid from the store but stays at index 3; only reload puts
    // "four" first in NAME order.
    EXPECT_GT(model.rowId(3), 0);
    EXPECT_EQ(model.displayText(3, 0), "four");
    klv::Statement st = db.prepare(R"(SELECT "N" FROM "t.dbf" WHERE "NAME" = 'four')");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field(0).integer(), 4);
    model.reload();
    EXPECT_EQ(model.displayText(0, 0), "four") << "read again in its order";
}

TEST_F(GridModel, QueryRowsAreReadOnly)
{
    klv::StoreTableModel model;
    // The :min parameter is bound to 2, giving rows two and three; the N column is declared
    // Integer, as a query gives no column types here.
    model.setQuery(tmp.path(), R"(SELECT "NAME", "N" FROM "t.dbf" WHERE "N" >= :min)", {{"min", 2}},
                   {{"NAME", "Name"}, klv::GridColumn("N", "Number").withKind(ColumnKind::Integer)});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.canEdit());
    // A query model has no row to edit, so edit(0) leaves editRow at -1.
    model.edit(0);
    EXPECT_EQ(model.editRow(), -1);
    EXPECT_EQ(model.displayText(1, 1), "3");
    // A column absent from the table makes setTable throw DbError.
    EXPECT_THROW(model.setTable(klvtest::granted<klv::rights::CallData>(), tmp.path(), "t.dbf", {{"NOPE", ""}}),
                 klv::DbError);
}

}  // namespace
