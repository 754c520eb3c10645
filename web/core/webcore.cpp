// Dispatch of GET and POST: which page builder answers, with which session, and the log line of
// every request.

#include "web/core/webcore.h"

#include "platform/text/ascii.h"
#include "web/core/buildwatch.h"
#include "web/core/pages.h"
#include "web/core/passwordchecks.h"
#include "web/core/processorturns.h"
#include "web/core/queryrunner.h"
#include "web/core/staticfiles.h"
#include "web/core/weblog.h"
#include "web/core/workroom.h"

#include <malloc.h>

#include <chrono>

namespace klv::web {

namespace {

// The posted data shown in the log: passwords and the form token masked, at most this long.
constexpr size_t kLoggedBodyBytes = 1024;

// A case-insensitive prefix match, so "/admin" followed by anything counts.
bool isAdminPath(std::string_view path) { return startsWithNoCase(path, "/admin"); }

// Pairs are split at '&', and each name is URL-decoded and lowercased before it is compared. A
// secret's value becomes "*****", while every other pair is copied raw. For example,
// "loginpass=x&user=bob" is logged as "loginpass=*****&user=bob". The loop stops once the output
// reaches the limit, and anything longer is cut with "...".
std::string maskedBody(std::string_view body)
{
    static const char* const secrets[] = {"loginpass", "passwd0", "passwd1", "passwd2", "token"};
    std::string out;
    size_t start = 0;
    while (start <= body.size() && out.size() < kLoggedBodyBytes) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        const std::string name = asciiLowered(urlDecode(pair.substr(0, eq)));
        bool secret = false;
        for (const char* s : secrets)
            secret = secret || name == s;
        if (!out.empty())
            out += '&';
        // A secret name without '=' has no value to hide and is kept as it is.
        out += secret && eq != std::string_view::npos ? std::string(pair.substr(0, eq)) + "=*****" : std::string(pair);
        start = end + 1;
    }
    if (out.size() > kLoggedBodyBytes)
        out = out.substr(0, kLoggedBodyBytes) + "...";
    return out;
}

void addSecurityHeaders(WebResponse& res)
{
    // The session id travels in the addresses; it must not leak to other sites.
    res.setHeader("Referrer-Policy", "no-referrer");
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("X-Frame-Options", "SAMEORIGIN");
    // Scripts, styles, images, form targets and framing are limited to the server's own origin,
    // while plugins and a base element are refused outright.
    res.setHeader("Content-Security-Policy",
                  "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; object-src 'none'; "
                  "base-uri 'none'; form-action 'self'; frame-ancestors 'self'");
}

// One per request. It only borrows the core and the page context of WebCore::handle.
class Dispatcher {
public:
    Dispatcher(WebCore& core, PageContext& ctx) : core_(core), ctx_(ctx) {}

    void get();
    void post();

private:
    void logRequest(const char* method);
    // The session the request names, renewed; null when there is none or it timed out (then
    // timedOut is set).
    bool liveSession(bool& timedOut);
    void finish(PageResult result);
    std::unique_lock<std::timed_mutex> lockSession();
    // A builder's result that is not a finished answer is settled by finish().
    void route(PageResult (*builder)(PageContext&)) { finish(builder(ctx_)); }

    WebCore& core_;
    PageContext& ctx_;
};

// The request's own fields are cut to a length, so that its lines stay short whatever it sends.
void Dispatcher::logRequest(const char* method)
{
    // A request marked `again` is neither counted nor logged a second time.
    if (ctx_.req.again)
        return;
    const int64_t n = core_.countRequest();
    WebLog& log = core_.log();
    const std::string& peer = ctx_.req.peer;
    log.logFrom(peer, kRequestLines,
                requestStamp(peer) + " " + std::to_string(n) + ": " + logField(ctx_.req.version, 16) + " " + method
                    + " " + logField(ctx_.req.path));
    // When enabled, header lines are numbered from 1 in the order the request holds them.
    if (ctx_.config.displayHeader) {
        int i = 0;
        for (const auto& [name, value] : ctx_.req.headers)
            log.logFrom(peer, kRequestLines,
                        "HDR" + std::to_string(++i) + ") " + logField(name) + ": " + logField(value));
    }
}

bool Dispatcher::liveSession(bool& timedOut)
{
    timedOut = false;
    auto session = core_.sessions().find(ctx_.query("sessid"));
    if (!session)
        return false;
    // Idleness is measured against the time-out configured when the request arrives.
    if (!core_.sessions().alive(session, ctx_.config.timeOut)) {
        timedOut = true;
        return false;
    }
    // The user's rights as they stand now; a deleted user's sessions end.
    Statement st = ctx_.data().prepare("SELECT \"RTypes\" FROM \"wwwUsers.db\" WHERE \"UserID\" = :u");
    st.bind("u", session->userId);
    // The user row is gone, so every session of that user ends and the request is treated as timed
    // out.
    if (!st.next()) {
        core_.sessions().removeUser(session->userId);
        timedOut = true;
        return false;
    }
    // Rights are reread on each request, so changes by an administrator apply at once.
    session->rights = static_cast<int>(st.field(0).integer());
    // What the answer holds counts for the user, from whichever address it asks.
    if (ctx_.req.watch)
        ctx_.req.watch->party(std::to_string(session->userId));
    // ctx_.session is set only on success, and page builders test it for null.
    ctx_.session = std::move(session);
    return true;
}

// Another request of the session, or its query worker, may hold it for long: the wait looks in
// between whether the page is still wanted.
std::unique_lock<std::timed_mutex> Dispatcher::lockSession()
{
    // Tried in 50 ms steps. The lock is returned held, and callers keep it until they return, so
    // one session builds one page at a time.
    std::unique_lock lock(ctx_.session->mutex, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(50)))
        ctx_.stillWanted();
    return lock;
}

