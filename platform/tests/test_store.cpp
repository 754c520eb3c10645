// The table store's contract: what callers of the old engine relied on, on SQLite.

#include "platform/fs/diskfull.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/store/database.h"
#include "platform/store/rowbuffer.h"
#include "testsupport/childprocess.h"
#include "testsupport/files.h"
#include "testsupport/lockholder.h"
#include "testsupport/smalldisk.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using klv::Database;
using klv::DbError;
using klv::testing::TempFolder;

namespace {

void createMellek(Database& db, const std::string& name = "mellek.dbf")
{
    db.exec("CREATE TABLE " + klv::quoteIdent(name)
            + " (Mellek CHAR(12), Nev CHAR(30), ImpDij DECIMAL(20,4), Valid DATE, Beszedjegy BOOLEAN, "
              "MIdoKezd NUMERIC(6,0), LastCall TIMESTAMP, Kezd TIME)");
}

int64_t count(Database& db, const std::string& sql)
{
    auto st = db.prepare(sql);
    return st.next() ? st.field(0).integer() : -1;
}

}  // namespace

TEST(TableStore, TextIsCleanedOnEveryWrite)
{
    TempFolder dir;
    Database db(dir.path());
    createMellek(db);

    struct Case {
        const char* written;
        bool null;
        const char* read;
    };
    const Case cases[] = {
        {"", true, ""},
        {"    ", true, ""},
        {"101  ", false, "101"},
        {"  101", false, "  101"},                    // leading blanks are data
        {"1234567890123456", false, "123456789012"},  // cut to CHAR(12)
        {"12345678901 345", false, "12345678901"},    // the cut leaves a blank at the end: cut too
        {"ŐŰőűáéíóöüú12", false, "ŐŰőűáéíóöüú1"},     // width counts characters, not bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        db.exec("DELETE FROM \"mellek.dbf\"");
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev) VALUES (:m, :n)", {{"m", c.written}, {"n", "x"}});
        auto st = db.prepare("SELECT Mellek FROM \"MELLEK.DBF\"");
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st["Mellek"].isNull(), c.null);
        EXPECT_EQ(st["mellek"].text(), c.read);

        // The same through UPDATE ... SET col = :p
        db.execute("UPDATE \"mellek.dbf\" SET Mellek = :m WHERE Nev = :n", {{"m", c.written}, {"n", "x"}});
        auto st2 = db.prepare("SELECT Mellek FROM \"mellek.dbf\"");
        ASSERT_TRUE(st2.next());
        EXPECT_EQ(st2["Mellek"].isNull(), c.null);
        EXPECT_EQ(st2["Mellek"].text(), c.read);

        // The same bound in place, from a buffer that the caller uses again after the run.
        db.exec("DELETE FROM \"mellek.dbf\"");
        std::string buffer = c.written;
        auto ins = db.prepare("INSERT INTO \"mellek.dbf\" (Mellek) VALUES (:m)");
        ins.bindTextInPlace(1, buffer).run();
        buffer.assign(buffer.size(), 'x');
        auto st3 = db.prepare("SELECT Mellek FROM \"mellek.dbf\"");
        ASSERT_TRUE(st3.next());
        EXPECT_EQ(st3["Mellek"].isNull(), c.null);
        EXPECT_EQ(st3["Mellek"].textView(), c.read);

        // The same bound in one call with values of the other kinds, as loops over many rows do.
        db.exec("DELETE FROM \"mellek.dbf\"");
        auto many = db.prepare("INSERT INTO \"mellek.dbf\" (Mellek, ImpDij, MIdoKezd, Nev) VALUES (:m, :d, :k, :n)");
        const klv::BindArg args[] = {klv::BindArg::ofText(c.written), klv::BindArg::ofReal(1.5),
                                     klv::BindArg::ofInteger(42), klv::BindArg{}};
        many.bindValues(1, args, std::size(args));
        many.run();
        auto st4 = db.prepare("SELECT Mellek, ImpDij, MIdoKezd, Nev FROM \"mellek.dbf\"");
        ASSERT_TRUE(st4.next());
        EXPECT_EQ(st4["Mellek"].isNull(), c.null);
        EXPECT_EQ(st4["Mellek"].text(), c.read);
        EXPECT_EQ(st4["ImpDij"].real(), 1.5);
        EXPECT_EQ(st4["MIdoKezd"].integer(), 42);
        EXPECT_TRUE(st4["Nev"].isNull());

        // The same in a statement of several rows, each row's parameters named apart, as the
        // calls of a month are filed: every row's text is cleaned, whatever column comes first.
        db.exec("DELETE FROM \"mellek.dbf\"");
        db.execute("INSERT INTO \"mellek.dbf\" (Nev, Mellek) VALUES (:n_0, :m_0), (:n_1, :m_1), (:n_2, :m_2)",
                   {{"n_0", "a"}, {"m_0", c.written}, {"n_1", "b"}, {"m_1", "7"}, {"n_2", "c"}, {"m_2", c.written}});
        auto st5 = db.prepare("SELECT Mellek FROM \"mellek.dbf\" ORDER BY Nev");
        for (const char* read : {c.read, "7", c.read}) {
            ASSERT_TRUE(st5.next());
            EXPECT_EQ(st5["Mellek"].text(), read);
        }
    }

    // A blank text written through an expression is still stored as NULL.
    db.exec("DELETE FROM \"mellek.dbf\"");
    db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev) VALUES (:m || '', :n)", {{"m", "  "}, {"n", "y"}});
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM \"mellek.dbf\" WHERE Mellek IS NULL"), 1);

    // Reading statements compare with what the caller gave.
    auto q = db.prepare("SELECT COUNT(*) FROM \"mellek.dbf\" WHERE COALESCE(Mellek, '') = :m");
    q.bind("m", "");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).integer(), 1);
}

