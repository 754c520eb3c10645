#pragma once
// One HTTP request and its answer as the page logic sees them, apart from any socket library:
// the listener fills a WebRequest and sends the WebResponse back; tests build them by hand.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klv::web {

class BuildWatch;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct WebRequest {
    std::string method = "GET";  // "GET", "HEAD" or "POST"
    std::string path = "/";      // the decoded path: "/home.html"
    std::string query;           // the query string as sent, without the "?"
    std::string body;            // the posted bytes
    std::string peer;            // the client's address
    std::string version = "HTTP/1.1";
    HeaderList headers;  // in arrival order
    // Told of each step of the page's build, so that the server can stop it; none without a
    // server behind the request.
    BuildWatch* watch = nullptr;
    // Tried again after its page waited for room: it was logged and counted the first time.
    bool again = false;
};

struct WebResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    HeaderList headers;
    std::string body;
    // A file sent as the body (static files of the document root); empty for a built answer.
    std::string file;
    // The client has gone before its page was built: nothing is answered.
    bool unanswered = false;
    // The page waits for its room: nothing is answered yet, and the request is tried again once
    // the server has reserved that room.
    bool waitForRoom = false;

    // The value of a header, matched without regard to case; empty when absent.
    std::string header(std::string_view name) const;
    // Replaces a header of that name or adds it.
    void setHeader(std::string_view name, std::string_view value);
};

}  // namespace klv::web
