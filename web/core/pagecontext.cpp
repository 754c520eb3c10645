/*
 * Serves each page builder its per-request state and answers. It takes the data lease lazily, logs
 * under the client's address, and paces long builds by stepping the build watch and then taking
 * processor turns. It answers by filling a template, with SESSID and TOKEN added for a session, or
 * by writing the inline error page directly.
 */
#include "web/core/pagecontext.h"

#include "web/core/buildwatch.h"
#include "web/core/htmltext.h"
#include "web/core/weblog.h"

namespace klv::web {

namespace {

// Sent only when answerTemplate is asked for noCache, so the browser keeps no copy of the page.
void setNoCache(WebResponse& res)
{
    res.setHeader("Pragma", "no-cache");
    res.setHeader("Expires", "-1");
    res.setHeader("Cache-Control", "no-store");
}

}  // namespace

PageContext::PageContext(WebCore& webCore, const WebRequest& request, WebResponse& response)
    : core(webCore), req(request), res(response), config(webCore.config())
{
}

Database& PageContext::data()
{
    // Leased on the first call and held until the context goes, so every later call gets the same
    // connection. The folder is fixed at that first call.
    if (!data_)
        data_.emplace(core.stores().take(dataPath()));
    return **data_;
}

void PageContext::log(std::string_view text) { core.log().logFrom(req.peer, kPageLines, text); }

void PageContext::logLogin(std::string_view text) { core.log().logFrom(req.peer, kLoginLines, text); }

void PageContext::step(size_t bytesHeld)
{
    if (req.watch)
        req.watch->step(bytesHeld);
    // The turn is taken only at the first step. It is named by peer and user id, or an empty id
    // without a session.
    if (!turn_)
        turn_.emplace(core.processorTurns(), req.peer, session ? std::to_string(session->userId) : std::string());
    // While waiting for its turn, the build may be stopped: stillWanted throws BuildStopped out of
    // the wait.
    turn_->pass([this] {
        stillWanted();
        return true;
    });
}

void PageContext::stillWanted() const
{
    // Zero bytes are reported: the watch is only asked whether to stop.
    if (req.watch)
        req.watch->step(0);
}

void PageContext::expect(size_t pageBytes)
{
    if (req.watch)
        req.watch->expect(pageBytes);
    // Kept for fillTemplate, which reserves a long page's memory once from it.
    expectedBytes_ = pageBytes;
}

std::string PageContext::noticeParagraph() const
{
    if (notice.empty())
        return {};
    return std::string("<p id=\"notice\" class=\"") + (noticeIsFailure ? "error" : "notice") + "\">"
        + htmlEscape(notice) + "</p>";
}

void PageContext::answerTemplate(std::string_view name, PageTags tags, const RowBlocks& blocks, bool noCache,
                                 int status)
{
    const auto text = loadTemplate(config.templateDir, name);
    // A missing template is logged and answered as a plain-text 404, not as the page.
    if (!text) {
        log("Missing template: " + std::string(name));
        res.status = 404;
        res.contentType = "text/plain; charset=utf-8";
        res.body = "Not Found";
        return;
    }
    // Tags the caller set win; find matches names without regard to case.
    if (session) {
        if (!tags.find("SESSID"))
            tags.text("SESSID", session->id);
        if (!tags.find("TOKEN"))
            tags.text("TOKEN", session->token);
    }
    res.status = status;
    res.contentType = "text/html; charset=utf-8";
    res.body = fillTemplate(
        *text, tags, blocks, [this](size_t bytesHeld) { step(bytesHeld); }, expectedBytes_);
    if (noCache)
        setNoCache(res);
}

void PageContext::answerRedirect(std::string_view location)
{
    answerTemplate("reloc.html", PageTags(), {}, false, 302);
    res.setHeader("Location", location);
}

void PageContext::answerTimeout() { answerTemplate("timeout.html", PageTags(), {}, true); }

void PageContext::answerErrorBox(int status, std::string_view message)
{
    PageTags tags;
    // An empty message falls back to the default text about a wrong name or password or an expired
    // page.
    tags.text("MESSAGE", message.empty() ? "Hibás felhasználónév vagy jelszó, vagy a lap már nem érvényes." : message);
    answerTemplate("error_box.html", std::move(tags), {}, true, status);
}

void PageContext::answerError(std::string_view message)
{
    log(message);
    // A page that failed is no page: the status says so, not only its text.
    res.status = 500;
    res.contentType = "text/html; charset=utf-8";
    res.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Hiba</title></head><body><p>"
        + htmlForm("A programban hiba keletkezett a következő okból:") + " <br><b>" + htmlForm(message)
        + "</b></p></body></html>\n";
}

}  // namespace klv::web