TEST(TableStore, DeclaredTypesAndValueForms)
{
    TempFolder dir;
    Database db(dir.path());
    createMellek(db);
    const auto cols = db.columns("MELLEK.dbf");
    ASSERT_EQ(cols.size(), 8u);
    EXPECT_EQ(cols[0].declaredType, "CHAR(12)");
    EXPECT_EQ(cols[0].width, 12);
    EXPECT_EQ(cols[2].declaredType, "DECIMAL(20,4)");
    EXPECT_EQ(cols[2].width, 0);
    EXPECT_EQ(cols[3].declaredType, "DATE");
    EXPECT_TRUE(db.hasColumn("mellek.dbf", "IMPDIJ"));
    EXPECT_FALSE(db.hasColumn("mellek.dbf", "Elof"));

    const klv::Date valid{3000, 1, 1};
    const klv::DateTime last{{2024, 3, 5}, klv::Time::fromHms(7, 59, 30)};
    db.execute("INSERT INTO \"mellek.dbf\" (Mellek, ImpDij, Valid, Beszedjegy, LastCall, Kezd) "
               "VALUES (:m, :i, :v, :b, :l, :k)",
               {{"m", "200"}, {"i", 1.25}, {"v", valid}, {"b", true}, {"l", last}, {"k", klv::Time::fromHms(8, 0, 0)}});
    auto raw = db.prepare("SELECT Valid, Beszedjegy, LastCall, Kezd, typeof(Beszedjegy) AS t FROM \"mellek.dbf\"");
    ASSERT_TRUE(raw.next());
    EXPECT_EQ(raw["Valid"].text(), "3000-01-01");
    EXPECT_EQ(raw["LastCall"].text(), "2024-03-05 07:59:30");
    EXPECT_EQ(raw["Kezd"].text(), "08:00:00");
    EXPECT_EQ(raw["t"].text(), "integer");
    EXPECT_EQ(raw["Beszedjegy"].integer(), 1);
    EXPECT_TRUE(raw["Beszedjegy"].boolean());
    EXPECT_EQ(*raw["Valid"].date(), valid);
    EXPECT_EQ(*raw["LastCall"].dateTime(), last);
    EXPECT_EQ(raw["LastCall"].date()->day, 5);
    EXPECT_EQ(raw["Kezd"].time()->secondsOfDay(), 8 * 3600);

    // A field the row does not have is "no field", never an error.
    EXPECT_FALSE(raw["Elof"].exists());
    EXPECT_TRUE(raw["Elof"].isNull());
    EXPECT_EQ(raw["Elof"].text(), "");
    EXPECT_EQ(raw["Elof"].real(-1), -1);
    EXPECT_FALSE(raw["Elof"].date());
    EXPECT_EQ(raw["Elof"].integer(), 0);
    EXPECT_EQ(raw["Elof"].textView(), "");

    // NULL reads as the fallback, 0 and no text unless another is given.
    auto nulls = db.prepare("SELECT NULL");
    ASSERT_TRUE(nulls.next());
    EXPECT_EQ(nulls.field(0).integer(), 0);
    EXPECT_EQ(nulls.field(0).integer(7), 7);
    EXPECT_EQ(nulls.field(0).real(), 0.0);
    EXPECT_EQ(nulls.field(0).real(2.5), 2.5);
    EXPECT_TRUE(nulls.field(0).textView().empty());

    // Dates in conditions compare as the stored text does.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM \"mellek.dbf\" WHERE Valid >= '2024-01-01'"), 1);
}

