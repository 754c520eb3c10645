#pragma once
// What every page builder works with: the request, the answer being built, the session (when
// the request named a live one) and the table connections of this request.

#include "platform/store/database.h"
#include "web/core/formfields.h"
#include "web/core/pagetemplate.h"
#include "web/core/processorturns.h"
#include "web/core/webcore.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace klv::web {

// What a page builder leaves to its caller.
enum class PageResult {
    Answered,  // the answer is built
    Home,      // answer the home page
    Timeout,   // answer the time-out page
    Query,     // answer the query page (the query POST only)
};

struct PageContext {
    PageContext(WebCore& core, const WebRequest& request, WebResponse& response);

    WebCore& core;
    const WebRequest& req;
    WebResponse& res;
    const WebConfig config;  // as it stood when the request came
    std::shared_ptr<Session> session;
    // A line that the page answered next shows (the home page after a form), and whether it
    // tells of a failure.
    std::string notice;
    bool noticeIsFailure = false;
    // The notice as the pages show it (tag NOTICE); empty without one.
    std::string noticeParagraph() const;

    std::string query(std::string_view name) const { return paramValue(req.query, name); }
    std::string form(std::string_view name) const { return paramValue(req.body, name); }
    // The shared data folder's tables: the session's data folder, else the server's.
    Database& data();
    // A connection to another folder's store (a site's), given back when the lease goes.
    StorePool::Lease store(std::string_view folder) { return core.stores().take(folder); }
    const std::string& dataPath() const { return session ? session->dataPath : config.dataPath; }

    // Answers a template of the template folder with its tags; with a session SESSID and TOKEN
    // are filled unless given.
    void answerTemplate(std::string_view name, PageTags tags, const RowBlocks& blocks = {}, bool noCache = false,
                        int status = 200);
    // reloc.html with "302 Moved" to location.
    void answerRedirect(std::string_view location);
    void answerTimeout();
    // error_box.html: a refused login or a form that cannot be taken; without a message it
    // says that the name or password is wrong or the page is no longer valid.
    void answerErrorBox(int status = 200, std::string_view message = {});
    // Logs the message and answers the inline error page with it, as "500 Internal Server Error".
    void answerError(std::string_view message);
    void log(std::string_view text);
    // A line of a login: its failures and brakes, whose address the log always names.
    void logLogin(std::string_view text);
    // A step of the page's build: the server may stop it here (BuildStopped). A build that steps
    // is long: it takes the processors by turns from its first step on (processorturns.h).
    void step(size_t bytesHeld);
    // Whether the page is still wanted, asked while it waits: throws BuildStopped when not.
    void stillWanted() const;
    // The page will take at most pageBytes: its room is taken before it is built, and the server
    // refuses it here (BuildStopped) when there is none.
    void expect(size_t pageBytes);

private:
    std::optional<StorePool::Lease> data_;
    size_t expectedBytes_ = 0;
    std::optional<ProcessorTurns::Turn> turn_;
};

}  // namespace klv::web
