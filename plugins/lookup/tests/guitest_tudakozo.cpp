// The look-up through the export of libklvlookup.so loaded by its path, as the customer-number
// register calls it, against a directory server on loopback: names found, an empty line for a
// number the directory does not know, frame pages, the proxy of WEB.INI, and no names at all
// after a cancel, an HTTP error or without WEB.INI.
#include "plugins/lookup/klvlookup.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

using TudakozoFn = void (*)(const char*, const char*, char**);
using ::testing::HasSubstr;

// Runs the Python directory script with the request log path, then reads the port the script
// prints as its first line. The constructor throws if the script does not start or names no
// positive port within ten seconds each.
class DirectoryServer {
public:
    explicit DirectoryServer(const std::string& logFile)
    {
        process_.start("/usr/bin/python3", {KLV_DIRECTORY_SERVER, QString::fromStdString(logFile)});
        if (!process_.waitForStarted(10000))
            throw std::runtime_error("the directory server did not start");
        QDeadlineTimer deadline(10000);
        // Waits in 100 ms slices until a whole line can be read or the deadline passes.
        while (!process_.canReadLine() && !deadline.hasExpired())
            process_.waitForReadyRead(100);
        port_ = process_.readLine().trimmed().toInt();
        if (port_ <= 0)
            throw std::runtime_error("the directory server named no port");
    }
    ~DirectoryServer()
    {
        // Each fixture starts its own server, and the destructor kills that server.
        process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// Members are built in declaration order. tmp must come before bin and requests, and the server is
// given the requests path, so the order of these lines matters.
class Tudakozo : public ::testing::Test {
protected:
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder tmp;
    std::string bin = tmp.sub("bin");
    std::string requests = tmp.path() + "requests.log";
    DirectoryServer server{requests};
    // As the host keeps it: Qt's type registry holds on to what the library registered.
    klv::PluginLibrary lib{std::string(KLV_BIN_DIR) + "/libklvlookup.so", klv::PluginLibrary::Unload::Never};

    // The export looks for WEB.INI in the program folder, so that folder is pointed at bin for
    // each test and reset afterwards.
    Tudakozo() { klv::paths::setProgramFolder(bin); }
    ~Tudakozo() override { klv::paths::setProgramFolder(std::nullopt); }

    // Writes WEB.INI with the given [Global] lines and, by default, the loopback server's /kereso?
    // address. With it, "0611234567" is sent as "/kereso?korz=1&szam=1234567".
    void webIni(const std::string& extra = "", const std::string& url = "")
    {
        const std::string base = url.empty() ? "http://127.0.0.1:" + std::to_string(server.port()) + "/kereso?" : url;
        ASSERT_TRUE(klv::writeFileAtomic(
            bin + "WEB.INI", "[Global]\n" + extra + "[Matav]\nURL=" + base + "\nPrmKorz=korz=\nPrmSzam=&szam=\n"));
    }

    // Calls the export; `during` runs on the event loop while the dialog is up, given the dialog.
    std::optional<std::string> lookUp(const std::string& numbers, std::function<void(QDialog&)> during = {})
    {
        auto tudakozo = lib.symbol<TudakozoFn>("Tudakozo");
        EXPECT_TRUE(tudakozo) << lib.errorText();
        if (!tudakozo)
            return std::nullopt;
        // The export blocks in the dialog's modal loop. This timer fires inside that loop, finds
        // the dialog by its object name and runs `during` once, as the handled flag ensures.
        QTimer poll;
        bool handled = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!handled && during && dialog && dialog->objectName() == "frmTudak") {
                handled = true;
                during(*dialog);
            }
        });
        poll.start(20);
        char* names = nullptr;
        // Every test passes "22" as the own area code.
        tudakozo("22", numbers.c_str(), &names);
        if (!names)
            return std::nullopt;
        std::string out(names);
        // The buffer is released with free(), as the header requires.
        std::free(names);
        return out;
    }

    // Waits on the event loop until the condition holds, failing after ten seconds.
    static bool within(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(10000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(20);
        }
        return true;
    }
};

TEST_F(Tudakozo, NamesLineByLineAndAnEmptyLineForTheUnknown)
{
    ASSERT_TRUE(lib.isLoaded()) << lib.errorText();
    webIni();
    // Six numbers in, six lines out. "12&szam=9" has no "06", so it takes area 22 and goes out
    // percent-encoded, as the last log check shows.
    const auto names = lookUp("0611234567\r\n0696222333\r\n999\r\n0696333444\r\n0696444555\r\n12&szam=9\r\n");
    ASSERT_TRUE(names);
    // Each line ends in CR LF, including the empty lines for numbers with no name.
    EXPECT_EQ(*names, "Kovács János\r\nSzabó Ödön)\r\n\r\nKeret Kft\r\n\r\n\r\n");
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty());
    const std::string log = klv::readFileBytes(requests).bytes;
    EXPECT_THAT(log, HasSubstr("GET /kereso?korz=1&szam=1234567 \n"));
    EXPECT_THAT(log, HasSubstr("GET /frame?n=333444"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("444555 \nGET /frame"))) << "no frame page on another host";
    EXPECT_THAT(log, HasSubstr("GET /kereso?korz=22&szam=12%26szam%3D9 \n")) << "the number is encoded";
}