TEST(TableStore, NamesIgnoreAsciiCase)
{
    TempFolder dir;
    Database db(dir.path());
    createMellek(db, "MELLEK.DBF");
    EXPECT_TRUE(db.tableExists("mellek.dbf"));
    EXPECT_THROW(createMellek(db, "mellek.dbf"), DbError);
    db.execute("INSERT INTO \"Mellek.Dbf\" (Mellek) VALUES (:m)", {{"m", "1"}});
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM \"mellek.dbf\""), 1);
}

// A table looked up by its name alone, in the connection's own database or an attached one: found
// as tableExists finds it (ASCII letters in any case, tables and no views), and as the store is
// now when another connection made or dropped it since this one read its schema.
TEST(TableStore, ATableIsLookedUpByItsNameAlone)
{
    TempFolder dir;
    const std::string lst = dir.sub("LST");
    Database db(dir.path());
    createMellek(db, "april.dbf");
    {
        Database store(lst);
        createMellek(store, "April.DB");
        createMellek(store, "ápr.db");
        store.exec("CREATE VIEW \"view.dbf\" AS SELECT 1 AS x");
    }
    db.attach(lst, "lst");
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"lst", "april.db", true},   {"lst", "APRIL.DB", true},   {"lst", "april.dbf", false},
        {"main", "april.dbf", true}, {"main", "April.DB", false}, {"lst", "view.dbf", false},
        {"lst", "ÁPR.DB", false},  // only ASCII letters have a case
    };
    for (const auto& [schema, table, found] : cases)
        EXPECT_EQ(db.tableExistsIn(schema, table), found) << schema << "." << table;

    Database other(lst);
    createMellek(other, "may.dbf");
    other.dropTable("april.db");
    EXPECT_TRUE(db.tableExistsIn("lst", "MAY.dbf"));
    EXPECT_FALSE(db.tableExistsIn("lst", "april.db"));
}

TEST(TableStore, TableOperations)
{
    TempFolder dir;
    Database db(dir.path());
    for (const char* t : {"TO240300.dbf", "TI240300.dbf", "TI241200.dbf", "ti2412x0.dbf", "mellek.dbf", "Temp.db"})
        createMellek(db, t);
    using V = std::vector<std::string>;
    EXPECT_EQ(db.listTables("T*.dbf"), (V{"TI240300.dbf", "TI241200.dbf", "ti2412x0.dbf", "TO240300.dbf"}));
    EXPECT_EQ(db.listTables("ti????00.dbf"), (V{"TI240300.dbf", "TI241200.dbf"}));
    EXPECT_EQ(db.listTables("*.db"), (V{"Temp.db"}));

    db.createIndex("TO240300.dbf", "ext", {"Mellek"});
    db.createIndex("TI240300.dbf", "ext", {"Mellek", "Nev"});  // same index name on another table
    db.execute("INSERT INTO \"TO240300.dbf\" (Mellek, Nev) VALUES ('1', 'a'), ('2', 'b')");

    db.renameTable("to240300.dbf", "TO240300_old.dbf");
    EXPECT_FALSE(db.tableExists("TO240300.dbf"));
    ASSERT_EQ(db.indexes("TO240300_old.dbf").size(), 1u);
    EXPECT_EQ(db.indexes("TO240300_old.dbf")[0].name, "ext");
    EXPECT_EQ(db.indexes("TI240300.dbf")[0].columns, (V{"Mellek", "Nev"}));

    db.copyTable("TO240300_old.dbf", "TO240300.dbf");
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM \"TO240300.dbf\""), 2);
    EXPECT_EQ(db.columns("TO240300.dbf")[2].declaredType, "DECIMAL(20,4)");
    EXPECT_TRUE(db.indexExists("TO240300.dbf", "EXT"));
    EXPECT_THROW(db.copyTable("TO240300_old.dbf", "TO240300.dbf"), DbError);

    // Into another folder's database.
    Database other(dir.sub("DAT"));
    db.copyTable("TO240300.dbf", "TO240300.dbf", &other);
    EXPECT_EQ(count(other, "SELECT COUNT(*) FROM \"TO240300.dbf\""), 2);
    EXPECT_EQ(other.columns("TO240300.dbf")[0].declaredType, "CHAR(12)");

    db.dropIndexes("TO240300.dbf");
    EXPECT_TRUE(db.indexes("TO240300.dbf").empty());
    db.dropIndexes("TO240300.dbf");  // none left: nothing to do
    db.createIndex("TO240300.dbf", "ext", {"Mellek"});
    db.dropIndex("TO240300.dbf", "Ext");
    EXPECT_THROW(db.dropIndex("TO240300.dbf", "ext"), DbError);

    db.emptyTable("TO240300.dbf");
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM \"TO240300.dbf\""), 0);
    db.dropTable("TO240300.dbf");
    db.dropTable("TO240300.dbf");  // missing: no error
    EXPECT_FALSE(db.tableExists("TO240300.dbf"));
}

