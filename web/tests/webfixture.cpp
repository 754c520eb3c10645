/*
 * Builds a throwaway data folder for the web tests and runs the page logic over it without a
 * socket. The constructor lays down user.db and SYS.DBF, one or two site folders with master
 * tables and a DAT subfolder, then runs CheckWebTables before creating the WebCore. The add*
 * helpers write rows straight into those tables. get and post hand a WebRequest to core->handle,
 * and login, form and query build on them: login takes the session id from the page, form adds the
 * session's token, and query polls until the session is no longer busy.
 */
#include "web/tests/webfixture.h"

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "testsupport/python.h"
#include "web/core/formfields.h"
#include "web/core/querysql.h"
#include "web/core/sessions.h"
#include "web/core/webtables.h"
#include "web/core/webusers.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

namespace klv::web::testing {

namespace {

// Called by the constructor once for each site folder, before any add* helper inserts into that
// folder's mellek.dbf, pinkod.dbf or CSOPORT.DBF.
void createSiteTables(const std::string& folder)
{
    CHKDB_MELLEK(folder.c_str());
    CHKDB_PIN(folder.c_str());
    CHKDB_CSOPORT(folder.c_str(), "Központ", 0);
    CHKDB_PABX(folder.c_str());
    CHKDB_COGRP(folder.c_str(), "Fővonalak", "", 0);
    CHKDB_ACCOUNT(folder.c_str());
}

}  // namespace

// Each name and value is URL-encoded, then the pairs are joined as name=value with "&" between
// them, so {{"a","1"},{"b","2"}} gives "a=1&b=2" and no fields give an empty string.
std::string urlForm(Fields fields)
{
    std::string out;
    for (const auto& [name, value] : fields)
        out += (out.empty() ? "" : "&") + urlEncode(name) + "=" + urlEncode(value);
    return out;
}

// A nonzero exit code from the script only fails the current test; the output, which may be an
// error text, is still returned.
std::string readBook(const std::string& path)
{
    static const char* const kReadBook = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for s in range(book.nsheets):
    sheet = book.sheet_by_index(s)
    for r in range(sheet.nrows):
        print("|".join(str(v) for v in sheet.row_values(r)))
)";
    const klv::testing::PythonRun run = klv::testing::runPython(kReadBook, {path});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

std::string sessidIn(const std::string& page)
{
    // Only 32 uppercase hex digits count, so a lowercase or shorter id after "sessid=" is not
    // taken, and the first match in the page wins.
    static const std::regex id("sessid=([0-9A-F]{32})");
    std::smatch m;
    return std::regex_search(page, m, id) ? m[1].str() : std::string();
}

// Order matters: user.db with its OneSys flag and the SYS.DBF rows exist before CheckWebTables
// runs, and the WebCore is created only after the check.
WebFixture::WebFixture(bool singleSite, int workers)
{
    config.singleSite = singleSite;
    dataPath = temp.sub("_data");
    docDir = temp.sub("wwwRoot");
    // Templates are read from the source tree in place, while the document root is copied so that
    // tests can write into its tmp folder.
    templateDir = std::string(KLV_WEB_SOURCE_DIR) + "/wwwTemplate/";
    std::filesystem::copy(std::string(KLV_WEB_SOURCE_DIR) + "/wwwRoot", docDir,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // This relies on docDir ending with a separator, as siteFolder relies on dataPath ending with
    // one.
    std::filesystem::create_directories(docDir + "tmp");
    {
        Database db(dataPath);
        db.exec(layouts::createTableSql("user.db", layouts::kUserDb));
        db.execute("INSERT INTO \"user.db\" (\"Name\", \"Afa\", \"OneSys\") VALUES ('Teszt', 27, :one)",
                   {{"one", singleSite}});
    }
    CHKDB_SYSDBF(dataPath.c_str());
    {
        Database db(dataPath);
        // Clears whatever rows SYS.DBF already holds so that only the sites the fixture describes
        // remain.
        db.exec("DELETE FROM \"SYS.DBF\"");
        if (singleSite) {
            db.exec("INSERT INTO \"SYS.DBF\" (\"Sys_ID\", \"SysName\", \"Dir\", \"Nod\") VALUES (0, 'Központ', NULL, "
                    "'1')");
        } else {
            db.exec("INSERT INTO \"SYS.DBF\" (\"Sys_ID\", \"SysName\", \"Dir\", \"Nod\") VALUES (0, 'A', 'SITEA', "
                    "'1'), (1, 'B', 'SITEB', '2')");
        }
    }
    // Each site gets a DAT subfolder for the monthly call tables that addCall creates.
    for (int site = 0; site < (singleSite ? 1 : 2); ++site) {
        std::filesystem::create_directories(siteFolder(site) + "DAT");
        createSiteTables(siteFolder(site));
    }
    const WebTablesCheck check = CheckWebTables(dataPath);
    // A failed check is only reported, so construction goes on and the test using the fixture
    // shows the error.
    EXPECT_TRUE(check.ok) << check.error;
    config.dataPath = dataPath;
    config.docDir = docDir;
    config.templateDir = templateDir;
    // singleSite is taken from the check's result, not from the constructor argument.
    config.singleSite = check.singleSite;
    config.workers = workers;
    core = std::make_unique<WebCore>(config, log);
}

// core goes first, before the log and config it was built from and before temp removes the
// folders.
WebFixture::~WebFixture() { core.reset(); }

std::string WebFixture::siteFolder(int site) const
{
    // A single-site fixture, or any negative site, uses the data folder itself; site 0 maps to
    // SITEA/ and every other number to SITEB/, so site 2 also gives SITEB/.
    if (config.singleSite || site < 0)
        return dataPath;
    return dataPath + (site == 0 ? "SITEA/" : "SITEB/");
}

WebSettings WebFixture::serverSettings() const
{
    WebSettings s;
    s.ServIP = "127.0.0.1";
    s.Port = "0";
    s.TemplateDir = templateDir;
    s.DocDir = docDir;
    s.DataPath = dataPath;
    return s;
}

// RTypes is written straight to the table, so the given bits are stored exactly as passed and not
// through saveRightBits.
int WebFixture::addUser(const std::string& name, const std::string& login, const std::string& password, int rights)
{
    Database db(dataPath);
    const int id = web::addUser(db, name, login, password);
    db.execute("UPDATE \"wwwUsers.db\" SET \"RTypes\" = :r WHERE \"UserID\" = :u", {{"r", rights}, {"u", id}});
    return id;
}

void WebFixture::grant(int user, int kind, const std::string& code, int site)
{
    Database db(dataPath);
    grantUnit(db, user, kind, code, site);
}

void WebFixture::addExtension(int site, const std::string& code, const std::string& name, const std::string& dept,
                              int nod, Date valid)
{
    // ImpDij is always 1 and Elof always 0; nod -1 and a validity in the year 3000 are the
    // defaults.
    Database db(siteFolder(site));
    db.execute(
        "INSERT INTO \"mellek.dbf\" (\"Mellek\", \"Nev\", \"Csoport\", \"Nod\", \"Valid\", \"ImpDij\", \"Elof\") "
        "VALUES (:m, :n, :c, :nod, :v, 1, 0)",
        {{"m", code}, {"n", name}, {"c", dept}, {"nod", nod}, {"v", valid}});
}

void WebFixture::addPin(int site, const std::string& code, const std::string& name, const std::string& dept)
{
    // PINs always get Nod -1 and a validity in the year 3000; the department code goes into the ID
    // column.
    Database db(siteFolder(site));
    db.execute("INSERT INTO \"pinkod.dbf\" (\"Kod\", \"Nev\", \"ID\", \"Nod\", \"Valid\", \"ImpDij\") VALUES (:k, :n, "
               ":d, -1, :v, 1)",
               {{"k", code}, {"n", name}, {"d", dept}, {"v", Date{3000, 1, 1}}});
}

void WebFixture::addDepartment(int site, const std::string& code, const std::string& name, const std::string& parent)
{
    Database db(siteFolder(site));
    db.execute("INSERT INTO \"CSOPORT.DBF\" (\"Kod\", \"Nev\", \"Parent\") VALUES (:k, :n, :p)",
               {{"k", code}, {"n", name}, {"p", parent}});
}

void WebFixture::addCall(int site, bool incoming, const CallRow& c)
{
    // The table name comes from the direction and the call's date, and the table is created with
    // the call-record layout the first time a call falls into it.
    Database dat(siteFolder(site) + "DAT/");
    const std::string table = CallTableName(incoming, c.date);
    if (!dat.tableExists(table))
        dat.exec(layouts::createTableSql(table, layouts::kCallRecord));
    // OUT is "I" or "O" by direction, while OFFICIAL is always "H" and IMP always 1.
    dat.execute(
        "INSERT INTO " + quoteIdent(table)
            + " (\"EXT\", \"DDATE\", \"START\", \"DUR\", \"CALLED\", \"N_VAL\", \"DK\", \"EXTCLASS\", \"PIN\", "
              "\"ACC\", \"CO\", \"NOD\", \"RING\", \"OFFICIAL\", \"OUT\", \"IMP\") VALUES (:e, :d, :s, :du, :c, "
              ":v, :dk, :x, :p, :a, :co, :n, :r, 'H', :o, 1)",
        {{"e", c.ext},
         {"d", c.date},
         {"s", c.start},
         {"du", c.dur},
         {"c", c.called},
         {"v", c.value},
         {"dk", c.dk},
         {"x", c.dept},
         {"p", c.pin},
         {"a", c.acc},
         {"co", c.co},
         {"n", c.nod},
         {"r", c.ring},
         {"o", incoming ? "I" : "O"}});
}

WebResponse WebFixture::get(const std::string& path, const std::string& query)
{
    WebRequest r;
    r.method = "GET";
    r.path = path;
    r.query = query;
    r.peer = "127.0.0.1";
    return core->handle(r);
}

WebResponse WebFixture::post(const std::string& path, const std::string& query, const std::string& body)
{
    WebRequest r;
    r.method = "POST";
    r.path = path;
    r.query = query;
    r.body = body;
    r.peer = "127.0.0.1";
    return core->handle(r);
}

std::string WebFixture::login(const std::string& name, const std::string& password)
{
    // A refused login yields a page without a sessid link, so the result is empty.
    const WebResponse r = post("/login.html", "", urlForm({{"LoginName", name}, {"LoginPass", password}}));
    return sessidIn(r.body);
}

std::string WebFixture::token(const std::string& sessid) const
{
    // An unknown session gives an empty token.
    const auto s = core->sessions().find(sessid);
    return s ? s->token : std::string();
}

std::string WebFixture::form(const std::string& sessid, Fields fields) const
{
    const std::string body = urlForm(fields);
    // With no fields the body is just "token=…".
    return body + (body.empty() ? "" : "&") + "token=" + token(sessid);
}

bool WebFixture::waitQuery(const std::string& sessid, std::chrono::seconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    // Polls every 5 ms; a session that no longer exists counts as ended.
    while (std::chrono::steady_clock::now() < until) {
        const auto s = core->sessions().find(sessid);
        if (!s || !s->busy)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

WebResponse WebFixture::query(const std::string& sessid, int rt, Date from, Date to, Fields fields)
{
    // Each date is sent as three separate fields, for example from 2024-03-01 as syear=2024,
    // smonth=3, sday=1.
    std::string body = urlForm({{"syear", std::to_string(from.year)},
                                {"smonth", std::to_string(from.month)},
                                {"sday", std::to_string(from.day)},
                                {"eyear", std::to_string(to.year)},
                                {"emonth", std::to_string(to.month)},
                                {"eday", std::to_string(to.day)}});
    const std::string extra = urlForm(fields);
    if (!extra.empty())
        body += "&" + extra;
    // minval=0 is added only when the caller's fields carry no minval.
    if (extra.find("minval=") == std::string::npos)
        body += "&minval=0";
    body += "&token=" + token(sessid);
    // sessid and rt travel in the query string, while the dates, the fields and the token go in
    // the body.
    WebResponse r = post("/query.html", "sessid=" + sessid + "&rt=" + std::to_string(rt), body);
    EXPECT_TRUE(waitQuery(sessid)) << "the query did not end in time";
    return r;
}

}  // namespace klv::web::testing

// A QGuiApplication exists for the whole run and is created before Google Test reads its flags.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
