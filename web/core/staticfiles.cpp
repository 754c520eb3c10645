/*
 * Serves files from the document root. The request path is split into components, and any parent
 * reference or a byte of NUL, backslash or colon makes it 404. Paths under tmp must be exactly
 * tmp/<one of the session's own output names>, and still need mayShowResult. The rest is resolved
 * case-insensitively and must exist inside docDir. Workbooks are sent as attachments with a
 * filtered file name.
 */
#include "web/core/staticfiles.h"

#include "platform/fs/paths.h"
#include "platform/text/ascii.h"
#include "web/core/pagecontext.h"
#include "web/core/pages.h"

#include <vector>

namespace klv::web {

namespace {

void notFound(WebResponse& res)
{
    res.status = 404;
    res.contentType = "text/plain; charset=utf-8";
    res.body = "Not Found";
    res.file.clear();
}

// The path's components; nullopt for a path that names a parent folder or holds a byte that
// no file name of the root has.
std::optional<std::vector<std::string>> components(std::string_view path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= also reads the part after a final slash. "/a//b/" yields "", "a", "", "b", "", of
    // which only a and b are kept.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        // ".." in any position refuses the whole path. "." and empty parts are simply dropped.
        if (part == "..")
            return std::nullopt;
        for (const char c : part)
            if (c == '\0' || c == '\\' || c == ':')
                return std::nullopt;
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

bool isSessionOutput(const PageContext& ctx, std::string_view name)
{
    if (!ctx.session)
        return false;
    for (const std::string& own : ctx.session->outputNames())
        if (equalsNoCase(own, name))
            return true;
    return false;
}

// The file's own name with only the characters a header value may carry unquoted.
std::string headerSafeName(std::string_view file)
{
    const size_t slash = file.rfind('/');
    std::string name;
    // Only the last path component is kept, filtered to letters, digits, ".", "_" and "-", so no
    // quote or line break can reach the header.
    for (const char c : file.substr(slash == std::string_view::npos ? 0 : slash + 1))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-')
            name += c;
    return name;
}

}  // namespace

std::string mimeType(std::string_view fileName)
{
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".svg", "image/svg+xml"},
        {".txt", "text/plain; charset=utf-8"},
        {".pdf", "application/pdf"},
        {".xls", "application/vnd.ms-excel"},
    };
    // The first suffix that matches, in any case, wins. Unknown types go as octet-stream.
    for (const auto& [ext, type] : types)
        if (endsWithNoCase(fileName, ext))
            return type;
    return "application/octet-stream";
}

void serveStaticFile(PageContext& ctx)
{
    const std::string path = ctx.req.path == "/" ? "/" + ctx.config.defaultDoc : ctx.req.path;
    const auto parts = components(path);
    // A path with nothing left after splitting, such as "/./", gets 404.
    if (!parts || parts->empty())
        return notFound(ctx.res);
    // Under tmp only a single file name directly inside, and one of the requesting session's own
    // outputs, is reachable; any other tmp path gets 404 before rights are checked.
    if (equalsNoCase(parts->front(), "tmp") && (parts->size() != 2 || !isSessionOutput(ctx, parts->back())))
        return notFound(ctx.res);
    // A session's workbooks and pictures show its calls: only while the right to them holds.
    if (equalsNoCase(parts->front(), "tmp") && !mayShowResult(ctx)) {
        ctx.res.status = 403;
        ctx.res.contentType = "text/plain; charset=utf-8";
        ctx.res.body = "Forbidden";
        ctx.res.file.clear();
        return;
    }
    std::string relative;
    // The path is rebuilt from the kept components, so dropped "." and empty parts never reach the
    // resolver.
    for (const std::string& p : *parts)
        relative += (relative.empty() ? "" : "/") + p;
    const auto file = paths::resolveCaseInsensitive(ctx.config.docDir, relative);
    // The resolved file must both exist and lie inside docDir.
    if (!file || !paths::fileExists(*file) || !paths::isInside(ctx.config.docDir, *file))
        return notFound(ctx.res);
    ctx.res.status = 200;
    ctx.res.file = *file;
    ctx.res.body.clear();
    ctx.res.contentType = mimeType(*file);
    // Workbooks download as attachments rather than opening in the browser.
    if (endsWithNoCase(*file, ".xls"))
        ctx.res.setHeader("Content-Disposition", "attachment; filename=\"" + headerSafeName(*file) + "\"");
}

}  // namespace klv::web