TEST(TableStore, ATableCopiedIntoAnotherConnectionsStoreKeepsEachValueAsStored)
{
    TempFolder dir;
    Database db(dir.path());
    // Written raw, as an earlier version left them: texts the store's own writes would clean.
    db.exec("CREATE TABLE \"old.dbf\" (EXT CHAR(4), N_VAL DECIMAL(20,4), RAW BLOB, NOTE VARCHAR(3)); "
            "INSERT INTO \"old.dbf\" (rowid, EXT, N_VAL, RAW, NOTE) VALUES "
            "(9, '0071', 2.5, x'00ff', ''), (2, '  12  ', NULL, NULL, 'longer than three'), "
            "(5, NULL, 3, 'text', ' ')");
    const std::string createSql = db.createSql("old.dbf");
    Database copier = Database::openFile(dir.sub("copier") + "copier.sqlite", true);
    copier.attachFile(dir.path() + "new.sqlite", "klv_new", true);
    klv::Statement oldRows = db.prepare("SELECT * FROM \"old.dbf\" ORDER BY rowid");
    copier.copyRowsInto(oldRows, createSql, "klv_new", "list.dbf");
    oldRows = klv::Statement();

    const auto rows = [](Database& d, const std::string& table) {
        std::vector<std::string> out;
        klv::Statement q = d.prepare("SELECT quote(EXT), typeof(N_VAL), quote(N_VAL), quote(RAW), quote(NOTE) FROM "
                                     + table + " ORDER BY rowid");
        while (q.next()) {
            std::string row;
            for (int c = 0; c < q.columnCount(); ++c)
                row += q.field(c).text() + "|";
            out.push_back(row);
        }
        return out;
    };
    const std::vector<std::string> copied = rows(copier, "klv_new.\"list.dbf\"");
    EXPECT_EQ(copied, rows(db, "\"old.dbf\""));
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[0], "'  12  '|null|NULL|NULL|'longer than three'|");
    EXPECT_EQ(copier.columns("klv_new.list.dbf")[1].declaredType, "DECIMAL(20,4)");
    // The copy stands in its own store once the connection lets it go.
    copier.detach("klv_new");
    Database copy = Database::openFile(dir.path() + "new.sqlite");
    EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM \"list.dbf\""), 3);
    // A layout that cannot be read makes nothing.
    klv::Statement none = db.prepare("SELECT 1");
    EXPECT_THROW(copier.copyRowsInto(none, "CREATE TABLE x", "main", "x.dbf"), DbError);
    EXPECT_FALSE(copier.tableExists("x.dbf"));
}

TEST(TableStore, StatementSpanningTwoFolders)
{
    TempFolder dir;
    const std::string shared = dir.path();
    const std::string site = dir.sub("SITE1");
    {
        Database s(site);
        createMellek(s);
        s.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev) VALUES ('101', 'Kovács'), ('102', 'Szabó')");
    }
    Database db(shared);
    db.exec("CREATE TABLE \"log.db\" (EXT CHAR(12), EVT CHAR(40))");
    db.execute("INSERT INTO \"log.db\" (EXT, EVT) VALUES ('102', 'call')");
    db.attach(site, "site");
    auto st = db.prepare("SELECT m.Nev, l.EVT FROM \"log.db\" l JOIN site.\"mellek.dbf\" m ON m.Mellek = l.EXT");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st["Nev"].text(), "Szabó");
    EXPECT_FALSE(st.next());
    st = klv::Statement();

    // Writes into the attached table are cleaned by its own layout.
    db.execute("INSERT INTO site.\"mellek.dbf\" (Mellek) VALUES (:m)", {{"m", "1234567890123456"}});
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM site.\"mellek.dbf\" WHERE Mellek = '123456789012'"), 1);
    // "TEMP.DB" is a table of this folder even while SQLite's own temp schema exists.
    db.exec("CREATE TEMP TABLE scratch (x)");
    db.exec("CREATE TABLE \"TEMP.DB\" (Kod CHAR(4))");
    ASSERT_NE(db.column("TEMP.DB", "Kod"), nullptr);
    EXPECT_EQ(db.column("TEMP.DB", "Kod")->width, 4);
    EXPECT_TRUE(db.hasColumn("temp.db", "KOD"));
    db.detach("site");
    EXPECT_THROW(db.prepare("SELECT * FROM site.\"mellek.dbf\""), DbError);
}