void Dispatcher::finish(PageResult result)
{
    // Home can itself come back as Timeout. Query may chain to further results, which is why it
    // recurses.
    switch (result) {
    case PageResult::Answered:
        return;
    case PageResult::Home:
        if (ShowHomePage(ctx_) == PageResult::Timeout)
            ctx_.answerTimeout();
        return;
    case PageResult::Timeout:
        ctx_.answerTimeout();
        return;
    case PageResult::Query:
        finish(ShowQueryPage(ctx_));
        return;
    }
}

void Dispatcher::get()
{
    const std::string& path = ctx_.req.path;
    bool timedOut = false;
    // HEAD ignores a timed-out session and locks the session only when it is live.
    if (ctx_.req.method == "HEAD") {
        // A HEAD request is answered as a file request.
        logRequest("HEAD");
        if (!liveSession(timedOut))
            return serveStaticFile(ctx_);
        const auto lock = lockSession();
        return serveStaticFile(ctx_);
    }
    logRequest("GET");
    // Without a session, a timed-out request gets the time-out page, and other HTML pages outside
    // /hlp are redirected to the root. For example, "/unit.html" without sessid redirects, while
    // "/hlp/a.html" is served as a file.
    if (!liveSession(timedOut)) {
        if (timedOut)
            return ctx_.answerTimeout();
        if (endsWithNoCase(path, ".html") && !startsWithNoCase(path, "/hlp"))
            return ctx_.answerRedirect("/");
        return serveStaticFile(ctx_);
    }
    const auto lock = lockSession();
    // Page paths are matched case-insensitively.
    const std::string p = asciiLowered(path);
    if (p == "/home.html")
        route(ShowHomePage);
    else if (p == "/unit.html")
        route(ShowUnitPage);
    else if (p == "/query.html")
        route(ShowQueryPage);
    else if (p == "/busy.html")
        route(ShowBusyPage);
    else if (p == "/login.html") {
        // Back on the login page: the session ends.
        core_.sessions().remove(ctx_.session->id);
        ctx_.answerRedirect("../");
    } else if (p == "/pref.html")
        finish(ShowPrefPage(ctx_) == PageResult::Answered ? PageResult::Answered : PageResult::Timeout);
    else if (p == "/admin.html" || p == "/admin_list.html" || p == "/admin_left.html")
        route(ServeAdminPages);
    else
        serveStaticFile(ctx_);
}

void Dispatcher::post()
{
    const std::string p = asciiLowered(ctx_.req.path);
    logRequest("POST");
    // Refused before the body is logged or any session is looked up.
    if (!isAcceptedPost(p)) {
        ctx_.res.status = 404;
        ctx_.res.contentType = "text/plain; charset=utf-8";
        ctx_.res.body = "Not Found";
        return;
    }
    if (!ctx_.req.body.empty() && !ctx_.req.again)
        core_.log().logFrom(ctx_.req.peer, kRequestLines, "Data: '" + maskedBody(ctx_.req.body) + "'");
    // Login is the one form that has no session yet.
    if (p == "/login.html") {
        finish(PostLogin(ctx_));
        return;
    }
    bool timedOut = false;
    if (!liveSession(timedOut)) {
        // Without a session the query forms give the time-out page, the other forms an error.
        if (p == "/unit.html" || p == "/query.html" || timedOut)
            return ctx_.answerTimeout();
        return ctx_.answerErrorBox();
    }
    // The token is checked before the session lock is taken, so a refused form never waits on
    // another request.
    if (!formTokenMatches(ctx_, *ctx_.session)) {
        ctx_.log("Refused form without the session's token: " + ctx_.req.path);
        return ctx_.answerErrorBox(403);
    }
    const auto lock = lockSession();
    if (p == "/home.html")
        route(PostHome);
    else if (p == "/unit.html")
        route(ShowUnitPage);
    else if (p == "/query.html")
        route(PostQuery);
    else if (p == "/search.html")
        route(PostSearch);
    else if (ctx_.query("delete") == "1")
        route(ServeAdminPages);
    else
        route(PostAdmin);
}

}  // namespace

