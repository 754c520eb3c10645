#pragma once
// The web server's page logic: a request in, an answer out, without sockets. The listener
// calls handle() from its connection threads, so everything here may run on several threads at
// once: sessions are shared and locked, and a request borrows the table connections it works
// with from the pool, which keeps them open between requests.

#include "platform/store/storepool.h"
#include "web/core/loginbrake.h"
#include "web/core/sessions.h"
#include "web/core/webrequest.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace klv::web {

class PasswordChecks;
class ProcessorTurns;
class QueryRunner;
class WebLog;
class WorkRoom;

struct WebConfig {
    std::string dataPath;  // the shared data folder, ending in "/"
    std::string docDir;    // the document root, ending in "/"
    std::string templateDir;
    std::string defaultDoc = "login.html";
    int timeOut = 5;  // minutes of idleness that end a session
    bool displayHeader = false;
    bool singleSite = false;  // user.db OneSys, read by the web table check
    int workers = 4;          // query worker threads
    int maxPeriodDays = 366;  // the longest query period, first and last day counted
    // Long work (queries, long pages) at once, by turns (0: the processors the process may use).
    int processors = 0;
    // Live sessions of one user: a further login ends the one used longest ago.
    int sessionsPerUser = 10;
    // The sessions' work folders together; the data folder's disk bounds them further.
    uint64_t maxWorkBytes = uint64_t{2} << 30;
};

class WebCore {
public:
    WebCore(WebConfig config, WebLog& log);
    ~WebCore();
    WebCore(const WebCore&) = delete;
    WebCore& operator=(const WebCore&) = delete;

    WebResponse handle(const WebRequest& request);

    // Ends the sessions idle too long, closes the store connections that waited too long or whose
    // store has gone, tells what the log left out and gives the memory freed since back to the
    // system (the window runs it every second).
    void sweep();

    // Settings that apply at once: the time-out, the header log, and the data folder of the
    // sessions logged in from now on.
    void setTimeOut(int minutes);
    void setDisplayHeader(bool on);
    void setDataPath(const std::string& dataPath);
    WebConfig config() const;

    SessionList& sessions() { return sessions_; }
    LoginBrake& loginBrake() { return loginBrake_; }
    QueryRunner& queries() { return *queries_; }
    // The connections to the stores of the shared data folder, the sites and the sessions' work
    // folders.
    StorePool& stores() { return stores_; }
    ProcessorTurns& processorTurns() { return *processorTurns_; }
    PasswordChecks& passwordChecks() { return *passwordChecks_; }
    const std::shared_ptr<WorkRoom>& workRoom() const { return workRoom_; }
    WebLog& log() { return log_; }
    // GET, HEAD and POST requests since the start.
    int64_t requestCount() const { return requests_; }
    int64_t countRequest() { return ++requests_; }

private:
    WebConfig config_;
    mutable std::mutex configMutex_;
    WebLog& log_;
    SessionList sessions_;
    LoginBrake loginBrake_;
    StorePool stores_;
    std::unique_ptr<ProcessorTurns> processorTurns_;
    std::unique_ptr<PasswordChecks> passwordChecks_;
    std::shared_ptr<WorkRoom> workRoom_;
    std::unique_ptr<QueryRunner> queries_;
    std::atomic<int64_t> requests_{0};
};

// The paths a form may be posted to; the body of any other POST is not even read.
bool isAcceptedPost(std::string_view path);

}  // namespace klv::web