TEST(TableStore, TransactionsAndSavepoints)
{
    TempFolder dir;
    Database db(dir.path());
    createMellek(db);
    {
        klv::Transaction tx(db);
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek) VALUES ('1')");
        db.exec("CREATE TABLE \"TO240300.dbf\" (EXT CHAR(12))");
    }  // not committed
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM \"mellek.dbf\""), 0);
    EXPECT_FALSE(db.tableExists("TO240300.dbf"));

    {
        klv::Transaction tx(db);
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek) VALUES ('1')");
        {
            klv::Transaction inner(db);  // a savepoint of the outer one
            db.execute("INSERT INTO \"mellek.dbf\" (Mellek) VALUES ('2')");
        }
        {
            klv::Savepoint sp(db, "keep");
            db.execute("INSERT INTO \"mellek.dbf\" (Mellek) VALUES ('3')");
            sp.release();
        }
        tx.commit();
    }
    auto st = db.prepare("SELECT Mellek FROM \"mellek.dbf\" ORDER BY Mellek");
    std::vector<std::string> rows;
    while (st.next())
        rows.push_back(st["Mellek"].text());
    EXPECT_EQ(rows, (std::vector<std::string>{"1", "3"}));
}

TEST(TableStore, ErrorsCarrySqliteMessages)
{
    TempFolder dir;
    Database db(dir.path());
    try {
        db.prepare("SELECT * FROM \"nincs.dbf\"");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "no such table: nincs.dbf");
    }
    createMellek(db);
    // Double-quoted strings are identifiers only.
    EXPECT_THROW(db.prepare("SELECT * FROM \"mellek.dbf\" WHERE Mellek = \"101\""), DbError);
    // Unknown parameter names are the caller's fault, not silently ignored.
    auto st = db.prepare("SELECT * FROM \"mellek.dbf\" WHERE Mellek = :m");
    EXPECT_THROW(st.bind("nope", 1), DbError);
    EXPECT_THROW(Database(dir.path() + "missing"), DbError);
}

// A store file laid as a link (to another user's store outside the site), a pipe or a device is
// refused in the store's words with what it is, whether opened or attached; what a link named
// stays as it was.
TEST(TableStore, AStoreFileThatIsNoFileIsRefusedByWhatItIs)
{
    TempFolder outside;
    const std::string secret = outside.path() + "kalvora.sqlite";
    {
        Database other(outside.path());
        createMellek(other);
    }
    ::chmod(secret.c_str(), 0600);
    const std::string before = klv::readFileBytes(secret).bytes;
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> lay;
        std::string reason;
    } cases[] = {
        {"a link to another store", [&](const std::string& f) { std::filesystem::create_symlink(secret, f); },
         klv::fsText("@cIsLink")},
        {"a pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0); }, klv::fsText("@cIsFifo")},
        {"a link to a device", [](const std::string& f) { std::filesystem::create_symlink("/dev/zero", f); },
         klv::fsText("@cIsLink")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder site;
        const std::string file = site.path() + "kalvora.sqlite";
        c.lay(file);
        const std::string expected = "unable to open database file: " + file + ": " + c.reason;
        try {
            Database db(site.path());
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.what(), expected);
        }
        TempFolder shared;
        Database db(shared.path());
        try {
            db.attach(site.path(), "site");
            ADD_FAILURE() << "attached";
        } catch (const DbError& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
    EXPECT_EQ(klv::readFileBytes(secret).bytes, before);
}

// The files SQLite keeps beside a store, laid as a pipe or a link by whoever may write the folder:
// the store is refused, naming the file that is no file.
TEST(TableStore, AWriteAheadLogOrIndexThatIsNoFileIsNamed)
{
    TempFolder outside;
    const std::string target = outside.path() + "target";
    klv::testing::writeFile(target, "");
    for (const char* beside : {"-wal", "-shm"})
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(beside) + (fifo ? " pipe" : " link"));
            TempFolder site;
            const std::string file = site.path() + "kalvora.sqlite";
            {
                Database made(site.path());
                createMellek(made);
            }
            std::filesystem::remove(file + "-wal");
            std::filesystem::remove(file + "-shm");
            if (fifo)
                ASSERT_EQ(::mkfifo((file + beside).c_str(), 0666), 0);
            else
                std::filesystem::create_symlink(target, file + beside);
            const std::string expected = "unable to open database file: " + file + ": " + file + beside + ": "
                + klv::fsText(fifo ? "@cIsFifo" : "@cIsLink");
            try {
                Database db(site.path());
                ADD_FAILURE() << "opened";
            } catch (const DbError& e) {
                EXPECT_EQ(e.what(), expected);
            }
            TempFolder shared;
            Database db(shared.path());
            try {
                db.attach(site.path(), "site");
                ADD_FAILURE() << "attached";
            } catch (const DbError& e) {
                EXPECT_EQ(e.what(), expected);
            }
        }
    EXPECT_EQ(klv::readFileBytes(target).bytes, "");
}

