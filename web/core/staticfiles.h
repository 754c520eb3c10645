#pragma once
// Plain files of the document root. No path leaves the root, and the per-session outputs of its
// "tmp" folder go only to the live session whose id their names carry.

#include <string>
#include <string_view>

namespace klv::web {

struct PageContext;

// Answers the file the request's path names, or "404 Not Found".
void serveStaticFile(PageContext& ctx);

// The content type sent for a file name.
std::string mimeType(std::string_view fileName);

}  // namespace klv::web
