// The text import and export of tables: an export imports back unchanged, a separator inside a
// quoted value stays inside it, and an import that fails or is stopped leaves the table whole.
#include "platform/tableio/tableexport.h"
#include "platform/tableio/tableimport.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/filecontent.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using klv::Database;
using klv::ImportOutcome;

class TableIo : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string folder = tmp.path();

    TableIo()
    {
        Database db(folder);
        db.exec(R"(CREATE TABLE "mix.dbf" ("NAME" CHAR(30), "QTY" INTEGER, "PRICE" DECIMAL(20,4), "DAY" DATE,
                    "OK" BOOLEAN, "NOTE" CHAR(60)))");
        db.execute(R"(INSERT INTO "mix.dbf" VALUES (:a, :b, :c, :d, :e, :f))",
                   {{"a", "Kovács; Béla"},
                    {"b", 3},
                    {"c", 12.5},
                    {"d", klv::Date{2024, 2, 29}},
                    {"e", true},
                    {"f", "say \"hi\"\r\nsecond line"}});
        db.execute(R"(INSERT INTO "mix.dbf" VALUES (:a, NULL, 0.1, NULL, :e, NULL))",
                   {{"a", "Árvíztűrő"}, {"e", false}});
        db.execute(R"(INSERT INTO "mix.dbf" VALUES (NULL, -7, NULL, '1999-12-31', NULL, ';'))");
    }

    std::vector<std::vector<std::string>> rows(const std::string& table = "mix.dbf")
    {
        Database db(folder);
        std::vector<std::vector<std::string>> out;
        klv::Statement st = db.prepare("SELECT * FROM " + klv::quoteIdent(table) + " ORDER BY rowid");
        while (st.next()) {
            std::vector<std::string> row;
            for (int i = 0; i < st.columnCount(); ++i)
                row.push_back(st.field(i).isNull() ? "<null>" : st.field(i).value().toString());
            out.push_back(row);
        }
        return out;
    }

    std::string exported(const std::string& table = "mix.dbf")
    {
        Database db(folder);
        return klv::exportText(klv::tableExportData(db, table), false);
    }

    klv::ImportResult import(const std::string& text, char separator = ';', klv::ImportCallbacks callbacks = {})
    {
        Database db(folder);
        return klv::importDelimitedText(db, "mix.dbf", text, separator, callbacks);
    }
};

TEST_F(TableIo, ExportImportsBackUnchanged)
{
    const auto before = rows();
    const std::string text = exported();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), R"("NAME";QTY;PRICE;DAY;OK;"NOTE")");

    Database(folder).execute(R"(DELETE FROM "mix.dbf" WHERE "QTY" = -7)");
    const klv::ImportResult r = import(text);
    EXPECT_EQ(r.outcome, ImportOutcome::Done);
    EXPECT_EQ(r.rows, 1) << "the row deleted comes back new";
    EXPECT_EQ(r.already, 2) << "the rest were there, every field the same";
    EXPECT_EQ(r.removed, 0);
    EXPECT_EQ(rows(), before);
    // The table as it was before the import stays beside it.
    EXPECT_EQ(rows("mix.bak").size(), 2u);
}

TEST_F(TableIo, ExportReadByAnIndependentCsvReader)
{
    const std::string file = folder + "out.txt";
    ASSERT_TRUE(klv::writeFileAtomic(file, exported()).ok());
    const std::string script = "import csv,sys\n"
                               "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter=';'))\n"
                               "print(len(rows)); print(rows[1][0]); print(repr(rows[1][5])); print(rows[3][5])\n";
    const std::string command = "/usr/bin/python3 - " + file + " <<'EOF'\n" + script + "EOF\n";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe.get()))
        out += buf;
    EXPECT_EQ(out, "4\nKovács; Béla\n'say \"hi\"\\r\\nsecond line'\n;\n");
}