// Another program (a reader of the folder will do) holds a read lock on the write lock of the
// store's shared index: a write waits its busy time and fails naming that file; so does each later
// one, without waiting the whole busy time again; once the lock is gone, writes go through.
TEST(TableStore, AStoreHeldLockedIsNamedAndItsLaterWaitsAreCut)
{
    TempFolder site;
    Database db(site.path());
    createMellek(db);
    Database::setDefaultBusyTimeoutMs(1500);
    int release[2];
    int locked[2];
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open((site.path() + "kalvora.sqlite-shm").c_str(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 120;  // the index's write lock
        lock.l_len = 1;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        static_cast<void>(::write(locked[1], &ok, 1));
        char c;
        static_cast<void>(::read(release[0], &c, 1));
        ::_exit(0);
    }
    char ok = 'n';
    ASSERT_EQ(::read(locked[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    Database writer(site.path());
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            writer.execute(R"(INSERT INTO "mellek.dbf" (Mellek) VALUES ('101'))");
            ADD_FAILURE() << "written";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isBusy());
            // In the program's language, with the file and the program that holds it.
            EXPECT_EQ(std::string(e.what()),
                      klv::storeLockedWords() + ": " + site.path() + "kalvora.sqlite-shm: " + klv::fsText("@cLockHeld")
                          + klv::testing::lockHolderText(holder));
        }
    }
    static_cast<void>(::write(release[1], "x", 1));
    EXPECT_TRUE(klv::testing::childSucceeded(holder));
    EXPECT_EQ(writer.execute(R"(INSERT INTO "mellek.dbf" (Mellek) VALUES ('101'))"), 1);
    Database::setDefaultBusyTimeoutMs(20000);
    for (int fd : {release[0], release[1], locked[0], locked[1]})
        ::close(fd);
}

TEST(TableStore, TablePathsStayInsideTheirFolder)
{
    const auto p = klv::resolveTablePath("/data/site", "DAT\\TO240300.dbf");
    EXPECT_EQ(p.folder, "/data/site/DAT/");
    EXPECT_EQ(p.table, "TO240300.dbf");
    EXPECT_EQ(klv::resolveTablePath("/data/site/", "mellek.dbf").folder, "/data/site/");
    TempFolder dir;
    dir.sub("dat");
    EXPECT_EQ(klv::resolveTablePath(dir.path(), "DAT\\TI240300.dbf").folder, dir.path() + "dat/");
    for (const char* bad : {"..\\x.dbf", "DAT/../../x.dbf", "/etc/x.dbf", "", "DAT\\"})
        EXPECT_THROW(klv::resolveTablePath("/data/site/", bad), DbError) << bad;
}

TEST(TableStore, TwoProcessesWriteWithoutLosingRows)
{
    TempFolder dir;
    {
        Database db(dir.path());
        db.exec("CREATE TABLE \"log.db\" (DT TIMESTAMP, USR CHAR(20), EVT CHAR(40))");
    }
    constexpr int kRows = 2000;
    auto writer = [&](const char* who) {
        Database db(dir.path());
        auto ins = db.prepare("INSERT INTO \"log.db\" (USR, EVT) VALUES (:u, :e)");
        for (int i = 0; i < kRows; ++i) {
            if (i % 10 == 0) {
                klv::Transaction tx(db);
                ins.bind("u", who).bind("e", std::to_string(i)).run();
                tx.commit();
            } else {
                ins.bind("u", who).bind("e", std::to_string(i)).run();
            }
        }
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int rc = 0;
        try {
            writer("child");
        } catch (const std::exception& e) {
            fprintf(stderr, "child: %s\n", e.what());
            rc = 1;
        }
        _exit(rc);
    }
    writer("parent");
    EXPECT_TRUE(klv::testing::childSucceeded(child)) << "the child writer failed or did not end within a minute";
    Database db(dir.path());
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM \"log.db\""), 2 * kRows);
    EXPECT_EQ(count(db, "SELECT COUNT(DISTINCT USR || EVT) FROM \"log.db\""), 2 * kRows);
}

TEST(TableStore, PreparedStatementsAreReusedAndIndependent)
{
    TempFolder dir;
    Database db(dir.path());
    createMellek(db);
    db.execute("INSERT INTO \"mellek.dbf\" (Mellek) VALUES ('1'), ('2')");
    // The same text prepared twice while the first is still open gives two independent cursors.
    auto a = db.prepare("SELECT Mellek FROM \"mellek.dbf\" ORDER BY Mellek");
    auto b = db.prepare("SELECT Mellek FROM \"mellek.dbf\" ORDER BY Mellek");
    ASSERT_TRUE(a.next());
    ASSERT_TRUE(b.next());
    ASSERT_TRUE(b.next());
    EXPECT_EQ(a["Mellek"].text(), "1");
    EXPECT_EQ(b["Mellek"].text(), "2");
    // A column added by another connection is seen by a statement prepared afterwards (once the
    // open cursors, which read one snapshot, are done).
    a = klv::Statement();
    b = klv::Statement();
    {
        Database other(dir.path());
        other.exec("ALTER TABLE \"mellek.dbf\" ADD COLUMN Elof DECIMAL(20,4)");
    }
    auto c = db.prepare("SELECT * FROM \"mellek.dbf\"");
    ASSERT_TRUE(c.next());
    EXPECT_TRUE(c["Elof"].exists());
}

