/*
 * Test fixtures for the batch program. BatchKit runs the real table checks on its shared data
 * folder, and JobKit adds one site with its master, call and job tables, into which tests write
 * calls and jobs as SQL rows. SmtpTestServer starts a Python mail server as a child process,
 * learns its port from the first line the server prints, and reads back the mails it stored as
 * numbered files. The free functions run an installed klvbatch as a process and look at what it
 * leaves behind: its exit code, its outbox and the owners and permissions of folders.
 */
#include "batch/tests/batchtestkit.h"

#include "batch/core/batchtexts.h"
#include "common/monthtablename.h"
#include "dbstru/klvdbstru.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/programenvironment.h"
#include "testsupport/python.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

namespace batchtest {

// The DataFolder base has made the folders before this body runs. Both checks write into the
// shared folder, and a recorded notifier text is taken as a failed check. EXPECT rather than
// ASSERT lets the test go on, so later failures show as well.
BatchKit::BatchKit()
{
    CHKDB_SYSDBF(shared.c_str());
    CHKDB_LOGDB(shared.c_str());
    EXPECT_TRUE(notifier.texts().empty()) << "the table checks failed";
}

klv::batch::BatchStartSettings BatchKit::settings() const
{
    // Only the three paths are set; every other field, closeAfter among them, keeps its default.
    // bin is joined without a separator, so it must end in a slash: a bin of "/t/bin/" gives
    // "/t/bin/klvbatch".
    klv::batch::BatchStartSettings s;
    s.programFolder = bin;
    s.programPath = bin + "klvbatch";
    s.sharedDataPath = shared;
    return s;
}

std::vector<std::string> BatchKit::logTexts() const
{
    std::vector<std::string> out;
    std::istringstream in(readFile(bin + klv::batch::kBatchLogFile));
    // CRLF lines lose their '\r'. Everything up to and including the first " > " is dropped, so "X
    // > Import" becomes "Import", and a line without the mark is kept whole.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t mark = line.find(" > ");
        out.push_back(mark == std::string::npos ? line : line.substr(mark + 3));
    }
    return out;
}

JobKit::JobKit()
{
    // The default site's folder is site1 under shared; it is made before the site checks, which
    // write into it.
    addSite(SiteSetup{});
    site = klv::paths::withTrailingSlash(shared + "site1");
    std::filesystem::create_directories(site);
    for (auto check : {CHKDB_BATMAINDB, CHKDB_BATUNITDB, CHKDB_BATFILEDB, CHKDB_BATMAILDB})
        check(shared.c_str());
    const char* s = site.c_str();
    CHKDB_MELLEK(s);
    // The group and cost-group checks get the site name "Központ", the same name that JobSetup
    // uses for its system by default, so a default job refers to this site.
    CHKDB_CSOPORT(s, "Központ", 0);
    CHKDB_PIN(s);
    CHKDB_PABX(s);
    CHKDB_COGRP(s, "Központ", "", 0);
    CHKDB_ACCOUNT(s);
    CHKDB_UGYFEL(s);
    CHKDB_DISCNT(s);
    EXPECT_TRUE(notifier.texts().empty()) << "the site's table checks failed";
}

void JobKit::addCall(const CallSpec& c)
{
    // The path "DAT/TO<month>" goes to the check; substr(4) drops "DAT/" and leaves the table name
    // inside the DAT database. The folder is made first, since the check writes into it.
    const std::string table = "DAT/TO" + klv::MonthTableName(c.date);
    std::filesystem::create_directories(site + "DAT");
    CHKDB_MUNKA(site.c_str(), table.c_str(), false);
    klv::Database dat(site + "DAT");
    // IMP 0, OUT '1', NOD '01' and RING 5 are the same for every call; all other columns come from
    // the CallSpec.
    dat.execute("INSERT INTO " + klv::quoteIdent(table.substr(4))
                    + R"( (EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, AREA, OFFICIAL, N_VAL, EXTCLASS,
                           OUT, NOD, DK, RING) VALUES (:ext, :d, :start, :dur, :called, :co, 0, :trf, :pin, :acc, :area,
                           :official, :nval, :extclass, '1', '01', :dk, 5))",
                {{"ext", c.ext},
                 {"d", c.date},
                 {"start", c.start},
                 {"dur", c.dur},
                 {"called", c.called},
                 {"co", c.co},
                 {"trf", c.trf},
                 {"pin", c.pin},
                 {"acc", c.acc},
                 {"area", c.area},
                 {"official", c.official},
                 {"nval", c.nval},
                 {"extclass", c.extclass},
                 {"dk", c.dk}});
}