TEST_F(TableIo, FieldNamesLongerThanTenCharactersByTheirWholeNameOrCutToTen)
{
    Database db(folder);
    db.exec(R"(CREATE TABLE "tariff.db" ("Egyseghossz" INTEGER, "Hely_ID_Mod" INTEGER))");
    const klv::ImportResult r =
        klv::importDelimitedText(db, "tariff.db", "Egyseghossz;Hely_ID_Mo\r\n60;7\r\n", ';', {});
    EXPECT_EQ(r.outcome, ImportOutcome::Done);
    klv::Statement st = db.prepare(R"(SELECT "Egyseghossz", "Hely_ID_Mod" FROM "tariff.db")");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field(0).integer(), 60);
    EXPECT_EQ(st.field(1).integer(), 7);
}

// UTF-8 text as UTF-16LE bytes; a byte-order mark in front becomes FF FE.
std::string utf16le(const std::string& utf8)
{
    const std::u16string units = QString::fromStdString(utf8).toStdU16String();
    std::string bytes;
    for (const char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

TEST_F(TableIo, HeaderRules)
{
    struct Case {
        const char* name;
        std::string text;
        char separator;
        ImportOutcome outcome;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"more names than fields: the first ones count",
         "NAME;QTY;PRICE;DAY;OK;NOTE;EXTRA\r\nx;1;2;;;n;zzz\r\n",
         ';',
         ImportOutcome::Done,
         {{"x", "1", "2", "<null>", "<null>", "n"}}},
        {"a long name cut to a field", "NAMEXXXXXXXXXX;QTY\r\na;1\r\n", ';', ImportOutcome::NotCompatible, {}},
        {"a name that is no field", "NAME;COLOUR\r\na;red\r\n", ';', ImportOutcome::NotCompatible, {}},
        {"tab separated, fewer values than names",
         "\"NAME\"\tQTY\tNOTE\r\nonly\r\n",
         '\t',
         ImportOutcome::Done,
         {{"only", "<null>", "<null>", "<null>", "<null>", "<null>"}}},
        {"an empty name ends the header",
         "NAME;;QTY\r\na;b;3\r\n",
         ';',
         ImportOutcome::Done,
         {{"a", "<null>", "<null>", "<null>", "<null>", "<null>"}}},
        {"names in any case, an empty line is no row",
         "name;qty\r\n\r\nb;2\r\n",
         ';',
         ImportOutcome::Done,
         {{"b", "2", "<null>", "<null>", "<null>", "<null>"}}},
        // As a spreadsheet or an editor saves it, read as the bills are read.
        {"UTF-8 with a byte-order mark before a quoted name",
         "\xEF\xBB\xBF\"NAME\";QTY\r\nKovács;5\r\n",
         ';',
         ImportOutcome::Done,
         {{"Kovács", "5", "<null>", "<null>", "<null>", "<null>"}}},
        {"a spreadsheet's Unicode text (UTF-16LE)",
         utf16le("\xEF\xBB\xBFNAME\tQTY\r\nŐry\t6\r\n"),
         '\t',
         ImportOutcome::Done,
         {{"Őry", "6", "<null>", "<null>", "<null>", "<null>"}}},
    };
    const auto original = rows();
    const std::string originalText = exported();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const klv::ImportResult r = import(c.text, c.separator);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(rows(), c.outcome == ImportOutcome::NotCompatible ? original : c.rows);
        // Back to the three rows for the next case.
        import(originalText);
    }
    EXPECT_EQ(klv::separatorOf("TAB"), '\t');
    EXPECT_EQ(klv::separatorOf("Tab"), '\t');
    EXPECT_EQ(klv::separatorOf(","), ',');
    EXPECT_EQ(klv::separatorOf(""), std::nullopt);
}