TEST(TableStore, BoundTextIsTheStatementsOwnCopy)
{
    TempFolder dir;
    Database db(dir.path());
    createMellek(db);
    auto insert = db.prepare("INSERT INTO \"mellek.dbf\" (Mellek, Nev) VALUES (:m, :n)");
    for (int i = 0; i < 3; ++i) {
        std::string ext = std::to_string(i), name(40, static_cast<char>('a' + i));
        insert.bind("m", ext).bind("n", name);
        // The caller's strings change before the row is written.
        ext.assign("changed");
        name.clear();
        insert.run();
    }
    EXPECT_EQ(
        count(db, "SELECT COUNT(*) FROM \"mellek.dbf\" WHERE Mellek = '1' AND Nev = 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb'"),
        1);

    // Binding a running cursor is refused, and the cursor goes on with the text it had.
    auto select = db.prepare("SELECT Mellek FROM \"mellek.dbf\" WHERE Nev > :n ORDER BY Mellek");
    select.bind("n", std::string("a"));
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.field(0).text(), "0");
    EXPECT_THROW(select.bind("n", std::string(200, 'z')), DbError);
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.field(0).text(), "1");
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.field(0).text(), "2");
}

TEST(TableStore, AnIndexOverAnExpressionGoesWithItsTable)
{
    TempFolder dir, other;
    Database db(dir.path());
    Database target(other.path());
    createMellek(db);
    const std::string key = "((CAST(substr(\"Valid\", 9, 2) AS INTEGER) * 86400 + \"MIdoKezd\"), \"Mellek\")";
    db.createExpressionIndex("mellek.dbf", "moment", key);
    EXPECT_THROW(db.createExpressionIndex("mellek.dbf", "bare", "\"Mellek\""), DbError);
    // Backed up, copied to another folder, and put back as a re-pricing does with a month.
    db.copyTable("mellek.dbf", "mellek.bak");
    db.copyTable("mellek.dbf", "mellek.dbf", &target);
    db.dropTable("mellek.dbf");
    db.renameTable("mellek.bak", "mellek.dbf");
    for (Database* d : {&db, &target}) {
        const auto indexes = d->indexes("mellek.dbf");
        ASSERT_EQ(indexes.size(), 1u);
        EXPECT_EQ(indexes[0].name, "moment");
        EXPECT_EQ(indexes[0].columns, (std::vector<std::string>{"", "Mellek"}));
        EXPECT_EQ(indexes[0].keySql, key);
    }
}

TEST(TableStore, ADefinedFunctionSeesEachRowItPasses)
{
    TempFolder dir;
    Database db(dir.path());
    createMellek(db);
    db.exec("INSERT INTO \"mellek.dbf\" (Mellek, ImpDij, Valid) VALUES ('101', 2.5, '2024-01-02'), ('102', NULL, "
            "'2024-01-03'), ('103', 4, '2024-01-01')");
    std::vector<std::string> seen;
    db.defineFunction("klv_seen", 2, [&](const std::vector<klv::Value>& args) {
        seen.push_back(args[0].toString() + "|" + args[1].toString());
        if (args[0] == klv::Value("103"))
            throw std::runtime_error("stopped at 103");
        return args[1];
    });
    // The result takes the call's place with the argument's own type; the rows come in the
    // statement's order, and an exception fails the statement with its text.
    auto st = db.prepare("SELECT klv_seen(Mellek, ImpDij), typeof(klv_seen(Mellek, Valid)) FROM \"mellek.dbf\" "
                         "WHERE Mellek < '103' ORDER BY rowid");
    ASSERT_TRUE(st.next());
    EXPECT_DOUBLE_EQ(st.field(0).real(), 2.5);
    EXPECT_EQ(st.field(1).text(), "text");
    ASSERT_TRUE(st.next());
    EXPECT_TRUE(st.field(0).isNull());
    EXPECT_FALSE(st.next());
    EXPECT_EQ(seen, (std::vector<std::string>{"101|2.5", "101|2024-01-02", "102|", "102|2024-01-03"}));
    try {
        db.execute("UPDATE \"mellek.dbf\" SET ImpDij = klv_seen(Mellek, 7)");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "stopped at 103");
    }
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM \"mellek.dbf\" WHERE ImpDij = 7"), 0) << "the statement is undone";
}