void JobKit::addJob(const JobSetup& j)
{
    // STATUS is always 0 and GLIST and RLIST are always 1; the other job columns come from the
    // JobSetup.
    klv::Database db(shared);
    std::string columns = "ID, SYSTEM, TYPE, LTYPE, STATUS, START, TIMETYPE, REGULAR, GFILE, DTS, DTE, NSTART, NEND, "
                          "MINLIMIT, GRLIMIT, RLIMIT, GLIST, RLIST, INTER, NATION, LOCAL, MOBIL, PINKOD, ACCOUNT, "
                          "PRIVAT, OFFICIAL, CLOSED, DESCRIPTION, EXPORT_TYPE";
    std::string values = ":id, :system, :type, :ltype, 0, :start, :tt, :reg, :gfile, :dts, :dte, :nstart, :nend, "
                         ":minl, :grl, :rl, 1, 1, :inter, :nation, :local, :mobil, :pinkod, :account, :privat, "
                         ":official, :closed, :descr, :export";
    // Adds 17 pairs, I0..I16 and V0..V16, as literals in the SQL: Ik gets k and every Vk gets 1,
    // so all columns are shown in their plain order.
    for (int k = 0; k <= 16; ++k) {
        columns += ", I" + std::to_string(k) + ", V" + std::to_string(k);
        values += ", " + std::to_string(k) + ", 1";
    }
    db.execute("INSERT INTO \"BATMAIN.DB\" (" + columns + ") VALUES (" + values + ")",
               {{"id", j.id},
                {"system", j.system},
                {"type", j.type},
                {"ltype", j.ltype},
                {"start", j.start},
                {"tt", j.timeType},
                {"reg", j.regular},
                {"gfile", j.gfile},
                {"dts", j.dts},
                {"dte", j.dte},
                {"nstart", j.nstart},
                {"nend", j.nend},
                {"minl", j.minLimit},
                {"grl", j.grLimit},
                {"rl", j.rLimit},
                {"inter", j.inter},
                {"nation", j.nation},
                {"local", j.local},
                {"mobil", j.mobil},
                {"pinkod", j.pinkod},
                {"account", j.account},
                {"privat", j.privat},
                {"official", j.official},
                {"closed", j.closed},
                {"descr", j.description},
                {"export", j.exportType}});
    // One BATUNIT row for each unit and one BATMAILS row for each address, all keyed by the job
    // id; empty lists add no rows.
    for (const std::string& u : j.units)
        db.execute(R"(INSERT INTO "BATUNIT.DB" (ID, EGYSEG) VALUES (:id, :u))", {{"id", j.id}, {"u", u}});
    for (const std::string& m : j.mails)
        db.execute(R"(INSERT INTO "BATMAILS.DB" (MAIL_ID, MAIL_ADDR) VALUES (:id, :m))", {{"id", j.id}, {"m", m}});
}