TEST_F(TableIo, RefusedValueCancelledOrSkipped)
{
    const auto original = rows();
    // A value the field does not read, and a text longer than its field (it would be stored cut),
    // each named with the line its row begins on: a quoted line break counts as a line.
    const std::string longName(31, 'n');
    const std::string text = "NAME;QTY;NOTE\r\na;1;\"two\r\nlines\"\r\nb;many;\r\n" + longName + ";3;\r\nd;4;"
        + std::string(60, 'x') + "   \r\n";
    std::vector<std::string> asked;
    klv::ImportCallbacks cancel;
    cancel.valueRefused = [&](const klv::ValueRefusal& r) {
        asked.push_back(std::to_string(r.line) + " " + r.field + "=" + r.value + " " + std::to_string(r.width));
        return false;
    };
    EXPECT_EQ(import(text, ';', cancel).outcome, ImportOutcome::Stopped);
    EXPECT_EQ(asked, std::vector<std::string>{"4 QTY=many 0"});
    EXPECT_EQ(rows(), original) << "a stopped import leaves the table as it was";

    asked.clear();
    klv::ImportCallbacks goOn;
    goOn.valueRefused = [&](const klv::ValueRefusal& r) {
        asked.push_back(std::to_string(r.line) + " " + r.field + "=" + r.value + " " + std::to_string(r.width));
        return true;
    };
    const klv::ImportResult r = import(text, ';', goOn);
    EXPECT_EQ(r.outcome, ImportOutcome::Done);
    EXPECT_EQ(asked, (std::vector<std::string>{"4 QTY=many 0", "5 NAME=" + longName + " 30"}));
    // The rows of the refused values are left out, not stored without them (nor cut).
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.skipped, 2);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0][0], "a");
    EXPECT_EQ(rows()[1][0], "d");
    EXPECT_EQ(rows()[1][5], std::string(60, 'x')) << "trailing blanks are not the text's";

    // Rows the caller refuses as a whole (a loop in a tree ...) leave the table as it was.
    klv::ImportCallbacks refuse;
    int seen = -1;
    refuse.validate = [&](klv::Database& db) {
        klv::Statement st = db.prepare(R"(SELECT COUNT(*) FROM "mix.dbf")");
        seen = st.next() ? static_cast<int>(st.field(0).integer()) : -1;
        return std::string("refused");
    };
    const auto before = rows();
    const klv::ImportResult refused = import("NAME;QTY\r\nx;9\r\n", ';', refuse);
    EXPECT_EQ(refused.outcome, ImportOutcome::Refused);
    EXPECT_EQ(refused.refusal, "refused");
    EXPECT_EQ(seen, 1) << "the check sees the imported rows";
    EXPECT_EQ(rows(), before);

    // A row the caller refuses the whole file for (one a row before it holds already ...), after
    // the rows dropped on their own: the import stops there, naming the row's line.
    klv::ImportCallbacks refuseAtRow;
    std::vector<std::string> given;
    refuseAtRow.refuseRow = [](const klv::ImportRow& row) { return row[0].second.toString() == "skip" ? "x" : ""; };
    refuseAtRow.refuseImport = [&](const klv::ImportRow& row) {
        given.push_back(row[0].second.toString());
        return given.size() == 2 ? std::string("twice") : std::string();
    };
    const klv::ImportResult atRow = import("NAME\r\na\r\nskip\r\n\"b\r\nc\"\r\nd\r\n", ';', refuseAtRow);
    EXPECT_EQ(atRow.outcome, ImportOutcome::Refused);
    EXPECT_EQ(atRow.refusal, "twice");
    EXPECT_EQ(atRow.refusedLine, 4);
    EXPECT_EQ(given, (std::vector<std::string>{"a", "b\r\nc"}));
    EXPECT_EQ(rows(), before);

    klv::ImportCallbacks stop;
    int asks = 0;
    stop.stopRequested = [&] { return ++asks == 2; };
    EXPECT_EQ(import(text, ';', stop).outcome, ImportOutcome::Stopped);
    EXPECT_EQ(rows().size(), 2u) << "as the import before it left the table";
    EXPECT_EQ(rows()[1][0], "d");
}

