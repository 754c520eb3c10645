#pragma once
// Logged-in browser sessions. A session is shared: the request that works on it and the query
// worker that fills its result each hold it, so ending a session (logout, time-out, the sweep,
// the listener's stop) only takes it out of the list; it is freed, and its files deleted, when
// the last of them lets go.

#include "common/datetime.h"
#include "web/core/rights.h"
#include "web/core/webtables.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace klv::web {

class WorkRoom;

// 32 upper-case hexadecimal digits from the system's cryptographic random source.
std::string randomHexId();

struct SummaryRow {
    std::string label;  // 20 characters, as the summary lists it
    int64_t count = 0;
    int64_t duration = 0;  // seconds
    double value = 0;
};

// The units and the period of a query and where its result stands.
struct QueryState {
    bool pending = false;  // started and its result page not shown yet
    bool resultOpen = false;
    bool failed = false;  // the chain broke off; the result page says so once
    int reportType = 0;   // 0 outgoing, 1 incoming
    Date fromDate, toDate;
    double minValue = 0;
    bool wantXls = false;
    bool wantGraph = false;
    int order = 0;
    int site = 0;      // the site (Sys_ID) its units are of
    UnitLists units;   // the units it asked for, whose rights it needs
    int64_t rows = 0;  // rows of the detail result
    std::vector<SummaryRow> summary;
};

class Session {
public:
    Session(std::string id, std::string peer, std::string userName, std::string dataPath, std::string docDir,
            int rights, int userId);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string id;
    const std::string token;  // proves that a posted form came from a page of this session
    const std::string peer;
    const std::string userName;
    const std::string dataPath;
    const std::string docDir;
    const int userId;

    // The user's right bits, read again at every request so that a change applies at once.
    std::atomic<int> rights;
    // A query worker runs for the session; the session then outlives its time-out.
    std::atomic<bool> busy{false};
    // Ended: a worker still running for it stops at its next step.
    std::atomic<bool> closed{false};
    // The step its query is at, for the wait page (one of the query's fixed texts).
    std::atomic<const char*> statusText{""};
    // Where its work folder is counted; it gives its room back when the session is freed.
    std::shared_ptr<WorkRoom> workRoom;

    // The session's own database folder (its call table and detail result).
    std::string workFolder() const;
    // The per-session outputs in the document root's "tmp" folder, by file name.
    std::vector<std::string> outputNames() const;
    // Deletes them; false, with why, when one that is there cannot be deleted.
    bool removeOutputs(std::string& error) const;

    // Held by a request or the worker while it reads or changes the fields below; a request waits
    // for it in turns, so that it can give up when its client has gone.
    std::timed_mutex mutex;
    std::string sysDataPath;  // folder of the chosen site
    int systemId = 0;
    int reportType = 0;  // of the administration pages: 2 extensions, 3 PIN codes
    int rowsPerPage = 25;
    std::array<int, kResultColumns> columnIndex{};
    std::array<bool, kResultColumns> columnVisible{};
    QueryState query;
};

class SessionList {
public:
    // Adds a session. A user who has `most` sessions already gives up the one used longest ago
    // for which no worker runs (the people who share a login take turns among themselves), and
    // ended says so; null, and nothing added, when a worker runs for every one of them.
    std::shared_ptr<Session> add(std::shared_ptr<Session> session, size_t most = SIZE_MAX, bool* ended = nullptr);
    // The sessions of a user.
    size_t countOf(int userId) const;
    std::shared_ptr<Session> find(std::string_view id) const;
    // Ends a session; false when there is none of that id.
    bool remove(std::string_view id);
    // True, and the session renewed, while its last use lies within timeOut minutes. Otherwise
    // false, and the session ends unless a worker runs for it (the sweep ends it afterwards).
    bool alive(const std::shared_ptr<Session>& session, int timeOutMinutes);
    // Ends every session idle longer than timeOut minutes for which no worker runs.
    int sweep(int timeOutMinutes);
    // Ends every session of a user.
    void removeUser(int userId);
    void clear();

    size_t size() const;
    std::vector<std::string> userNames() const;
    std::vector<std::shared_ptr<Session>> all() const;

private:
    struct Entry {
        std::shared_ptr<Session> session;
        DateTime lastAccess;
    };
    static bool expired(const Entry& e, int timeOutMinutes);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace klv::web