// temp_ is declared before folder_ in the class, so it already exists when folder_ is made from
// it.
SmtpTestServer::SmtpTestServer(const Options& options) : folder_(temp_.sub("mails"))
{
    QStringList args{QStringLiteral(KLV_SOURCE_DIR "/batch/tests/smtpserver.py"), QString::fromStdString(folder_)};
    // A flag is passed only when its text is non-empty; --defer-count goes only with --defer.
    if (!options.refuse.empty())
        args << "--refuse" << QString::fromStdString(options.refuse);
    if (!options.defer.empty())
        args << "--defer" << QString::fromStdString(options.defer) << "--defer-count"
             << QString::number(options.deferCount);
    if (!options.drop.empty())
        args << "--drop" << QString::fromStdString(options.drop);
    if (!options.user.empty())
        args << "--user" << QString::fromStdString(options.user) << "--password"
             << QString::fromStdString(options.password);
    if (!options.cert.empty())
        args << "--tls" << QString::fromStdString(options.cert) << QString::fromStdString(options.key);
    auto* p = new QProcess;
    // The pointer is stored before start, so the destructor also stops a process that started but
    // gave no port.
    process_ = p;
    // The server's stderr goes to the test's own stderr; only stdout is read here, for the port
    // line.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start("/usr/bin/python3", args);
    // On either early return port_ stays 0, and the failure is recorded on the running test.
    if (!p->waitForStarted(10000)) {
        ADD_FAILURE() << "the test mail server did not start";
        return;
    }
    std::string out;
    // Reads until a whole first line has come, the process stops, or 20 s pass. The wait is at
    // least 1 ms, so an expired deadline never passes -1, which waitForReadyRead takes as no
    // timeout.
    QDeadlineTimer deadline(20000);
    while (out.find('\n') == std::string::npos && !deadline.hasExpired() && p->state() == QProcess::Running)
        if (p->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            out += p->readAll().toStdString();
    // The first line must begin with "PORT "; atoi reads the digits after those five characters
    // and stops at the newline, so "PORT 40123\n" gives 40123.
    if (out.rfind("PORT ", 0) != 0) {
        ADD_FAILURE() << "the test mail server gave no port: " << out;
        return;
    }
    port_ = std::atoi(out.c_str() + 5);
}

SmtpTestServer::~SmtpTestServer()
{
    auto* p = static_cast<QProcess*>(process_);
    if (!p)
        return;
    // Closes the server's input, waits up to 10 s for it to end, and kills it only if it has not.
    p->closeWriteChannel();
    if (!p->waitForFinished(10000)) {
        p->kill();
        p->waitForFinished(5000);
    }
    delete p;
}

int SmtpTestServer::mailCount() const
{
    int n = 0;
    // Counts consecutive mail-N.json files from 1 and stops at the first gap: with mail-1 and
    // mail-2 present it returns 2.
    while (std::filesystem::exists(folder_ + "mail-" + std::to_string(n + 1) + ".json"))
        ++n;
    return n;
}

std::vector<std::string> SmtpTestServer::recipientAnswers() const
{
    std::vector<std::string> lines;
    // With no rcpt.log yet, for example when no recipient was asked for, the list is empty.
    if (!std::filesystem::exists(folder_ + "rcpt.log"))
        return lines;
    std::istringstream in(readFile(folder_ + "rcpt.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string SmtpTestServer::mail(int n) const { return readFile(folder_ + "mail-" + std::to_string(n) + ".eml"); }

std::string SmtpTestServer::mailPath(int n) const { return folder_ + "mail-" + std::to_string(n) + ".eml"; }

std::string SmtpTestServer::mailText(int n) const
{
    // The message is parsed with the email package's default policy and its plain-text body is
    // printed. A non-zero exit is recorded as a failure, and the output is returned even then.
    const auto r = klv::testing::runPython(
        "import sys, email, email.policy\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
        "sys.stdout.write(m.get_body(('plain',)).get_content())\n",
        {mailPath(n)});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

void SmtpTestServer::configure(const std::string& bin) const
{
    // Writes this server's port_, so it must be called after a successful start; otherwise port 0
    // is written.
    klv::IniFile ini(bin + "klvbatch.ini");
    ini.writeString("SMTP", "Host", "127.0.0.1");
    ini.writeString("SMTP", "Port", std::to_string(port_));
    ini.writeString("SMTP", "From", "kalvobat@example.com");
    ini.writeInteger("SMTP", "AuthType", 4);
}

std::string SmtpTestServer::mailInfo(int n) const { return readFile(folder_ + "mail-" + std::to_string(n) + ".json"); }

bool makeTestCertificate(const std::string& folder, std::string& cert, std::string& key)
{
    cert = folder + "cert.pem";
    key = folder + "key.pem";
    QProcess openssl;
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", QString::fromStdString(key), "-out",
                   QString::fromStdString(cert), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1"});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0 && std::filesystem::exists(cert);
}

bool giveToNobody(const std::string& folder)
{
    // 65534 is the uid and gid of nobody, the same ids that kAsNobody switches to. The given path
    // is changed first; a plain file ends there with true.
    if (::chown(folder.c_str(), 65534, 65534) != 0)
        return false;
    if (!std::filesystem::is_directory(folder))
        return true;
    // The first entry that cannot be changed stops the walk; entries changed before it stay
    // changed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (::chown(entry.path().c_str(), 65534, 65534) != 0)
            return false;
    return true;
}

void setTreeWritable(const std::string& folder, bool writable)
{
    namespace fs = std::filesystem;
    // Taking away removes the owner's, group's and others' write bits; giving back adds only the
    // owner's.
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto options = writable ? fs::perm_options::add : fs::perm_options::remove;
    fs::permissions(folder, writable ? fs::perms::owner_write : write, options);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(), writable ? fs::perms::owner_write : write, options);
}

int runCloseAfter(const JobKit& kit, const QProcessEnvironment& env, int deadlineMs)
{
    QProcess batch;
    batch.setProcessEnvironment(env);
    // The program runs in the kit's temp folder with the given environment; its exit code is then
    // 0, 1 or the code for another living run.
    batch.setWorkingDirectory(QString::fromStdString(kit.temp.path()));
    batch.start(QString::fromStdString(kit.bin + "klvbatch"), {"/closeafter"});
    if (!batch.waitForStarted(30000)) {
        ADD_FAILURE() << "klvbatch did not start";
        return -1;
    }
    // On timeout the process is killed and waited for, so it does not outlive the test, and its
    // log is added to the failure.
    if (!batch.waitForFinished(deadlineMs)) {
        batch.kill();
        batch.waitForFinished(10000);
        ADD_FAILURE() << "klvbatch /closeafter did not end; its log:\n" << readFile(kit.bin + "KalvoBat.dbg");
        return -1;
    }
    // A crash is told apart from an exit code, so -1 is never mistaken for a code the program
    // returned.
    if (batch.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "klvbatch /closeafter crashed: " << batch.readAllStandardError().toStdString();
        return -1;
    }
    return batch.exitCode();
}

bool waitWhileRunning(const QProcess& process, const std::function<bool()>& holds, int deadlineMs)
{
    const QDeadlineTimer deadline(deadlineMs);
    // holds is checked before each 5 ms sleep and only while the process runs, so a condition that
    // comes true after the process ended still yields false.
    while (process.state() == QProcess::Running && !deadline.hasExpired()) {
        if (holds())
            return true;
        QThread::msleep(5);
    }
    return false;
}

std::vector<std::string> outboxMails(const std::string& programPath)
{
    std::vector<std::string> names;
    const std::filesystem::path folder(programPath + ".outbox");
    // A missing outbox gives an empty list. Plain files and the "staging" and "kept" folders are
    // skipped; the rest are sorted by path, so their order is their name order.
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_directory() && entry.path().filename() != "staging" && entry.path().filename() != "kept")
                names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> mails;
    for (const std::string& name : names)
        mails.push_back(readFile(name + "/mail.ini"));
    return mails;
}

QProcessEnvironment installBatchProgram(const JobKit& kit)
{
    // copy_file with default options fails when the target exists, so each kit can install the
    // program only once.
    std::filesystem::copy_file(KLV_BIN_DIR "/klvbatch", kit.bin + "klvbatch");
    return klv::testing::programEnvironment(kit.temp);
}

}  // namespace batchtest