TEST_F(TableIo, RowsTheTableRefusesAreCountedAndTheRestStored)
{
    Database(folder).exec(R"(CREATE UNIQUE INDEX "mix_name" ON "mix.dbf" ("NAME"))");
    const klv::ImportResult r = import("NAME\r\na\r\nb\r\na\r\n");
    EXPECT_EQ(r.outcome, ImportOutcome::Done);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.dropped, 1);
    EXPECT_NE(r.dropError.find("UNIQUE"), std::string::npos) << r.dropError;
    EXPECT_EQ(klv::rowsLeftOutText(r, " skipped", " dropped:"), "1 dropped:\n" + r.dropError);

    // A row left out for its value, one the table refuses, the rest stored: the user is told of both.
    klv::ImportCallbacks goOn;
    goOn.valueRefused = [](const klv::ValueRefusal&) { return true; };
    const klv::ImportResult both = import("NAME;QTY\r\na;1\r\nb;x\r\na;2\r\nc;3\r\n", ';', goOn);
    EXPECT_EQ(both.rows, 2);
    EXPECT_EQ(both.skipped, 1);
    EXPECT_EQ(both.dropped, 1);
    EXPECT_EQ(klv::rowsLeftOutText(both, " skipped", " dropped:"), "1 skipped\n1 dropped:\n" + both.dropError);
    EXPECT_EQ(klv::rowsLeftOutText(import("NAME\r\nz\r\n"), " skipped", " dropped:"), "");
}

// Many rows go to the table at once: a row it refuses among them, or among the last rows of the
// file, is told with its own line and in the file's order among the other questions, and the
// rows around it are filed; a Cancel there leaves the table as it was.
TEST_F(TableIo, RowRefusedAmongManyIsToldByItsLineAndTheRowsAroundItFiled)
{
    Database(folder).exec(R"(CREATE UNIQUE INDEX "mix_name" ON "mix.dbf" ("NAME"))");
    constexpr int kRows = 150;
    std::string text = "NAME;QTY\r\n";
    std::vector<std::string> filed;
    for (int i = 0; i < kRows; ++i) {  // row i on line i + 2
        const std::string name = i == 20 ? "n3" : i == kRows - 1 ? "n0" : "n" + std::to_string(i);
        text += name + ";" + (i == 60 ? "x" : std::to_string(i)) + "\r\n";
        if (i != 20 && i != 60 && i != kRows - 1)
            filed.push_back(name);
    }
    std::vector<std::string> asked;
    const auto importAnswering = [&](int cancelAtLine) {
        asked.clear();
        klv::ImportCallbacks callbacks;
        callbacks.valueRefused = [&](const klv::ValueRefusal& r) {
            asked.push_back(std::to_string(r.line) + " " + r.field);
            return true;
        };
        callbacks.rowRefused = [&](const klv::RefusedRow& r) {
            asked.push_back(std::to_string(r.line) + (r.reason.find("UNIQUE") != std::string::npos ? " UNIQUE" : ""));
            return r.line != cancelAtLine;
        };
        return import(text, ';', callbacks);
    };
    const std::vector<std::string> questions{"22 UNIQUE", "62 QTY", "151 UNIQUE"};

    const klv::ImportResult r = importAnswering(0);
    EXPECT_EQ(r.outcome, ImportOutcome::Done);
    EXPECT_EQ(asked, questions);
    EXPECT_EQ(r.rows, kRows - 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.dropped, 2);
    EXPECT_EQ(r.removed, 3);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), filed.size());
    for (size_t i = 0; i < filed.size(); ++i)
        EXPECT_EQ(stored[i][0], filed[i]) << "row " << i;
    EXPECT_EQ(stored[21][1], "22") << "the row after the refused one keeps its own values";

    for (const int cancelAt : {22, 151}) {
        Database(folder).exec(R"(DELETE FROM "mix.dbf")");
        EXPECT_EQ(importAnswering(cancelAt).outcome, ImportOutcome::Stopped);
        EXPECT_EQ(asked, std::vector<std::string>(questions.begin(), questions.begin() + (cancelAt == 22 ? 1 : 3)));
        EXPECT_TRUE(rows().empty()) << "cancelled at line " << cancelAt;
    }
}

