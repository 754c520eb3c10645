// The called-party directory import into the customer-number register.
#include "main/core/masterdata/calleddirectory.h"

#include "main/core/masterdata/customernumbers.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "platform/text/codepage.h"
#include "testsupport/rights.h"
#include "testsupport/tablerows.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

namespace {

using klv::Database;

TEST(CalledDirectory, LinesAndNumbers)
{
    // A line is "number;group-name". The group ends at the first hyphen, so "Nagy-Kovács Kft"
    // keeps its own hyphen. Spaces are trimmed. With no hyphen, the text after ';' is the group.
    // An empty or missing name falls back to the number.
    struct Case {
        const char* line;
        const char* number;
        const char* group;
        const char* name;
    } cases[] = {
        {"3612345678;Partners-Kis Bt.", "3612345678", "Partners", "Kis Bt."},
        {" 441234 ; - ", "441234", "", "441234"},
        {"361111;Szállítók-Nagy-Kovács Kft", "361111", "Szállítók", "Nagy-Kovács Kft"},
        {"362222;Csoport", "362222", "Csoport", "362222"},
        {"363333", "363333", "", "363333"},
    };
    for (const Case& c : cases) {
        const klv::DirectoryLine d = klv::splitDirectoryLine(c.line);
        EXPECT_EQ(d.number, c.number) << c.line;
        EXPECT_EQ(d.group, c.group) << c.line;
        EXPECT_EQ(d.name, c.name) << c.line;
    }
    // As these two cases show, a leading "36" becomes "06" (3612345678 → 0612345678), and the
    // other number gets "00" in front (441234 → 00441234).
    EXPECT_EQ(klv::storedDirectoryNumber("3612345678"), "0612345678");
    EXPECT_EQ(klv::storedDirectoryNumber("441234"), "00441234");
}

class DirectoryImport : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    std::string folder = tmp.path();
    std::string file = folder + "telefonszamok.csv";

    DirectoryImport()
    {
        // Creates the customer and group tables the import writes to.
        CHKDB_UGYFEL(folder.c_str());
        CHKDB_TELSZCSOP(folder.c_str());
    }

    // Gives one string per customer, "stored number|name|group name|tip", ordered by number.
    // COALESCE shows "-" for a customer whose group code has no row.
    std::vector<std::string> register_()
    {
        Database db(folder);
        std::vector<std::string> out;
        klv::Statement st = db.prepare(R"(SELECT u."telszam", u."nev", COALESCE(t."nev", '-'), u."tip"
                                          FROM "ugyfel.dbf" u LEFT JOIN "tszcs.dbf" t ON t."kod" = u."csop"
                                          ORDER BY u."telszam")");
        while (st.next())
            out.push_back(st.field(0).text() + "|" + st.field(1).text() + "|" + st.field(2).text() + "|"
                          + st.field(3).text());
        return out;
    }

    std::string one(const std::string& sql) { return klv::testing::one(folder, sql); }
};

TEST_F(DirectoryImport, NumbersGroupsAndTheSecondImport)
{
    // Windows-1250 text, as such exports come.
    const std::string text = klv::encodeWindows1250("3612345678;Partners-Kis Bt.\r\n"
                                                    "\r\n"
                                                    "441234;-\r\n"
                                                    "3699999;Partners-Nagy-Kovács Kft\r\n");
    // ASSERT stops the test here, so the import never runs against a file that failed to be
    // written.
    ASSERT_TRUE(klv::writeFileAtomic(file, text).ok());
    // Four lines give three customers, because the blank line is skipped and not counted.
    EXPECT_EQ(klv::ImportCalledDirectory(klvtest::granted<klv::rights::Numbers>(), file, folder).added, 3);
    EXPECT_EQ(register_(),
              (std::vector<std::string>{"00441234|441234|-|1", "0612345678|Kis Bt.|Partners|1",
                                        "0699999|Nagy-Kovács Kft|Partners|1"}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM \"tszcs.dbf\""), "1") << "two lines of one new group create it once";
    // After a successful import the CSV is gone and a copy ending in ".old" sits in the folder.
    EXPECT_FALSE(klv::paths::fileExists(file));
    EXPECT_TRUE(klv::paths::fileExists(folder + "telefonszamok.old"));

    // The same file again (a new export of the same numbers): nothing new, names and groups updated.
    ASSERT_TRUE(klv::writeFileAtomic(file, "3612345678;Ügyfelek-Kis és Társa Bt.\r\n441234;-\r\n").ok());
    const klv::DirectoryImport again =
        klv::ImportCalledDirectory(klvtest::granted<klv::rights::Numbers>(), file, folder);
    // Both numbers are already registered, so both count as updated. Their names and groups are
    // replaced.
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.updated, 2);
    EXPECT_EQ(register_()[1], "0612345678|Kis és Társa Bt.|Ügyfelek|1");
    // The new group "Ügyfelek" gets code 2, one past the code of "Partners".
    EXPECT_EQ(one("SELECT MAX(\"kod\") FROM \"tszcs.dbf\""), "2");
    EXPECT_FALSE(klv::paths::fileExists(file)) << "the earlier .old gives way";
}

