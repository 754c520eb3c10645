// The called-party directory import into the customer-number register.
#include "main/core/masterdata/calleddirectory.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "platform/text/codepage.h"
#include "testsupport/tablerows.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

namespace {

using klv::Database;

TEST(CalledDirectory, LinesAndNumbers)
{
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
        CHKDB_UGYFEL(folder.c_str());
        CHKDB_TELSZCSOP(folder.c_str());
    }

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
    ASSERT_TRUE(klv::writeFileAtomic(file, text).ok());
    EXPECT_EQ(klv::ImportCalledDirectory(file, folder), 3);
    EXPECT_EQ(register_(),
              (std::vector<std::string>{"00441234|441234|-|1", "0612345678|Kis Bt.|Partners|1",
                                        "0699999|Nagy-Kovács Kft|Partners|1"}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM \"tszcs.dbf\""), "1") << "two lines of one new group create it once";
    EXPECT_FALSE(klv::paths::fileExists(file));
    EXPECT_TRUE(klv::paths::fileExists(folder + "telefonszamok.old"));

    // The same file again (a new export of the same numbers): nothing new, names and groups updated.
    ASSERT_TRUE(klv::writeFileAtomic(file, "3612345678;Ügyfelek-Kis és Társa Bt.\r\n441234;-\r\n").ok());
    EXPECT_EQ(klv::ImportCalledDirectory(file, folder), 0);
    EXPECT_EQ(register_()[1], "0612345678|Kis és Társa Bt.|Ügyfelek|1");
    EXPECT_EQ(one("SELECT MAX(\"kod\") FROM \"tszcs.dbf\""), "2");
    EXPECT_FALSE(klv::paths::fileExists(file)) << "the earlier .old gives way";
}

TEST_F(DirectoryImport, MissingFileAndBrokenRegister)
{
    EXPECT_EQ(klv::ImportCalledDirectory(folder + "none.csv", folder), 0);

    ASSERT_TRUE(klv::writeFileAtomic(file, "3611;A-a\r\n3622;B-b\r\n").ok());
    // The register refuses the second number.
    Database(folder).exec(R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "ugyfel.dbf" WHEN NEW."telszam" = '0622'
                             BEGIN SELECT RAISE(ABORT, 'refused'); END)");
    EXPECT_THROW(klv::ImportCalledDirectory(file, folder), klv::DbError);
    EXPECT_TRUE(register_().empty()) << "nothing is half imported";
    EXPECT_EQ(one("SELECT COUNT(*) FROM \"tszcs.dbf\""), "0");
    EXPECT_TRUE(klv::paths::fileExists(file)) << "the file stays to be offered again";
}

}  // namespace