// A rule that undoes the whole write (as an outside tool may give a table) ends the import's
// transaction: the import is refused at the row it undid, and no row is filed after it beside
// the table's old rows.
TEST_F(TableIo, RuleThatUndoesTheWholeWriteRefusesTheImportAtItsRow)
{
    for (const char* rule : {R"(CREATE TABLE "r.dbf" ("NAME" CHAR(10) UNIQUE ON CONFLICT ROLLBACK, "QTY" INTEGER))",
                             R"(CREATE TABLE "r.dbf" ("NAME" CHAR(10), "QTY" INTEGER);
             CREATE TRIGGER "r no minus" BEFORE INSERT ON "r.dbf" WHEN NEW."QTY" < 0
             BEGIN SELECT RAISE(ROLLBACK, 'no minus'); END)"}) {
        Database db(folder);
        db.exec(std::string(R"(DROP TABLE IF EXISTS "r.dbf"; )") + rule);
        db.exec(R"(INSERT INTO "r.dbf" VALUES ('old', 1))");
        std::string text = "NAME;QTY\r\n";
        for (int i = 0; i < 100; ++i)  // row i on line i + 2; line 62 repeats line 2's name, minus
            text += (i == 60 ? std::string("n0") : "n" + std::to_string(i)) + ";" + (i == 60 ? "-1" : "1") + "\r\n";
        int asked = 0;
        klv::ImportCallbacks callbacks;
        callbacks.rowRefused = [&](const klv::RefusedRow&) { return ++asked > 0; };
        const klv::ImportResult r = klv::importDelimitedText(db, "r.dbf", text, ';', callbacks);
        EXPECT_EQ(r.outcome, ImportOutcome::Refused) << rule;
        EXPECT_EQ(r.refusedLine, 62) << rule;
        EXPECT_EQ(asked, 0) << rule;
        EXPECT_EQ(rows("r.dbf"), (std::vector<std::vector<std::string>>{{"old", "1"}})) << rule;
    }
}