// Rows kept in memory come back from the row source exactly as they were read: every type, texts
// with their blanks and a blob with a zero byte, in the order kept; each run reads the buffer in
// use when it starts.
TEST(TableStore, RowsKeptInMemoryAreWrittenAsTheyWereRead)
{
    TempFolder dir;
    Database db(dir.path());
    db.exec("CREATE TABLE src (a, b, c); CREATE TABLE dst (a, b, c)");
    db.exec("INSERT INTO src VALUES (1, 2.5, 'x  '), (NULL, '', X'00FF'), (-9007199254740993, 1e300, 'é')");
    db.defineRowSource("klv_rows", 3);
    db.defineRowSource("KLV_ROWS", 3);  // the same source again
    EXPECT_THROW(db.defineRowSource("klv_rows", 2), DbError);

    klv::RowBuffer first, second;
    auto read = db.prepare("SELECT a, b, c FROM src ORDER BY rowid");
    for (int row = 0; read.next(); ++row)
        (row == 1 ? second : first).append(read, 0, 3);
    EXPECT_EQ(first.rows(), 2u);

    auto write = db.prepare("INSERT INTO dst (a, b, c) SELECT * FROM klv_rows");
    db.useRowSource("klv_rows", &second);
    write.run();
    db.useRowSource("klv_rows", &first);
    write.run();
    db.useRowSource("klv_rows", nullptr);
    EXPECT_EQ(write.run(), 0) << "no buffer: no rows";
    const auto rows = [&](const std::string& table) {
        std::vector<std::string> out;
        auto q = db.prepare("SELECT quote(a) || typeof(a) || quote(b) || typeof(b) || quote(c) || typeof(c) FROM "
                            + table + " ORDER BY rowid");
        while (q.next())
            out.push_back(q.field(0).text());
        return out;
    };
    const std::vector<std::string> src = rows("src");
    EXPECT_EQ(rows("dst"), (std::vector<std::string>{src[1], src[0], src[2]}));

    // An emptied buffer takes new rows.
    first.clear();
    EXPECT_TRUE(first.empty());
    read.reset();
    ASSERT_TRUE(read.next());
    first.append(read, 2, 1);
    read.reset();
    db.exec("CREATE TABLE one (c)");
    db.useRowSource("klv_rows", &first);
    EXPECT_THROW(db.exec("INSERT INTO one (c) SELECT * FROM klv_rows"), DbError) << "three columns into one";
    db.defineRowSource("klv_one", 1);
    db.useRowSource("klv_one", &first);
    db.exec("INSERT INTO one (c) SELECT * FROM klv_one");
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM one WHERE c = 'x  '"), 1);
    EXPECT_THROW(db.useRowSource("klv_none", &first), DbError);
}

// A full disk is called so, whichever way SQLite reports it; other I/O errors keep their own
// words.
TEST(TableStore, AFullDiskIsNamedSo)
{
    struct Case {
        const char* what;
        int code;
        int systemErrno;
        bool full;
    };
    const std::vector<Case> cases{
        {"SQLite's own full", SQLITE_FULL, 0, true},
        {"a sync that found no room", SQLITE_IOERR_FSYNC, ENOSPC, true},
        {"a WAL index that could not grow", SQLITE_IOERR_SHMSIZE, ENOSPC, true},
        {"a write over the quota", SQLITE_IOERR_WRITE, EDQUOT, true},
        {"a store file that could not be made", SQLITE_CANTOPEN, ENOSPC, true},
        {"a failing device", SQLITE_IOERR_WRITE, EIO, false},
        {"a file past its size limit", SQLITE_IOERR_WRITE, EFBIG, false},
        {"a read that failed", SQLITE_IOERR_READ, EIO, false},
        {"no rights", SQLITE_CANTOPEN, EACCES, false},
        {"a busy store", SQLITE_BUSY, ENOSPC, false},
        {"a constraint", SQLITE_CONSTRAINT_UNIQUE, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(klv::sqliteDiskFull(c.code, c.systemErrno), c.full) << c.what;

    // On a real full disk.
    TempFolder dir;
    const std::string folder = dir.sub("full");
    klv::testing::SmallDisk disk(folder, "256k");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    Database db(folder);
    db.exec("CREATE TABLE t (a TEXT)");
    try {
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                "INSERT INTO t SELECT hex(randomblob(100)) FROM n");
        FAIL() << "the disk did not fill";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isDiskFull());
        EXPECT_EQ(std::string(e.what()), klv::kDiskFullText);
    }
    try {
        db.exec("SELECT * FROM nothing_here");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_FALSE(e.isDiskFull()) << e.what();
    }
}
