#pragma once
// A data folder with sites, master tables, monthly call tables and web users, and the page
// logic over it, driven without a socket.

#include "common/datetime.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"
#include "web/core/webcore.h"
#include "web/core/weblog.h"
#include "web/core/websettings.h"

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace klv::web::testing {

struct CallRow {
    std::string ext{};
    Date date{};
    int start = 0;
    int dur = 0;
    std::string called{};
    double value = 0;
    std::string dk = "H";
    std::string dept{};
    std::string pin{};
    std::string acc{};
    std::string co{};
    std::string nod = "1";
    int ring = 0;
};

using Fields = std::initializer_list<std::pair<std::string, std::string>>;

class WebFixture {
public:
    // singleSite: one site in the data folder itself; otherwise sites 0 ("A", node 1) and 1
    // ("B", node 2) in folders SITEA and SITEB.
    explicit WebFixture(bool singleSite = true, int workers = 2);
    ~WebFixture();

    klv::testing::TempFolder temp;
    std::string dataPath, docDir, templateDir;
    WebLog log;
    WebConfig config;
    std::unique_ptr<WebCore> core;

    std::string siteFolder(int site) const;
    // The settings of a server over these folders on 127.0.0.1, on a port the system gives.
    WebSettings serverSettings() const;
    Database data() const { return Database(dataPath); }
    Database site(int site) const { return Database(siteFolder(site)); }

    int addUser(const std::string& name, const std::string& login, const std::string& password, int rights);
    void grant(int user, int kind, const std::string& code, int site = 0);
    void addExtension(int site, const std::string& code, const std::string& name, const std::string& dept = "",
                      int nod = -1, Date valid = Date{3000, 1, 1});
    void addPin(int site, const std::string& code, const std::string& name, const std::string& dept = "");
    void addDepartment(int site, const std::string& code, const std::string& name,
                       const std::string& parent = "------");
    void addCall(int site, bool incoming, const CallRow& call);

    WebResponse get(const std::string& path, const std::string& query = "");
    WebResponse post(const std::string& path, const std::string& query, const std::string& body);
    // Logs in and gives the new session's id; empty when the login was refused.
    std::string login(const std::string& login, const std::string& password);
    std::string token(const std::string& sessid) const;
    // A posted form with the session's token added.
    std::string form(const std::string& sessid, Fields fields) const;
    // Waits until the session's query has ended; false when the deadline passed first.
    bool waitQuery(const std::string& sessid, std::chrono::seconds deadline = std::chrono::seconds(20));
    // Posts an outgoing query of one period for the session and waits for its end.
    WebResponse query(const std::string& sessid, int rt, Date from, Date to, Fields fields = {});
};

std::string urlForm(Fields fields);
// The session id carried by a page's links; empty when there is none.
std::string sessidIn(const std::string& page);
// The rows of every sheet of a workbook as an independent reader (xlrd) reads them, a line each,
// the cells joined by "|".
std::string readBook(const std::string& path);

}  // namespace klv::web::testing