// A second writer that removes a row while an import makes its copy of the table (another
// importer committing its own file) cannot come between the look at the older copy and its
// replacement: the row it removed stays in a copy, never in none.
namespace {
std::string gFolder;
bool gArmed = false;
int gWriterAnswer = -1;

int removeRowOnBackupDrop(void*, int action, const char* table, const char*, const char*, const char*)
{
    if (!gArmed || action != SQLITE_DROP_TABLE || table == nullptr || std::string(table) != "mix.bak")
        return SQLITE_OK;
    gArmed = false;
    sqlite3* other = nullptr;
    sqlite3_open((gFolder + "/" + klv::kStoreFileName).c_str(), &other);
    sqlite3_busy_timeout(other, 0);
    gWriterAnswer = sqlite3_exec(other, R"(DELETE FROM "mix.dbf" WHERE "QTY" = -7)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    return SQLITE_OK;
}

int watchConnection(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    sqlite3_set_authorizer(db, removeRowOnBackupDrop, nullptr);
    return SQLITE_OK;
}
}  // namespace

TEST_F(TableIo, AnotherWriterCannotComeBetweenTheOlderCopysLookAndItsReplacement)
{
    ASSERT_EQ(import(exported() + "added;1\r\n").outcome, ImportOutcome::Done);  // mix.bak: the three rows
    gFolder = folder;
    gArmed = true;
    gWriterAnswer = -1;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
    const klv::ImportResult r = import("NAME\r\nÁrvíztűrő\r\n");
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
    ASSERT_EQ(r.outcome, ImportOutcome::Done);
    ASSERT_NE(gWriterAnswer, -1) << "the other writer had its turn";
    if (gWriterAnswer != SQLITE_OK)  // it waited: it writes after the import
        Database(folder).execute(R"(DELETE FROM "mix.dbf" WHERE "QTY" = -7)");
    bool kept = false;
    Database db(folder);
    for (const std::string& t :
         {std::string("mix.dbf"), std::string("mix.bak"), std::string("mix.bak1"), std::string("mix.bak2")})
        if (db.tableExists(t))
            for (const auto& row : rows(t))
                kept = kept || row[1] == "-7";
    EXPECT_TRUE(kept) << "the row the other writer removed is in no copy";
}

// Where the copy of the table cannot be made (here a view laid at its name by an outside tool), an
// import that would remove rows is refused and the table stays; one that removes none goes on.
TEST_F(TableIo, AnImportWithoutItsCopyRemovesNoRow)
{
    Database(folder).exec(R"(CREATE VIEW "mix.bak" AS SELECT 1)");
    const auto before = rows();
    int copyErrors = 0;
    klv::ImportCallbacks told;
    told.backupFailed = [&](const std::string&) { ++copyErrors; };
    told.removedWithoutCopy = "%1 removed, no copy";
    const klv::ImportResult r = import("NAME\r\nÁrvíztűrő\r\n", ';', told);
    EXPECT_EQ(copyErrors, 1);
    EXPECT_EQ(r.outcome, ImportOutcome::Refused);
    EXPECT_EQ(r.refusal, "3 removed, no copy");
    EXPECT_EQ(rows(), before);

    const std::string all = exported();
    EXPECT_EQ(import(all, ';', told).outcome, ImportOutcome::Done) << "nothing removed";
    EXPECT_EQ(rows(), before);
}

// Every question of an import waits with no transaction open: another program writes the table
// meanwhile at once (no wait at all), and the import then writes nothing over it and says so; a
// write to another table of the store lets the import go on.
TEST_F(TableIo, QuestionsWaitWithNothingHeldAndATableChangedMeanwhileIsNotWrittenOver)
{
    Database(folder).exec(R"(CREATE UNIQUE INDEX "mix_name" ON "mix.dbf" ("NAME");
                            CREATE TABLE "other.dbf" ("X" INTEGER))");
    const auto otherWrites = [this](const char* sql) {
        sqlite3* other = nullptr;
        sqlite3_open((folder + klv::kStoreFileName).c_str(), &other);
        sqlite3_busy_timeout(other, 0);
        const int rc = sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
        sqlite3_close(other);
        return rc;
    };
    const std::string text = "NAME;QTY\r\nnew;1\r\nnew;x\r\nnew;2\r\n";
    for (const bool sameTable : {true, false}) {
        SCOPED_TRACE(sameTable ? "the same table" : "another table");
        std::vector<int> answers;
        klv::ImportCallbacks callbacks;
        const auto write = [&] {
            answers.push_back(sameTable ? otherWrites(R"(INSERT INTO "mix.dbf" ("NAME") VALUES ('theirs' || random()))")
                                        : otherWrites(R"(INSERT INTO "other.dbf" VALUES (1))"));
            return true;
        };
        callbacks.valueRefused = [&](const klv::ValueRefusal&) { return write(); };
        callbacks.rowRefused = [&](const klv::RefusedRow&) { return write(); };
        const auto before = rows();
        const klv::ImportResult r = import(text, ';', callbacks);
        EXPECT_EQ(answers, (std::vector<int>{SQLITE_OK, SQLITE_OK})) << "a question held the store";
        if (sameTable) {
            EXPECT_EQ(r.outcome, ImportOutcome::Changed);
            const auto after = rows();
            ASSERT_EQ(after.size(), before.size() + 2);
            EXPECT_EQ(std::vector(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size())), before);
            EXPECT_EQ(after.back()[0].substr(0, 6), "theirs")
                << "the other program's rows stay, the import wrote nothing";
            Database(folder).exec(R"(DELETE FROM "mix.dbf" WHERE "NAME" LIKE 'theirs%')");
        } else {
            EXPECT_EQ(r.outcome, ImportOutcome::Done);
            EXPECT_EQ(r.rows, 1);
            EXPECT_EQ(r.skipped, 1);
            EXPECT_EQ(r.dropped, 1);
            ASSERT_EQ(rows().size(), 1u);
            EXPECT_EQ(rows()[0][0], "new");
            EXPECT_EQ(rows()[0][1], "1");
        }
    }
}

