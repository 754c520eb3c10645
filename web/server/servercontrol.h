#pragma once
// Starting and stopping the web server as the server window's Start and Stop buttons do: the
// document root's "tmp" folder, the page logic with its sessions and query workers, and the
// listener. Everything it has to say goes to the server log.

#include "platform/fs/filelock.h"
#include "web/core/webcore.h"
#include "web/core/websettings.h"
#include "web/server/httplistener.h"

#include <memory>
#include <optional>
#include <string>

namespace klv::web {

class WebLog;

class ServerControl {
public:
    explicit ServerControl(WebLog& log, ListenerLimits limits = {});
    ~ServerControl();

    // Start-up of the program: the data folder must exist and its web tables are checked; on
    // success the server starts. False (and the reason logged) when it cannot.
    bool startUp(const WebSettings& settings);
    // Starts listening with these settings; false, with the reason logged, when it cannot.
    bool start(const WebSettings& settings);
    // Stops listening, waits for the running queries and ends every session.
    void stop();

    bool listening() const { return listener_ != nullptr; }
    // The port listened on (the one the system gave for port 0).
    int port() const;
    int openConnections() const;
    int runningQueries() const;
    WebCore* core() { return core_.get(); }
    // Whether user.db makes this a single-site installation (known after startUp).
    bool singleSite() const { return singleSite_; }
    // The address and port given at the last start, as the options file keeps them.
    const std::string& lastAddress() const { return lastAddress_; }
    const std::string& lastPort() const { return lastPort_; }

private:
    // Puts back the months of every site whose re-pricing died, saying so in the log and the
    // event log, and removes the staging folders of collections whose program died.
    void restoreDeadRepricings(const std::string& dataPath);

    WebLog& log_;
    ListenerLimits limits_;
    std::unique_ptr<WebCore> core_;
    std::unique_ptr<HttpListener> listener_;
    // Held while listening: the sessions' work folders are this copy's to clear.
    std::optional<FileLock> workLock_;
    bool singleSite_ = false;
    std::string lastAddress_;
    std::string lastPort_;
};

}  // namespace klv::web