TEST_F(Tudakozo, PostedFormAndTheHttpProxyWithItsLogin)
{
    // The proxy points at the loopback server and the directory URL at a .test host, so the
    // request can reach the server only through the proxy; the log then shows the absolute URL.
    webIni("Proxy=127.0.0.1\nProxyPort=" + std::to_string(server.port())
               + "\nProxyUsername=proxyuser\nProxyPassword=proxy secret\n",
           "http://directory.test/kereso");
    // Switching to POST after writing the file moves the query from the address into the body.
    klv::IniFile(bin + "WEB.INI").writeString("Matav", "Method", "POST");
    const auto names = lookUp("0611234567\r\n");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, "Kovács János\r\n");
    EXPECT_THAT(klv::readFileBytes(requests).bytes,
                HasSubstr("POST http://directory.test/kereso korz=1&szam=1234567\n"));
    // No message shown may contain the proxy password.
    for (const std::string& text : notifier.texts())
        EXPECT_THAT(text, ::testing::Not(HasSubstr("secret")));
}

TEST_F(Tudakozo, AnHttpErrorWaitsForCancelAndGivesNoNames)
{
    webIni();
    // The dialog stays up after the error until the test clicks "Mégsem", and exactly one message,
    // the HTTP error, may be shown.
    const auto names = lookUp("0611234567\r\n500500\r\n", [&](QDialog& dialog) {
        ASSERT_TRUE(within([&] { return !notifier.texts().empty(); })) << "no error shown";
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(names);
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_EQ(notifier.texts()[0], "HTTP hiba! Hibakód: 500");
}

TEST_F(Tudakozo, CancelDuringTheSecondNumberGivesNoNames)
{
    webIni();
    // The label shows "22-777777" while the second number is in progress, and the first number's
    // name is still on lblNev. Cancelling at this point aborts the request.
    const auto names = lookUp("0611234567\r\n777777\r\n0696222333\r\n", [&](QDialog& dialog) {
        auto* number = dialog.findChild<QLabel*>("lblSzam");
        ASSERT_TRUE(within([&] { return number->text() == "22-777777"; }));
        EXPECT_EQ(dialog.findChild<QLabel*>("lblNev")->text(), "Kovács János");
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(names);
    EXPECT_THAT(notifier.texts(), ::testing::ElementsAre("Http Abort"));
}

// A directory that takes the connection and never answers: the request ends at its own time
// with a message, and the look-up then waits for "Mégsem" and gives no names.
TEST_F(Tudakozo, ADirectoryThatNeverAnswersEndsAtTheRequestsTimeOut)
{
    // The silent server holds each connection without reading or answering, so only the request's
    // one-second time-out can end it.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            held.push_back(s);  // read nothing, answer nothing
    });
    webIni("", "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/kereso?");
    klv::IniFile(bin + "WEB.INI").writeString("Matav", "TimeOut", "1");
    const auto names = lookUp("0611234567\r\n", [&](QDialog& dialog) {
        ASSERT_TRUE(within([&] { return !notifier.texts().empty(); })) << "no time-out";
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(names);
    EXPECT_THAT(notifier.texts(), ::testing::ElementsAre("Időtúllépés! A tudakozó 1 másodpercen belül nem válaszolt."));
    // One held connection shows the request was actually sent before timing out.
    EXPECT_EQ(held.size(), 1u) << "the request reached the directory";
}

TEST_F(Tudakozo, WithoutWebIniNothingIsLookedUp)
{
    // No WEB.INI is written here. The message names the lowercase fallback path, and the server
    // log stays empty.
    EXPECT_FALSE(lookUp("0611234567\r\n"));
    EXPECT_THAT(notifier.texts(), ::testing::ElementsAre("File does not exists: " + bin + "web.ini"));
    EXPECT_EQ(klv::readFileBytes(requests).bytes, "");
}

TEST_F(Tudakozo, ASocksFourProxyIsRefusedRatherThanGoneRound)
{
    // A SOCKS level 4 proxy is refused before any request is sent, which the empty log confirms.
    webIni("SocksAuth=1\nSocksLevel=4\nSocksServer=127.0.0.1\nSocksPort=1080\n");
    const auto names = lookUp("0611234567\r\n", [&](QDialog& dialog) {
        ASSERT_TRUE(within([&] { return !notifier.texts().empty(); }));
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(names);
    EXPECT_THAT(notifier.texts(), ::testing::ElementsAre("SOCKS 4 proxy nem támogatott!"));
    EXPECT_EQ(klv::readFileBytes(requests).bytes, "");
}

}  // namespace

int main(int argc, char** argv)
{
    // A QApplication is needed, because the export returns at once without a GUI application on
    // the current thread.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