TEST_F(DirectoryImport, MissingFileAndBrokenRegister)
{
    // A missing file imports nothing and does not throw.
    EXPECT_EQ(klv::ImportCalledDirectory(klvtest::granted<klv::rights::Numbers>(), folder + "none.csv", folder).added,
              0);

    ASSERT_TRUE(klv::writeFileAtomic(file, "3611;A-a\r\n3622;B-b\r\n").ok());
    // The register refuses the second number.
    Database(folder).exec(R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "ugyfel.dbf" WHEN NEW."telszam" = '0622'
                             BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    // The trigger aborts on the second line (3622 is stored as 0622), and the import throws
    // DbError. The customer and group from the first line are rolled back with it.
    EXPECT_THROW(klv::ImportCalledDirectory(klvtest::granted<klv::rights::Numbers>(), file, folder), klv::DbError);
    EXPECT_TRUE(register_().empty()) << "nothing is half imported";
    EXPECT_EQ(one("SELECT COUNT(*) FROM \"tszcs.dbf\""), "0");
    EXPECT_TRUE(klv::paths::fileExists(file)) << "the file stays to be offered again";
}

// Each line ends filed, there already, or refused by its line with the register's rule, before
// anything of it is written: a number or name longer than its column would be stored cut (two
// 19-digit numbers one row, a 15-digit foreign number with its "00" 17 characters in a column of
// 16), a group longer than its column would make a category at each of its lines.
TEST_F(DirectoryImport, EachLineIsFiledThereAlreadyOrRefusedByItsLine)
{
    // These are one character past the limits the refusals name: group45 against 40 and name31
    // against 30.
    const std::string group45(45, 'G');
    const std::string name31(31, 'n');
    struct Line {
        std::string text;
        std::string refusal;  // the key and detail of the register's rule; "" for a line it takes
    } lines[] = {
        {"3612345678;Partners-Kis Bt.", ""},
        {"4412345678901234567;-Egy", "@cTooLong16: 004412345678901234567"},
        {"4412345678901234568;-Kettő", "@cTooLong16: 004412345678901234568"},
        {"491234567890123;-Tizenöt jegyű", "@cTooLong16: 00491234567890123"},
        {"3611;" + group45 + "-Egy", "@cTooLong40: " + group45},
        {"3622;" + group45 + "-Kettő", "@cTooLong40: " + group45},
        {"3633;" + group45 + "-Három", "@cTooLong40: " + group45},
        {"3644;Partners-" + name31, "@cTooLong30: " + name31},
        {"3612345678;Ügyfelek-Kis és Társa Bt.", ""},
        {"44123456789012;-Tizennégy jegyű", ""},
        {"3655;partners-Kovács", ""},  // a category found in other letters
    };
    std::string text;
    for (const Line& l : lines)
        text += l.text + "\r\n";
    ASSERT_TRUE(klv::writeFileAtomic(file, text).ok());
    // The register's unique index, as its window's text import leaves it.
    klv::CustomerRegister(folder).addImportIndexes(klvtest::granted<klv::rights::Numbers>());

    const klv::DirectoryImport imported =
        klv::ImportCalledDirectory(klvtest::granted<klv::rights::Numbers>(), file, folder);
    // A refusal's line is 1-based. Because .at() throws, a line number outside the file fails the
    // test loudly instead of writing past the vector.
    std::vector<std::string> refusals(std::size(lines));
    for (const klv::DirectoryRefusal& r : imported.refused)
        refusals.at(static_cast<size_t>(r.line - 1)) = r.key + r.detail;
    for (size_t i = 0; i < std::size(lines); ++i)
        EXPECT_EQ(refusals[i], lines[i].refusal) << "line " << i + 1;
    EXPECT_EQ(imported.added, 3);
    EXPECT_EQ(imported.updated, 1) << "the first line's number again";
    EXPECT_EQ(imported.added + imported.updated + static_cast<int>(imported.refused.size()),
              static_cast<int>(std::size(lines)))
        << "every line in one count";
    EXPECT_EQ(register_(),
              (std::vector<std::string>{"0044123456789012|Tizennégy jegyű|-|1",
                                        "0612345678|Kis és Társa Bt.|Ügyfelek|1", "0655|Kovács|Partners|1"}));
    EXPECT_EQ(one(R"(SELECT group_concat("nev", ',') FROM "tszcs.dbf")"), "Partners,Ügyfelek")
        << "a refused line makes no category";
    EXPECT_FALSE(klv::paths::fileExists(file)) << "imported once, its refusals told";

    // Told in the words of the program.
    const std::string report = klv::directoryImportReport(imported, [](std::string_view key) {
        // Only "@cTooLong" is translated here. Every other key is wrapped in angle brackets, so it
        // stays visible in the report.
        return key == "@cTooLong" ? std::string("Túl hosszú: ") : "<" + std::string(key) + ">";
    });
    // The substring ends at the newline after the refused count. The report opens with one count
    // per line, each followed by its key.
    EXPECT_EQ(report.substr(0, report.find('\n', report.find("<@cUgyfRefused>"))),
              "3<@cUgyfImported>\n1<@cUgyfUpdated>\n7<@cUgyfRefused>");
    // A refusal line is the line key, the 1-based line number, ": ", the translated key and then
    // the detail.
    EXPECT_NE(report.find("\n<@cSor>2: Túl hosszú: 16: 004412345678901234567\n"), std::string::npos) << report;
}

TEST(CalledDirectoryReport, ShowsTheFirstRefusalsOfALongList)
{
    // A default result has zero added. The report below still prints that zero.
    klv::DirectoryImport imported;
    for (int line = 1; line <= 25; ++line)
        imported.refused.push_back({line, "@cTooLong", "16: x"});
    const std::string report =
        klv::directoryImportReport(imported, [](std::string_view key) { return std::string(key); });
    // Only the first 20 refusals are listed, followed by "...".
    EXPECT_NE(report.find("@cSor20: @cTooLong16: x\n..."), std::string::npos) << report;
    EXPECT_EQ(report.find("@cSor21"), std::string::npos);
    // With nothing updated, the updated line is left out. The search for '\n' starts at offset 20,
    // past the first line.
    EXPECT_EQ(report.substr(0, report.find('\n', 20)), "0@cUgyfImported\n25@cUgyfRefused");
}

}  // namespace