// The copies of a table: one for an import that changes it, none for one that changes nothing or
// is stopped, and of the older copies only those that hold rows lost since, two at most, none the
// same as another.
TEST_F(TableIo, CopiesBeforeAnImportAreBoundedAndOnlyOfChanges)
{
    const auto copies = [this] {
        std::vector<std::string> names = Database(folder).listTables("mix.bak*");
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::string a = exported();
    const std::string b = "NAME\r\nb\r\n";
    ASSERT_EQ(import(a).outcome, ImportOutcome::Done);
    EXPECT_TRUE(copies().empty()) << "the same rows again: nothing changed, nothing copied";
    klv::ImportCallbacks cancel;
    cancel.valueRefused = [](const klv::ValueRefusal&) { return false; };
    EXPECT_EQ(import("NAME;QTY\r\nb;x\r\n", ';', cancel).outcome, ImportOutcome::Stopped);
    EXPECT_TRUE(copies().empty()) << "a stopped import makes no copy";
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(import(round % 2 ? a : b).outcome, ImportOutcome::Done);
        ASSERT_EQ(import(round % 2 ? a : b).outcome, ImportOutcome::Done) << "the same file twice";
    }
    EXPECT_EQ(copies(), (std::vector<std::string>{"mix.bak", "mix.bak1", "mix.bak2"}));
    EXPECT_EQ(rows("mix.bak").size(), 1u) << "the table before the last import: b";
    EXPECT_NE(rows("mix.bak1"), rows("mix.bak2")) << "no copy is kept twice";
    EXPECT_EQ(rows(), rows("mix.bak1").size() == 3 ? rows("mix.bak1") : rows("mix.bak2"));
}

TEST_F(TableIo, RegisterOfCustomerNumbersRoundTrip)
{
    CHKDB_UGYFEL(folder.c_str());
    Database db(folder);
    db.execute(R"(INSERT INTO "ugyfel.dbf" VALUES ('0612345678', 'Kis "Bt"; iroda', 'Fő u. 1.', 2, 1))");
    db.execute(R"(INSERT INTO "ugyfel.dbf" VALUES ('0036123', NULL, NULL, 0, 0))");
    const auto before = rows("ugyfel.dbf");
    const std::string text = klv::exportText(klv::tableExportData(db, "ugyfel.dbf"), false);
    db.execute(R"(DELETE FROM "ugyfel.dbf")");
    EXPECT_EQ(klv::importDelimitedText(db, "ugyfel.dbf", text, ';', {}).outcome, ImportOutcome::Done);
    EXPECT_EQ(rows("ugyfel.dbf"), before);
}

TEST(TableExport, CalculatedLastFieldLeftOutEndsLinesWithSeparator)
{
    klv::ExportData data;
    data.columns = {{"A", true, false}, {"B", false, false}, {"C", true, true}};
    data.rowCount = 1;
    data.text = [](int, int c) { return std::string(1, static_cast<char>('x' + c)); };
    EXPECT_EQ(klv::exportText(data, false), "\"A\";B;\r\n\"x\";y;\r\n");
    EXPECT_EQ(klv::exportText(data, true), "\"A\";B;\"C\"\r\n\"x\";y;\"z\"\r\n");
}

}  // namespace
