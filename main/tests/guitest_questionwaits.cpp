// A question of an import waits with nothing held: while the desktop program's box about a line
// the table refuses stays open, the real batch program imports and prices the site's calls, a
// second desktop user imports the same table and the web's administration changes an extension,
// each a process of its own that waits for no lock. Answered afterwards, the import writes nothing
// over the second user's rows and says so in its box.
#include "main/core/masterdata/accountcodes.h"
#include "main/core/settings/mainsettings.h"
#include "main/tests/copiedprograms.h"
#include "main/ui/tables/tabletransfer.h"
#include "platform/fs/filecontent.h"
#include "platform/gui/messagewindows.h"
#include "platform/rules/refusalwords.h"
#include "platform/store/database.h"
#include "testsupport/rights.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class QuestionWaits : public ::testing::Test, public maintest::CopiedPrograms {
protected:
    // Runs a program of the test's own folder to its end; its exit code (-1 when it did not end).
    int runChild(const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromLatin1(KLV_WRITER_CHILD), arguments);
        const bool ended = p.waitForFinished(180'000);
        childOutput += p.readAllStandardError().toStdString();
        if (!ended) {
            p.kill();
            p.waitForFinished(-1);
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    int64_t pricedCalls() const
    {
        klv::Database dat(data + "minta/DAT/");
        int64_t calls = 0;
        for (const std::string& table : dat.listTables("T*")) {
            klv::Statement st = dat.prepare("SELECT COUNT(*) FROM " + klv::quoteIdent(table));
            calls += st.next() ? st.field(0).integer() : 0;
        }
        return calls;
    }

    std::string one(const std::string& folder, const std::string& sql) const
    {
        klv::Database db(folder);
        klv::Statement st = db.prepare(sql);
        return st.next() ? st.field(0).text() : std::string();
    }

    std::string childOutput;
};

TEST_F(QuestionWaits, EveryOtherProgramWritesWhileAnImportsQuestionIsOpen)
{
    ASSERT_EQ(run("klvmain", {"--install-sample", KLV_SOURCE_DIR "/sample"}), 0) << output;
    const std::string site = data + "minta/";
    const std::string mine = temp.path() + "mine.txt";
    const std::string theirs = temp.path() + "theirs.txt";
    // Line 3 gives a price multiplier that is no number: the user is asked about it.
    ASSERT_TRUE(klv::writeFileAtomic(mine, "KOD;NEV;IMPDIJ\r\n500;Enyém;1\r\n501;Másik;sok\r\n").ok());
    ASSERT_TRUE(klv::writeFileAtomic(theirs, "KOD;NEV;IMPDIJ\r\n600;Másiké;1\r\n").ok());
    const std::string extension = one(site, R"(SELECT "Mellek" FROM "mellek.dbf" ORDER BY rowid LIMIT 1)");
    ASSERT_FALSE(extension.empty());

    klv::MainSettings settings;
    settings.SharedDataPath = data;
    settings.SiteDataPath = site;
    QWidget parent;
    klv::TableTransfer transfer(settings, &parent);
    klv::installMessageWindows();

    struct Seen {
        std::string question;
        int batch = -2, secondUser = -2, web = -2;
        std::string after;
    } seen;
    int64_t callsBefore = pricedCalls();
    // The boxes as they open: the separator, the question about line 3 (while it is open the other
    // programs write), then the import's answer.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        if (qobject_cast<QInputDialog*>(box)) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        auto* message = qobject_cast<QMessageBox*>(box);
        if (!message)
            return;
        const std::string text = message->text().toStdString();
        if (seen.question.empty()) {
            seen.question = text;
            boxes.stop();
            seen.batch = run("klvbatch", {"/closeafter"});
            seen.secondUser =
                runChild({"import", QString::fromStdString(site), "account.dbf", QString::fromStdString(theirs)});
            seen.web = runChild(
                {"webedit", QString::fromStdString(site), QString::fromStdString(extension), QStringLiteral("Webről")});
            boxes.start();
        } else {
            seen.after = text;
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
    boxes.start(100);
    const bool imported = transfer.Importds(
        klvtest::granted<klv::rights::Account>(), site, "account.dbf", mine, {},
        klv::inWindowWords(klv::accountCodeImportRule(), [](auto key) { return klv::withRefusalWords().text(key); }));
    boxes.stop();

    EXPECT_NE(seen.question.find("Sor: 3\nMező: Díjszorzó (ImpDij)\nÉrték: sok"), std::string::npos) << seen.question;
    EXPECT_EQ(seen.batch, 0) << output;
    EXPECT_GT(pricedCalls(), callsBefore) << "the batch program priced the site's calls";
    EXPECT_EQ(seen.secondUser, 0) << childOutput;
    EXPECT_EQ(seen.web, 0) << childOutput;
    EXPECT_EQ(one(site, R"(SELECT "Nev" FROM "mellek.dbf" WHERE "Mellek" = ')" + extension + "'"), "Webről");
    // The second user's import stands: the first, answered later, wrote nothing over it.
    EXPECT_FALSE(imported);
    EXPECT_NE(seen.after.find("egy másik program megváltoztatta a táblát"), std::string::npos) << seen.after;
    EXPECT_EQ(one(site, R"(SELECT group_concat("Kod" || '/' || "Nev") FROM "account.dbf")"), "600/Másiké");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