bool isAcceptedPost(std::string_view path)
{
    // Exact paths are matched case-insensitively; beyond these, any admin path is accepted.
    for (const char* p : {"/login.html", "/home.html", "/unit.html", "/query.html", "/search.html"})
        if (equalsNoCase(path, p))
            return true;
    return isAdminPath(path);
}

bool formTokenMatches(const PageContext& ctx, const Session& session)
{
    const std::string posted = ctx.form("token");
    // Tokens of different lengths never match.
    if (posted.size() != session.token.size())
        return false;
    unsigned char diff = 0;
    // The XOR of every byte pair is ORed together, so the loop runs over the whole token wherever
    // a difference lies.
    for (size_t i = 0; i < posted.size(); ++i)
        diff |= static_cast<unsigned char>(posted[i] ^ session.token[i]);
    return diff == 0;
}

// config_ is declared first, so it is already moved in when processors and workers are read. The
// WorkRoom callback calls config() on each check, so a later setDataPath changes which disk is
// measured.
WebCore::WebCore(WebConfig config, WebLog& log)
    : config_(std::move(config)),
      log_(log),
      stores_(StorePool::Bounds{}),
      processorTurns_(std::make_unique<ProcessorTurns>(config_.processors)),
      passwordChecks_(std::make_unique<PasswordChecks>(PasswordCheckPolicy{}, config_.processors)),
      workRoom_(std::make_shared<WorkRoom>(config_.maxWorkBytes,
                                           [this](uint64_t held) { return diskRoom(this->config().dataPath, held); })),
      queries_(std::make_unique<QueryRunner>(config_.workers, log, *processorTurns_))
{
}

WebCore::~WebCore()
{
    // The query workers are stopped before the sessions are dropped.
    queries_->stop();
    sessions_.clear();
}

WebResponse WebCore::handle(const WebRequest& request)
{
    WebResponse res;
    PageContext ctx(*this, request, res);
    try {
        Dispatcher d(*this, ctx);
        if (request.method == "POST")
            d.post();
        else
            d.get();
    } catch (const BuildStopped& stopped) {
        // Whatever the builder had written so far is discarded before the stopped case is
        // answered.
        res = WebResponse();
        // WaitForRoom and unanswered results are flags for the caller. NoRoom alone becomes a
        // logged 503.
        if (stopped.why() == BuildStopped::Why::WaitForRoom) {
            res.waitForRoom = true;
        } else if (stopped.why() == BuildStopped::Why::NoRoom) {
            log_.logRefusal(request.peer, 503, "no room for its answer", request.method + " " + request.path);
            res.status = 503;
            res.contentType = "text/plain; charset=utf-8";
            res.body = "Service Unavailable";
        } else {
            res.unanswered = true;
        }
    } catch (const std::exception& e) {
        // Any other failure replaces the partial answer with an error page carrying the
        // exception's text.
        res = WebResponse();
        ctx.answerError(e.what());
    }
    // Every answer gets the headers, error answers and 503 answers included.
    addSecurityHeaders(res);
    return res;
}

void WebCore::sweep()
{
    sessions_.sweep(config().timeOut);
    stores_.sweep();
    log_.tick();
    // What a burst of pages and queries freed stays with the allocator's arenas (one a thread)
    // until it is handed back to the system.
    constexpr size_t kWorthGivingBack = 16 * 1024 * 1024;
    // mallinfo2 and malloc_trim are glibc calls. Trimming runs only when more than 16 MiB lies
    // free in the arenas.
    if (mallinfo2().fordblks > kWorthGivingBack)
        malloc_trim(0);
}

void WebCore::setTimeOut(int minutes)
{
    // Each setter writes under configMutex_, the same lock that config() takes.
    std::lock_guard lock(configMutex_);
    config_.timeOut = minutes;
}

void WebCore::setDisplayHeader(bool on)
{
    std::lock_guard lock(configMutex_);
    config_.displayHeader = on;
}

void WebCore::setDataPath(const std::string& dataPath)
{
    std::lock_guard lock(configMutex_);
    config_.dataPath = dataPath;
}

WebConfig WebCore::config() const
{
    // A copy is returned, so a caller reads one consistent set of settings even while a setter
    // runs.
    std::lock_guard lock(configMutex_);
    return config_;
}

}  // namespace klv::web
